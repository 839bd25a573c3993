#pragma once

#include "store/uFileWork.h"

#include <QHash>
#include <QString>
#include <QStringList>

class TData;
class TNoteRecords;
class TSkinsAndGroupsData;
class TDudodiRedurMainForm;
class TfrmTrayMenu;

// The windows' side of the work on the database file: the note windows
// saved and closed, and after a restore the skins, the Control Panel, the
// search list and the tray icon brought up to the new database.
class TFileWorkHost : public IFileWorkHost
{
public:
    TFileWorkHost(TData &data, TNoteRecords &records, TSkinsAndGroupsData &skins,
                  TDudodiRedurMainForm &mainForm, TfrmTrayMenu *panel);

    bool closeNotesForFileWork(bool closeKeptNotes) override;
    void databaseReplaced() override;
    void loadLanguages() override;
    void afterStep400() override;
    void reopenNotes(bool anotherFile, const QStringList &openInFile) override;
    QStringList saveOpenNotes() override;

private:
    TData &m_data;
    TNoteRecords &m_records;
    TSkinsAndGroupsData &m_skins;
    TDudodiRedurMainForm &m_mainForm;
    TfrmTrayMenu *m_panel;
    // The notes left open through the work, and whether each was marked to
    // stay open: the reset of the rows clears both the handle and the mark.
    QHash<QString, bool> m_keptOpen;
    // The notes that were open when the work began, in the order of the
    // registry: they open again afterwards.
    QStringList m_openBefore;
};
