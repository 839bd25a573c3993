#pragma once

#include "import/uNoteImport.h"

#include <QString>

#include <functional>

class IFileDialogs;
class IPrompt;
class TClock;
class TData;
class TNoteRecords;
class TSkinsAndGroupsData;
struct TNoteContext;

// Import notes: from the Control Panel (a folder dialog, then a message box
// with the summary) and from the command line (the summary goes back to
// the caller's terminal). Imported notes go into the current group, and the
// visible ones open.
class TImportCommands
{
public:
    TImportCommands(TData &data, TNoteRecords &records, TSkinsAndGroupsData &skins, TClock &clock,
                    IPrompt &prompt, TNoteContext &noteContext, std::function<int()> currentGroup);

    // Asks for a folder (Xpad's own when it exists) and imports it: Xpad's
    // pads when it holds them, else its text files.
    void importFromDialog(IFileDialogs &dialogs);
    // Imports a folder: kind "xpad" (Xpad's pads; an empty dir is Xpad's
    // folder) or "text" (one note per *.txt and *.md file), and tells the
    // user how many notes came in and how many were skipped.
    TImportSummary importNotes(const QString &kind, const QString &dir);
    // The same import without any message box.
    TImportSummary importFolder(const QString &kind, const QString &dir);

    // The sentences both ways show.
    static QString summaryText(const TImportSummary &summary);
    static QString missingFolderText(const QString &kind, const QString &dir);

private:
    TData &m_data;
    TNoteRecords &m_records;
    TSkinsAndGroupsData &m_skins;
    TClock &m_clock;
    IPrompt &m_prompt;
    TNoteContext &m_noteContext;
    std::function<int()> m_currentGroup;
};
