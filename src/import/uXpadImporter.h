#pragma once

#include "import/uNoteImport.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What an info-* file of Xpad says about its pad: "key value" lines.
struct TXpadInfo
{
    std::optional<int> width, height, x, y;
    bool hidden = false;
    bool sticky = false;
    QString backColour; // "rgb(r,g,b)" as written
    QString textColour;
    QString fontName; // "Sans 9"
    QString content; // file name of the pad's text, beside the info file
};

// Brings Xpad's pads into notes. A pad is an info-* file naming its content-*
// file; both live in one folder (~/.config/xpad). The text becomes the note's
// text, the pad's size and place the note's; a hidden pad becomes a closed
// note. A pad's colours and font are read but not taken: a note takes them
// from its group.
class TXpadImporter
{
public:
    TXpadImporter(const TStoreConnection &connection, const TImportOptions &options);

    static QString defaultFolder();
    static TXpadInfo parseInfo(const QByteArray &data);

    TImportSummary importFolder(const QString &folder);

private:
    TStoreConnection m_connection;
    TImportOptions m_options;
};
