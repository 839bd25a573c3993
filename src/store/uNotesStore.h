#pragma once

#include "store/uNoteRunTextsStore.h"
#include "store/uStoreConnection.h"
#include "store/uStoreResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>

#include <QVariant>

#include <optional>
#include <utility>

// A note row as a window opens it.
struct TNoteRow
{
    QString UniqueID;
    QByteArray RVFData;
    // Read by readRow only: a window has no use for it, and the rows of a
    // show pass leave it out rather than parse a date per note.
    QDateTime Created;
    int SkinID = 0;
    quintptr WHandle = 0;
    QString LockData = QStringLiteral("0");
    bool HasTask = false;
    bool Minimized = false;
    bool DontHide = false;
    bool StayOnTop = false;
    int WP_L = 0, WP_T = 0, WP_R = 0, WP_B = 0;
    int WPM_H = 0, WPM_W = 0;
};

// What a closing note writes back into its row.
struct TNoteCloseState
{
    QRect rect; // normal position; right and bottom stored exclusive
    bool minimized = false;
    int groupId = 0;
    bool stayOnTop = false;
    int fullHeight = 0; // WPM_H / WPM_W: the full size while minimized, else 0
    int fullWidth = 0;
    std::optional<QByteArray> text; // written when the note was modified
    // The search form of text, written with it (see TNoteRunTextsStore).
    std::optional<TNoteRunTexts> runTexts;
};

// A note as a pass over the notes sees it (show, hide, save).
// Where a closed note's window goes: WP_L, WP_T, WP_R and WP_B.
struct TNotePosition
{
    QString uniqueId;
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct TNotePassRow
{
    QString id;
    quintptr handle = 0;
    int group = 0;
    bool dontHide = false;
};

// Which notes a show pass opens.
struct TNoteShowFilter
{
    enum class Kind { All, OnStartup, Group };
    Kind kind = Kind::All;
    int group = 0; // for Kind::Group
};

// Every statement about the Notes table, on one connection. Values from
// outside go in as bound parameters. A write gives a result that says why it
// failed; an insert refused for a UniqueID that is taken says so with
// isDuplicateKey(). A write meant for one note's row fails when the row is
// gone (it wrote nothing: the note is not saved).
class TNotesStore
{
public:
    explicit TNotesStore(const TStoreConnection &connection);

    TStoreResult<void> insertNewRow(const QString &uniqueId, const QDateTime &created, int groupId,
                                    quintptr windowHandle);
    // A note brought back from the recycle bin: its text, group, creation
    // time, position and pinned state; unlocked, without a reminder, closed.
    TStoreResult<void> insertRestoredRow(const QString &uniqueId, const QByteArray &text,
                                         int groupId, const QDateTime &created, int top, int bottom,
                                         int right, int left, bool stayOnTop = false);
    // A note as another copy of the program holds it (the sync): every
    // column a window or a pass reads, with the row's identity and
    // creation time; closed, not asleep.
    TStoreResult<void> insertSyncedRow(const TNoteRow &row);
    // Replaces what another copy of the program changed of a note: text,
    // group, lock, reminder flag, place, size, minimised and pinned state.
    // The window handle stays. Fails when the row is missing.
    TStoreResult<void> writeSyncedRow(const TNoteRow &row);
    // Every note whole, Created included, in UniqueID order; a failure when
    // the read failed or broke off.
    TStoreResult<QList<TNoteRow>> allRows() const;
    // False also when the table cannot be read.
    bool exists(const QString &uniqueId) const;
    // 0 also when the table cannot be read.
    int count() const;
    // All notes, newest first (UniqueID descending), with the ShowOnStartup
    // of their group; a note whose group is gone counts as shown on start-up.
    // Empty when the table cannot be read (a pass then has nothing to do).
    QList<TNotePassRow> passRows() const;
    // The rows of the notes a show pass opens, newest first, read in one
    // statement rather than one per note (Created left out, see TNoteRow).
    // A read that broke off part way gives the rows read so far, as
    // passRows() does.
    TStoreResult<QList<TNoteRow>> showRows(const TNoteShowFilter &filter) const;
    // Nothing inside when there is no such note.
    TStoreResult<std::optional<TNoteRow>> readRow(const QString &uniqueId) const;

    // HasTask and SkinID of a note, for the counters its deletion lowers.
    struct Counted
    {
        bool hasTask = false;
        int groupId = 0;
    };
    // Nothing inside when there is no such note.
    TStoreResult<std::optional<Counted>> countedOf(const QString &uniqueId) const;
    TStoreResult<void> deleteRow(const QString &uniqueId);

    TStoreResult<void> setWindowHandle(const QString &uniqueId, quintptr handle);
    TStoreResult<void> saveText(const QString &uniqueId, const QByteArray &text, int groupId,
                                bool stayOnTop);
    TStoreResult<void> saveText(const QString &uniqueId, const QByteArray &text);
    TStoreResult<void> writeOnClose(const QString &uniqueId, const TNoteCloseState &state);
    // Succeeds also when the row is gone.
    TStoreResult<void> setDontHide(const QString &uniqueId, bool dontHide);
    // Every note's position, in table order; empty when the table cannot be
    // read.
    QList<TNotePosition> positions() const;
    TStoreResult<void> setPosition(const TNotePosition &position);
    // Succeeds also when the row is gone.
    TStoreResult<void> setGroup(const QString &uniqueId, int groupId);
    // "0" unlocks; a digest locks.
    TStoreResult<void> setLockData(const QString &uniqueId, const QString &lockData);
    // Whether the note has a reminder.
    TStoreResult<void> setHasTask(const QString &uniqueId, bool hasTask);

    // --- The per-run clean-up ---
    // Row ids of notes that lost their UniqueID.
    TStoreResult<QList<qint64>> rowsWithoutId() const;
    TStoreResult<void> setUniqueIdOfRow(qint64 rowid, const QString &uniqueId);
    // Repairs NULLs and clears what is valid for one run only; HasTask is
    // cleared everywhere when clearTasks.
    TStoreResult<void> resetRunFlags(bool clearTasks);
    // Notes with a reminder and locked notes.
    TStoreResult<std::pair<int, int>> countTasksAndLocked() const;

private:
    TStoreResult<void> write(const QString &sql, const QVariantList &values, bool oneRow = false);

    TStoreConnection m_connection;
};
