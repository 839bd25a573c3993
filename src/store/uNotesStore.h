#pragma once

#include "store/uNoteRunTextsStore.h"
#include "store/uStoreConnection.h"
#include "store/uStoreError.h"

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
// outside go in as bound parameters. A failed statement leaves its kind in
// lastError(); a successful one clears it.
class TNotesStore
{
public:
    explicit TNotesStore(const TStoreConnection &connection);

    TStoreError lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastErrorText; }
    // The last failure was the UniqueID key refusing a second row.
    bool lastErrorWasDuplicateId() const { return m_duplicateId; }

    bool insertNewRow(const QString &uniqueId, const QDateTime &created, int groupId,
                      quintptr windowHandle);
    // A note brought back from the recycle bin: its text, group, creation
    // time, position and pinned state; unlocked, without a reminder, closed.
    bool insertRestoredRow(const QString &uniqueId, const QByteArray &text, int groupId,
                           const QDateTime &created, int top, int bottom, int right, int left,
                           bool stayOnTop = false);
    // A note as another copy of the program holds it (the sync): every
    // column a window or a pass reads, with the row's identity and
    // creation time; closed, not asleep.
    bool insertSyncedRow(const TNoteRow &row);
    // Replaces what another copy of the program changed of a note: text,
    // group, lock, reminder flag, place, size, minimised and pinned state.
    // The window handle stays. False when the row is missing.
    bool writeSyncedRow(const TNoteRow &row);
    // Every note whole, Created included, in UniqueID order; nothing when
    // the read failed or broke off.
    std::optional<QList<TNoteRow>> allRows() const;
    bool exists(const QString &uniqueId) const;
    int count() const;
    // All notes, newest first (UniqueID descending), with the ShowOnStartup
    // of their group; a note whose group is gone counts as shown on start-up.
    QList<TNotePassRow> passRows() const;
    // The rows of the notes a show pass opens, newest first, read in one
    // statement rather than one per note (Created left out, see TNoteRow).
    // Nothing when the read failed; a read that broke off part way gives
    // the rows read so far, as passRows() does.
    std::optional<QList<TNoteRow>> showRows(const TNoteShowFilter &filter) const;
    // Nothing when there is no such note or the read failed; lastError()
    // is None only in the first case.
    std::optional<TNoteRow> readRow(const QString &uniqueId) const;

    // HasTask and SkinID of a note, for the counters its deletion lowers.
    struct Counted
    {
        bool hasTask = false;
        int groupId = 0;
    };
    std::optional<Counted> countedOf(const QString &uniqueId) const;
    bool deleteRow(const QString &uniqueId);

    bool setWindowHandle(const QString &uniqueId, quintptr handle);
    bool saveText(const QString &uniqueId, const QByteArray &text, int groupId, bool stayOnTop);
    bool saveText(const QString &uniqueId, const QByteArray &text);
    bool writeOnClose(const QString &uniqueId, const TNoteCloseState &state);
    bool setDontHide(const QString &uniqueId, bool dontHide);
    // Every note's position, in table order.
    QList<TNotePosition> positions() const;
    bool setPosition(const TNotePosition &position);
    bool setGroup(const QString &uniqueId, int groupId);
    // "0" unlocks; a digest locks. False when the row is missing.
    bool setLockData(const QString &uniqueId, const QString &lockData);
    // Whether the note has a reminder; false when the note's row is gone.
    bool setHasTask(const QString &uniqueId, bool hasTask);

    // --- The per-run clean-up ---
    // Row ids of notes that lost their UniqueID.
    std::optional<QList<qint64>> rowsWithoutId() const;
    bool setUniqueIdOfRow(qint64 rowid, const QString &uniqueId);
    // Repairs NULLs and clears what is valid for one run only; HasTask is
    // cleared everywhere when clearTasks.
    bool resetRunFlags(bool clearTasks);
    // Notes with a reminder and locked notes.
    std::optional<std::pair<int, int>> countTasksAndLocked() const;

private:
    bool write(const QString &sql, const QVariantList &values, bool oneRow = false);

    TStoreConnection m_connection;
    mutable TStoreError m_lastError = TStoreError::None;
    mutable QString m_lastErrorText;
    bool m_duplicateId = false;
};
