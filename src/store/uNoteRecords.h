#pragma once

#include "store/uNoteDeletion.h"
#include "store/uNotesStore.h"
#include "store/uRecycledStore.h"
#include "store/uStoreResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class TData;
class TClock;
class TRunState;

// Rules that keep note rows, reminder rows, recycle-bin rows and the data
// module's counters consistent. Every deletion of a note row goes through
// DeleteNoteRow, so the counters follow whoever deletes a note.
class TNoteRecords : public QObject
{
    Q_OBJECT
public:
    TNoteRecords(TData &data, TRunState &run, TClock &clock, QObject *parent = nullptr);

    // "yyyymmddhhnnsszz" cut to 16 characters.
    static QString formatUniqueID(const QDateTime &time);
    // A new identity from the clock, never equal to the last one made in
    // this run nor to a note in the table (waits for the clock to move on). The time it was made
    // from is returned through madeAt.
    QString makeUniqueID(QDateTime *madeAt = nullptr);

    // Appends the row of a new note in the given group with the new-row
    // values; the caller then raises the group's member count.
    TStoreResult<void> appendNewNoteRow(const QString &uniqueId, const QDateTime &created,
                                        int groupId, quintptr windowHandle);
    // Makes a new identity and appends the row; when the identity is taken
    // after all (another connection added it meanwhile), makes another one.
    // On success *uniqueId and *created hold what the row got.
    TStoreResult<void> appendNewNote(QString *uniqueId, QDateTime *created, int groupId,
                                     quintptr windowHandle);

    void DeleteExecutedTasks();
    // The per-run clean-up of the Notes table and the counting of notes with
    // reminders and locked notes. Fails when the table could not be cleaned.
    TStoreResult<void> ResetNoteFlags();

    // Deletes a note row after lowering the counters it contributes to.
    TStoreResult<void> deleteNoteRow(const QString &uniqueId);

    void AdjustGroupMemberCount(int groupId, int delta);

    using RecycleCopy = TRecycleCopy;
    // Deletes a note row and, when a copy is given and the bin keeps notes,
    // puts the copy into the recycle bin and trims the bin, all in one
    // transaction: on a failure nothing has changed and the note is where it
    // was. A note whose row is gone fails too.
    TStoreResult<void> deleteNote(const QString &uniqueId, const std::optional<RecycleCopy> &copy);

    // The notes for a pass over them, newest first.
    QList<TNotePassRow> passRows() const;
    // The rows of the notes a show pass opens, in one read; an empty list
    // when the read failed.
    QList<TNoteRow> showRows(const TNoteShowFilter &filter) const;
    // Whether any reminder row exists.
    bool hasTasks() const;
    // When the note's reminder is due, as stored ("yyyyMMddHHmm"); empty
    // without one.
    QString taskDateTimeOf(const QString &uniqueId) const;
    // False once the program has closed its database (at the end of a run).
    bool isDatabaseOpen() const;

    // Puts a deleted note into the recycle bin: its text as the window held
    // it, its group and rectangle, the row's creation time and now as the
    // deletion time.
    TStoreResult<void> addToRecycleBin(const QString &uniqueId, int groupId, const QRect &rect,
                                       const QByteArray &text);
    // Keeps only the newest NotesToKeepInRecycleBin recycled notes.
    void TrimRecycleBin();

    // --- The recycle bin ---
    QList<TRecycledEntry> recycledEntries() const;
    std::optional<TRecycledRow> readRecycledRow(qint64 recycledId) const;
    // Brings a recycled note back as a closed note: a new identity, its
    // text, group, creation time, position and pinned state, unlocked and
    // without a reminder; its group counts one member more and the recycled
    // row goes.
    // All of it or nothing: on a failure the bin and the notes are as they
    // were. *uniqueId receives the new identity.
    TStoreResult<void> restoreRecycledNote(qint64 recycledId, QString *uniqueId = nullptr);
    TStoreResult<void> deleteRecycledNote(qint64 recycledId);
    TStoreResult<void> emptyRecycleBin();

    bool OpenGroupsTable();
    bool OpenRecycledTable();

    int noteCount() const;

    // --- The row of one note window ---
    std::optional<TNoteRow> readNoteRow(const QString &uniqueId) const;
    bool noteRowExists(const QString &uniqueId) const;
    TStoreResult<void> setWindowHandle(const QString &uniqueId, quintptr handle);
    // The periodic save: text, group and pinned state; not the position.
    // The search form of the text, when given, is written in the same
    // transaction; without it the search derives it again when it needs it.
    TStoreResult<void> saveNoteText(const QString &uniqueId, const QByteArray &text, int groupId,
                                    bool stayOnTop,
                                    const std::optional<TNoteRunTexts> &runTexts = std::nullopt);
    // Ctrl+S: the text only.
    TStoreResult<void> saveNoteText(const QString &uniqueId, const QByteArray &text,
                                    const std::optional<TNoteRunTexts> &runTexts = std::nullopt);
    TStoreResult<void> writeNoteOnClose(const QString &uniqueId, const TNoteCloseState &state);
    TStoreResult<void> setDontHide(const QString &uniqueId, bool dontHide);
    TStoreResult<void> setNoteGroup(const QString &uniqueId, int groupId);
    // Moves a note from one group to another: its SkinID and both groups'
    // member counts change in one transaction, or nothing changes.
    TStoreResult<void> moveNoteToGroup(const QString &uniqueId, int fromGroup, int toGroup);
    // Writes the note's lock digest and counts one more locked note, never
    // more than there are notes.
    TStoreResult<void> lockNoteRow(const QString &uniqueId, const QString &digest);
    // Writes "0" and counts one locked note less, never below 0.
    TStoreResult<void> unlockNoteRow(const QString &uniqueId);

signals:
    // A group's member count changed: the Control Panel reads fresh counts
    // and the search window's group list is stale.
    void groupCountsChanged();
    // Rows of the recycle bin were added or removed (a note deleted into
    // it, a trim, a restore, a delete for good, an emptying): an open
    // recycle-bin window lists them again.
    void recycledChanged();

private:
    TStoreResult<void>
    saveWithRunTexts(const QString &uniqueId, const std::optional<TNoteRunTexts> &runTexts,
                     const std::function<TStoreResult<void>(TNotesStore &)> &saveText);
    void lowerTaskNoteCount();

    TData &m_data;
    TRunState &m_run;
    // The last note identity made in this run.
    QString m_lastUniqueId;
    TClock &m_clock;
};
