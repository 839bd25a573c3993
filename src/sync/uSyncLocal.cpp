/*
 * Reads the notes of this database in the form the sync compares, and writes incoming ones back.
 * load() has to come first, because contents, hashes and the choice of a group are worked out from
 * the group list it fills. A read joins the row with its unfired reminders in contentOf() and
 * hashes the outcome. add(), replace() and recycle() each take the pass guard, open a transaction,
 * change the records together with the sync state, commit, and only then adjust the counters in
 * the shared TRunState.
 */
#include "sync/uSyncLocal.h"

#include "core/uRunState.h"
#include "platform/uClock.h"
#include "store/uNoteDeletion.h"
#include "store/uNoteRecords.h"
#include "store/uTransaction.h"

#include <QDateTime>

namespace {
bool isLocked(const QString &lockData)
{
    return lockData.trimmed() != QLatin1String("0");
}

// When another thread changes the counter in between, the exchange fails and loads the new value
// into count, and the test for > 0 runs again on it. A counter at 0 therefore stays at 0 instead
// of going to -1.
void lower(std::atomic<int> &counter)
{
    int count = counter.load();
    while (count > 0 && !counter.compare_exchange_weak(count, count - 1)) { }
}
} // namespace

TSyncLocal::TSyncLocal(const TStoreConnection &connection, TRunState &run, TClock &clock,
                       const QString &serverKey, int keepInRecycleBin, int defaultGroupId)
    : m_connection(connection)
    , m_run(run)
    , m_clock(clock)
    , m_state(connection, serverKey)
    , m_keepInRecycleBin(keepInRecycleBin)
    , m_defaultGroupId(defaultGroupId)
{
}

namespace {
// A failure of the local side, with the text the sync reports.
TStoreFailure failure(const QString &text)
{
    return TStoreFailure { TStoreError::Other, text };
}
} // namespace

bool TSyncLocal::load()
{
    TStoreResult<QList<TGroupRecord>> groups = TGroupsStore(m_connection).readAllGroupsInOrder();
    if (!groups)
        return false;
    m_groups = std::move(groups).value();
    return true;
}

TSyncNoteContent TSyncLocal::contentOf(const TNoteRow &row, const QList<TTaskRow> &tasks) const
{
    TSyncNoteContent c;
    c.uniqueId = row.UniqueID;
    c.richText = row.RVFData;
    c.groupId = row.SkinID;
    // A group that is not in the list leaves name and folder empty. Both go into the hash, so
    // renaming a group here makes its notes hash differently.
    for (const TGroupRecord &g : m_groups) {
        if (g.ID == row.SkinID) {
            c.groupName = g.CustomName;
            c.groupFolder = g.SkinFolder;
        }
    }
    // An empty lock value and "0" must give the same hash; parseSidecar() and localized() apply
    // the same rule.
    c.lockData = row.LockData.trimmed().isEmpty() ? QStringLiteral("0") : row.LockData;
    // Address and subject count only while mail is switched on, so leftovers in the row do not
    // alter the hash. The program a reminder starts is left out of the content altogether.
    for (const TTaskRow &t : tasks)
        c.reminders << TSyncReminder { t.TaskDateTime, t.DoRemind, t.DoSendEMail,
                                       t.DoSendEMail ? t.EMailTo : QString(),
                                       t.DoSendEMail ? t.EMailSubject : QString() };
    c.left = row.WP_L;
    c.top = row.WP_T;
    c.right = row.WP_R;
    c.bottom = row.WP_B;
    c.fullHeight = row.WPM_H;
    c.fullWidth = row.WPM_W;
    c.minimized = row.Minimized;
    c.stayOnTop = row.StayOnTop;
    c.created = row.Created;
    return c;
}

std::optional<QHash<QString, TSyncLocalNote>> TSyncLocal::readAll() const
{
    TNotesStore notes(m_connection);
    const TStoreResult<QList<TNoteRow>> rows = notes.allRows();
    if (!rows)
        return std::nullopt;
    TTasksStore tasks(m_connection);
    QHash<QString, TSyncLocalNote> all;
    for (const TNoteRow &row : *rows) {
        if (row.UniqueID.isEmpty())
            continue; // repaired at the next start; synced then
        // One failed read gives up the whole result. In a partial map, a note that could not be
        // read would look just like a note that does not exist.
        const TStoreResult<QList<TTaskRow>> reminders = tasks.unfiredOfNote(row.UniqueID);
        if (!reminders)
            return std::nullopt;
        TSyncLocalNote note { row, contentOf(row, *reminders), QString() };
        note.hash = SyncNoteFile::contentHash(note.content);
        all.insert(row.UniqueID, note);
    }
    return all;
}

