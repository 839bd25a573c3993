#pragma once

#include "store/uImportStore.h"
#include "store/uStoreConnection.h"
#include "store/uStoreError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <QHash>

#include <optional>

// Where imported notes go and how they are placed.
struct TImportOptions
{
    int groupId = 1; // the group the new notes join
    QList<QRect> screens; // available screen rectangles, the primary first
    QSize defaultSize { 250, 250 }; // for a note whose source gives no usable size
    QDateTime now = QDateTime::currentDateTime(); // no note is made newer than this
    // Notes written per transaction. Every note goes in with the record of
    // its source file, so a cut-off import loses at most the batch in hand
    // and never adds a file twice.
    int batchSize = 50;
};

struct TImportSummary
{
    int imported = 0;
    int skipped = 0; // unreadable, not text, empty or too large
    int alreadyImported = 0;
    QStringList shownIds; // new notes to open
    QStringList hiddenIds; // new notes that stay closed
    // The database refused the notes: the import stopped there.
    TStoreError error = TStoreError::None;
    bool folderMissing = false;
};

// What an importer makes of one source file before it is written.
struct TImportCandidate
{
    QString sourcePath; // absolute, canonical
    qint64 sourceModified = 0;
    QDateTime created;
    QString text; // plain text
    QRect rect;
    bool hidden = false;
};

namespace NoteImport {
// Sizes a note window accepts.
inline constexpr int MinWidth = 130;
inline constexpr int MinHeight = 60;
inline constexpr int MaxWidth = 1900;
inline constexpr int MaxHeight = 1200;
// Larger files are not notes; they are skipped without being read whole.
inline constexpr qint64 MaxTextBytes = 4 * 1024 * 1024;
// A note at least this much on a screen can be grabbed and stays where it is.
inline constexpr int VisibleWidth = 40;
inline constexpr int VisibleHeight = 20;

// The text of a file when it is UTF-8 text: nothing when it cannot be read,
// is not a regular file (a FIFO, a device, a folder), is larger than
// MaxTextBytes, holds NUL bytes (binary) or is not valid
// UTF-8. Line ends become "\n"; a byte-order mark and the final line ends go.
std::optional<QString> readTextFile(const QString &path);

// The rich text of a note showing the plain text as it is: every line a
// paragraph, spaces and tabs kept, nothing read as markup.
QByteArray noteTextOf(const QString &plainText);

// The size clamped to what a note accepts (a size of 0 or less takes the
// default), the place moved onto the primary screen when too little of the
// rectangle is on any screen.
QRect placeOnScreen(const QRect &wanted, const QList<QRect> &screens, const QSize &defaultSize);

// Where the n-th note without a place of its own opens: cascaded from the
// middle of the primary screen.
QRect cascadePlace(int n, const QList<QRect> &screens, const QSize &size);

// A source file's identity for the record of imported files.
QString sourcePathOf(const QString &path);
qint64 sourceModifiedOf(const QString &path);

// Whether a folder holds pads of Xpad (info-* files) rather than text files.
bool looksLikeXpadFolder(const QString &folder);
} // namespace NoteImport

// The writing half of an import: it knows which files came in before, and
// writes the new notes in batches, each note with the record of its source.
class TImportWriter
{
public:
    TImportWriter(const TStoreConnection &connection, const TImportOptions &options);

    // Makes the record of imported files ready; false (and the summary's
    // error) when the database refuses.
    bool begin();
    // The file was imported before and has not changed since: counted, and
    // the caller leaves it alone. A file changed since comes in again as a
    // new note.
    bool alreadyImported(const QString &sourcePath, qint64 sourceModified);
    void skip() { ++m_summary.skipped; }
    // Queues a note; false once a batch could not be written (the import
    // then stops: the summary tells what was written).
    bool add(const TImportCandidate &candidate);
    // Writes what is queued and gives the summary.
    TImportSummary finish();
    const TImportSummary &summary() const { return m_summary; }

private:
    bool flush();

    TImportStore m_store;
    TImportOptions m_options;
    TImportSummary m_summary;
    QHash<QString, qint64> m_remembered;
    QList<TImportCandidate> m_pending;
};