std::optional<TSyncLocalNote> TSyncLocal::read(const QString &uniqueId) const
{
    TNotesStore notes(m_connection);
    const TStoreResult<std::optional<TNoteRow>> row = notes.readRow(uniqueId);
    // The outer result tells whether the read worked, the inner one whether there is such a row.
    // Both cases return nothing, so callers cannot tell a failed read from a missing note.
    if (!row || !*row)
        return std::nullopt;
    const TStoreResult<QList<TTaskRow>> reminders =
            TTasksStore(m_connection).unfiredOfNote(uniqueId);
    if (!reminders)
        return std::nullopt;
    TSyncLocalNote note { **row, contentOf(**row, *reminders), QString() };
    note.hash = SyncNoteFile::contentHash(note.content);
    return note;
}

// Each criterion gets a pass of its own, so that a match by name anywhere in the list beats a
// match by folder further up. Content with the name "Work", folder "blue" and number 3 joins group
// 7 "Work"/"red", even when group 3 is "Home"/"blue".
int TSyncLocal::groupFor(const TSyncNoteContent &c) const
{
    for (const TGroupRecord &g : m_groups) {
        if (!c.groupName.isEmpty() && g.CustomName == c.groupName)
            return g.ID;
    }
    for (const TGroupRecord &g : m_groups) {
        if (!c.groupFolder.isEmpty() && g.SkinFolder == c.groupFolder)
            return g.ID;
    }
    for (const TGroupRecord &g : m_groups) {
        if (g.ID == c.groupId)
            return g.ID;
    }
    return groupForFolder(QString());
}

// Folder names are made with safeName(), so each group's name goes through it before the
// comparison: the folder "A-B" finds a group called "A/B". When two groups come out the same, the
// first in order is taken.
int TSyncLocal::groupForFolder(const QString &folderName) const
{
    if (!folderName.isEmpty()) {
        for (const TGroupRecord &g : m_groups) {
            if (SyncNoteFile::safeName(g.CustomName, QStringLiteral("Notes")) == folderName)
                return g.ID;
        }
    }
    // The default group counts only if it still exists; otherwise the first group stands in.
    // Without any groups the configured number is returned unchecked.
    for (const TGroupRecord &g : m_groups) {
        if (g.ID == m_defaultGroupId)
            return g.ID;
    }
    return m_groups.isEmpty() ? m_defaultGroupId : m_groups.first().ID;
}

TSyncNoteContent TSyncLocal::localized(const TSyncNoteContent &content) const
{
    TSyncNoteContent c = content;
    c.groupId = groupFor(content);
    // Cleared first, so that names from the other computer do not remain when the chosen number is
    // not in the list; contentOf() leaves them empty in that case too.
    c.groupName.clear();
    c.groupFolder.clear();
    for (const TGroupRecord &g : m_groups) {
        if (g.ID == c.groupId) {
            c.groupName = g.CustomName;
            c.groupFolder = g.SkinFolder;
        }
    }
    if (c.lockData.trimmed().isEmpty())
        c.lockData = QStringLiteral("0");
    return c;
}

QDateTime TSyncLocal::now() const
{
    return m_clock.now();
}

QString TSyncLocal::newUniqueId() const
{
    TNotesStore notes(m_connection);
    QDateTime time = m_clock.now();
    QString id = TNoteRecords::formatUniqueID(time);
    // The identity comes from the time, so the search moves on in steps of 10 ms until neither a
    // note nor a state row has it. A new note under an identity that still has a state row would
    // be taken for the note that row describes. When the state rows cannot be read, only the notes
    // are checked. Nothing is reserved here: the identity is taken once the note is added.
    while (notes.exists(id)
           || m_state.rows().valueOr(QHash<QString, TSyncStateRow>()).contains(id)) {
        time = time.addMSecs(10);
        id = TNoteRecords::formatUniqueID(time);
    }
    return id;
}

// The creation time is stored as local time; the hash turns it back into UTC, so this does not
// make the note look changed. The group number comes from groupFor(), not from the content,
// because the other computer's number may mean another group here.
TNoteRow TSyncLocal::rowOf(const TSyncNoteContent &c) const
{
    TNoteRow r;
    r.UniqueID = c.uniqueId;
    r.RVFData = c.richText;
    // A note without a creation time (an old file) stays without one.
    r.Created = c.created.isValid() ? c.created.toLocalTime() : QDateTime();
    r.SkinID = groupFor(c);
    r.LockData = c.lockData;
    r.HasTask = !c.reminders.isEmpty();
    r.Minimized = c.minimized;
    r.StayOnTop = c.stayOnTop;
    r.WP_L = c.left;
    r.WP_T = c.top;
    r.WP_R = c.right;
    r.WP_B = c.bottom;
    r.WPM_H = c.fullHeight;
    r.WPM_W = c.fullWidth;
    return r;
}

// Replaces the unfired reminders as a whole. The old rows are read before the delete because their
// program settings are needed for the new ones. Call it inside a transaction: between the delete
// and the last append the note has lost reminders.
bool TSyncLocal::writeReminders(const QString &uniqueId, const QList<TSyncReminder> &reminders)
{
    TTasksStore tasks(m_connection);
    const TStoreResult<QList<TTaskRow>> before = tasks.unfiredOfNote(uniqueId);
    if (!before || !tasks.deleteUnfiredOfNote(uniqueId))
        return false;
    for (const TSyncReminder &r : reminders) {
        TTaskRow row;
        row.UniqueID = uniqueId;
        row.TaskDateTime = r.dateTime;
        row.DoRemind = r.remind;
        row.DoSendEMail = r.sendEMail;
        row.EMailTo = r.eMailTo;
        row.EMailSubject = r.eMailSubject;
        // A program to start is never taken from the server; the one set
        // here for the same minute stays.
        for (const TTaskRow &old : *before) {
            if (old.TaskDateTime == r.dateTime && old.DoExecProgram) {
                row.DoExecProgram = true;
                row.ExecProgram = old.ExecProgram;
            }
        }
        if (!tasks.append(row))
            return false;
    }
    m_run.TasksChanged = true;
    return true;
}

// The hash is taken from the note as read back, not from the incoming content, since storing can
// change it, for instance by joining another group. A hash of the incoming content would then make
// the note look edited here at the next run. The caller fills the other fields of state.
TStoreResult<void> TSyncLocal::recordState(const QString &uniqueId, TSyncStateRow &state)
{
    const std::optional<TSyncLocalNote> now = read(uniqueId);
    // A note that cannot be read back leaves no text of the state's own.
    if (!now)
        return failure(QString());
    state.uniqueId = uniqueId;
    state.contentHash = now->hash;
    return m_state.write(state);
}

TStoreResult<void> TSyncLocal::add(const TSyncNoteContent &content, TSyncStateRow *state)
{
    // Declared before the transaction, so it is released only after the transaction has ended.
    const TNotesPassGuard passLock(m_run);
    TTransaction transaction(m_connection);
    if (!transaction.isActive())
        return transaction.opened().failure();
    TNotesStore notes(m_connection);
    const TNoteRow row = rowOf(content);
    if (TStoreResult<void> inserted = notes.insertSyncedRow(row); !inserted)
        return inserted.failure();
    if (!writeReminders(row.UniqueID, content.reminders))
        return failure(QStringLiteral("the note's reminders could not be written"));
    TGroupsStore groups(m_connection);
    if (TStoreResult<void> joined = groups.adjustMemberCount(row.SkinID, +1); !joined)
        return joined.failure();
    // Without a state the note is stored with no record of having been synced.
    if (state) {
        if (TStoreResult<void> recorded = recordState(row.UniqueID, *state); !recorded)
            return recorded.failure();
    }
    if (TStoreResult<void> committed = transaction.commit(); !committed)
        return committed.failure();
    // The counters live in memory, outside the transaction, so they move only once the commit has
    // succeeded.
    if (row.HasTask)
        ++m_run.TaskNoteCount;
    if (isLocked(row.LockData))
        ++m_run.LockedNoteCount;
    return {};
}

TStoreResult<TSyncLocal::Outcome> TSyncLocal::replace(const TSyncNoteContent &content,
                                                      const QString &expectedHash,
                                                      TSyncStateRow &state)
{
    const TNotesPassGuard passLock(m_run);
    TTransaction transaction(m_connection);
    if (!transaction.isActive())
        return transaction.opened().failure();
    const std::optional<TSyncLocalNote> before = read(content.uniqueId);
    if (!before)
        return failure(QStringLiteral("the note could not be read"));
    // Compared inside the transaction against the row as it is now. If the note was edited after
    // the caller took its hash, the two differ and the function leaves before writing anything.
    if (before->hash != expectedHash)
        return Outcome::ChangedMeanwhile;
    TNotesStore notes(m_connection);
    const TNoteRow row = rowOf(content);
    if (TStoreResult<void> written = notes.writeSyncedRow(row); !written)
        return written.failure();
    if (!writeReminders(row.UniqueID, content.reminders))
        return failure(QStringLiteral("the note's reminders could not be written"));
    // The counts move only when the group changes: from group 3 to 7, group 3 loses one member and
    // group 7 gains one.
    if (row.SkinID != before->row.SkinID) {
        TGroupsStore groups(m_connection);
        if (TStoreResult<void> left = groups.adjustMemberCount(before->row.SkinID, -1); !left)
            return left.failure();
        if (TStoreResult<void> joined = groups.adjustMemberCount(row.SkinID, +1); !joined)
            return joined.failure();
    }
    if (TStoreResult<void> recorded = recordState(row.UniqueID, state); !recorded)
        return recorded.failure();
    if (TStoreResult<void> committed = transaction.commit(); !committed)
        return committed.failure();
    // Only a switch between having reminders and having none moves the counter; going from two
    // reminders to one leaves it alone.
    if (row.HasTask != before->row.HasTask) {
        if (row.HasTask)
            ++m_run.TaskNoteCount;
        else
            lower(m_run.TaskNoteCount);
    }
    if (isLocked(row.LockData) != isLocked(before->row.LockData)) {
        if (isLocked(row.LockData))
            ++m_run.LockedNoteCount;
        else
            lower(m_run.LockedNoteCount);
    }
    return Outcome::Done;
}

TStoreResult<TSyncLocal::Outcome> TSyncLocal::recycle(const QString &uniqueId,
                                                      const QString &expectedHash)
{
    const TNotesPassGuard passLock(m_run);
    TTransaction transaction(m_connection);
    if (!transaction.isActive())
        return transaction.opened().failure();
    const std::optional<TSyncLocalNote> before = read(uniqueId);
    if (!before)
        return failure(QStringLiteral("the note could not be read"));
    if (before->hash != expectedHash)
        return Outcome::ChangedMeanwhile;
    const TNoteRow &r = before->row;
    // The stored right and bottom edges lie one past the last pixel, while a QRect made from two
    // points includes the second, hence the -1: left 100 and right 300 give a width of 200.
    const TRecycleCopy copy { r.SkinID,
                              QRect(QPoint(r.WP_L, r.WP_T), QPoint(r.WP_R - 1, r.WP_B - 1)),
                              r.RVFData, r.StayOnTop };
    const TStoreResult<TNoteDeletion> deletion =
            DeleteNoteRecord(m_connection, uniqueId, copy, m_keepInRecycleBin, m_clock.now());
    if (!deletion)
        return failure(QStringLiteral("the note could not be moved into the recycle bin"));
    // The state row goes in the same transaction as the note, so that neither is left behind
    // without the other.
    if (TStoreResult<void> removed = m_state.remove(uniqueId); !removed)
        return removed.failure();
    if (TStoreResult<void> committed = transaction.commit(); !committed)
        return committed.failure();
    // The note's row is gone by now, so whether it had a reminder comes from the deletion's own
    // report.
    if (deletion->hadTask)
        lower(m_run.TaskNoteCount);
    if (isLocked(r.LockData))
        lower(m_run.LockedNoteCount);
    return Outcome::Done;
}
