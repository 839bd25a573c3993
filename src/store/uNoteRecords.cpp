#include "store/uNoteRecords.h"

#include "core/uRunState.h"
#include "platform/uClock.h"
#include "store/uData.h"
#include "store/uGroupsStore.h"
#include "store/uNoteRunTextsStore.h"
#include "store/uRecycledStore.h"
#include "store/uTasksStore.h"
#include "store/uTransaction.h"

namespace {
// How often a new note's row is tried with a fresh identity when another
// connection took the one made.
constexpr int NewRowAttempts = 5;
} // namespace

TNoteRecords::TNoteRecords(TData &data, TRunState &run, TClock &clock, QObject *parent)
    : QObject(parent), m_data(data), m_run(run), m_clock(clock)
{
}

void TNoteRecords::lowerTaskNoteCount()
{
    int count = m_run.TaskNoteCount.load();
    while (count > 0 && !m_run.TaskNoteCount.compare_exchange_weak(count, count - 1)) { }
}

// The result is 14 digits down to the second plus two more: 12:30:05 and 457 ms ends in 12300545,
// and 7 ms ends in 07. Text order therefore follows time down to the second, but not reliably
// within it. 45 ms and 450 to 459 ms all give 45, which is why makeUniqueID() has to check for
// meetings.
QString TNoteRecords::formatUniqueID(const QDateTime &time)
{
    // Milliseconds with at least two digits, then cut to 16 characters: the
    // identity keeps the tens of milliseconds.
    const QString ms = QString::number(time.time().msec()).rightJustified(2, u'0');
    return (time.toString(QStringLiteral("yyyyMMddHHmmss")) + ms).left(16);
}

QString TNoteRecords::makeUniqueID(QDateTime *madeAt)
{
    // The identity keeps only tens of milliseconds (and a three-digit
    // millisecond value loses its last digit), so two notes of one second
    // can meet even when they are not made one after the other: the table
    // is asked, not only the last identity made.
    TNotesStore notes(m_data.connection());
    QDateTime now = m_clock.now();
    QString id = formatUniqueID(now);
    // The last identity is compared as well because its note may not be in the table yet. The time
    // is read again after each wait, so the identity and *madeAt come from the same moment.
    while (id == m_lastUniqueId || notes.exists(id)) {
        m_clock.sleepMs(10);
        now = m_clock.now();
        id = formatUniqueID(now);
    }
    // Remembered even if the caller never adds a row, so an identity made and dropped is not
    // handed out again by the next call.
    m_lastUniqueId = id;
    if (madeAt)
        *madeAt = now;
    return id;
}

TStoreResult<void> TNoteRecords::appendNewNoteRow(const QString &uniqueId, const QDateTime &created,
                                                  int groupId, quintptr windowHandle)
{
    return TNotesStore(m_data.connection()).insertNewRow(uniqueId, created, groupId, windowHandle);
}

TStoreResult<void> TNoteRecords::appendNewNote(QString *uniqueId, QDateTime *created, int groupId,
                                               quintptr windowHandle)
{
    TNotesStore notes(m_data.connection());
    TStoreResult<void> inserted;
    for (int attempt = 0; attempt < NewRowAttempts; ++attempt) {
        QDateTime madeAt;
        const QString id = makeUniqueID(&madeAt);
        inserted = notes.insertNewRow(id, madeAt, groupId, windowHandle);
        if (inserted) {
            if (uniqueId)
                *uniqueId = id;
            if (created)
                *created = madeAt;
            return inserted;
        }
        if (!inserted.isDuplicateKey())
            break;
    }
    return inserted;
}

void TNoteRecords::DeleteExecutedTasks()
{
    // Rows left behind are deleted by the next run's clean-up.
    ignoreStoreResult(TTasksStore(m_data.connection()).deleteExecuted());
}

TStoreResult<void> TNoteRecords::ResetNoteFlags()
{
    TNotesStore notes(m_data.connection());
    if (notes.count() == 0)
        return {};

    m_run.TaskNoteCount = 0;
    m_run.LockedNoteCount = 0;

    TTransaction transaction(m_data.connection());
    if (!transaction.isActive())
        return transaction.opened();

    // Rows that lost their identity get a new one from the clock.
    const TStoreResult<QList<qint64>> withoutId = notes.rowsWithoutId();
    if (!withoutId)
        return withoutId.failure();
    for (qint64 rowid : *withoutId) {
        if (TStoreResult<void> named = notes.setUniqueIdOfRow(rowid, makeUniqueID()); !named)
            return named;
    }
    if (TStoreResult<void> reset = notes.resetRunFlags(!hasTasks()); !reset)
        return reset;
    const TStoreResult<std::pair<int, int>> counts = notes.countTasksAndLocked();
    if (!counts)
        return counts.failure();
    if (TStoreResult<void> committed = transaction.commit(); !committed)
        return committed;
    m_run.TaskNoteCount = counts->first;
    m_run.LockedNoteCount = counts->second;
    return {};
}

TStoreResult<void> TNoteRecords::deleteNoteRow(const QString &uniqueId)
{
    return deleteNote(uniqueId, std::nullopt);
}

TStoreResult<void> TNoteRecords::deleteNote(const QString &uniqueId,
                                            const std::optional<RecycleCopy> &copy)
{
    const TStoreResult<TNoteDeletion> outcome =
            DeleteNoteRecord(m_data.connection(), uniqueId, copy,
                             int(m_data.GeneralSettings.NotesToKeepInRecycleBin), m_clock.now());
    if (!outcome)
        return outcome.failure();
    if (outcome->hadTask)
        lowerTaskNoteCount();
    if (outcome->groupCountChanged)
        emit groupCountsChanged();
    if (outcome->recycled)
        emit recycledChanged();
    return {};
}

void TNoteRecords::AdjustGroupMemberCount(int groupId, int delta)
{
    TGroupsStore groups(m_data.connection());
    bool changed = false;
    // A count that is off is put right by the recount of the next start.
    ignoreStoreResult(groups.adjustMemberCount(groupId, delta, &changed));
    if (changed)
        emit groupCountsChanged();
}

TStoreResult<void> TNoteRecords::addToRecycleBin(const QString &uniqueId, int groupId,
                                                 const QRect &rect, const QByteArray &text)
{
    TRecycledStore recycled(m_data.connection());
    TStoreResult<void> added = recycled.addCopy(uniqueId, groupId, rect, text, m_clock.now());
    if (added)
        emit recycledChanged();
    return added;
}

void TNoteRecords::TrimRecycleBin()
{
    TRecycledStore recycled(m_data.connection());
    // A bin that cannot be trimmed now is trimmed at the next deletion.
    if (recycled.trim(int(m_data.GeneralSettings.NotesToKeepInRecycleBin)))
        emit recycledChanged();
}

// The store is a temporary, so an error of this read goes with it and does not show in
// lastError().
QList<TRecycledEntry> TNoteRecords::recycledEntries() const
{
    return TRecycledStore(m_data.connection()).entries();
}

std::optional<TRecycledRow> TNoteRecords::readRecycledRow(qint64 recycledId) const
{
    return TRecycledStore(m_data.connection()).readRow(recycledId).valueOr(std::nullopt);
}

TStoreResult<void> TNoteRecords::restoreRecycledNote(qint64 recycledId, QString *uniqueId)
{
    TRecycledStore recycled(m_data.connection());
    const TStoreResult<std::optional<TRecycledRow>> read = recycled.readRow(recycledId);
    if (!read)
        return read.failure();
    if (!*read)
        return TStoreFailure { TStoreError::Other, QStringLiteral("the recycled note is gone") };
    const TRecycledRow &row = **read;

    // The new row, the group's count and the removal from the bin are one
    // change: a failure between them must not leave the note twice, once in
    // the bin and once among the notes.
    TTransaction transaction(m_data.connection());
    if (!transaction.isActive())
        return transaction.opened();
    TNotesStore notes(m_data.connection());
    QString id;
    TStoreResult<void> inserted =
            TStoreFailure { TStoreError::Other, QStringLiteral("no identity was tried") };
    for (int attempt = 0; attempt < NewRowAttempts && !inserted; ++attempt) {
        id = makeUniqueID();
        inserted = notes.insertRestoredRow(id, row.RVFData, row.SkinID, row.Created, row.WP_T,
                                           row.WP_B, row.WP_R, row.WP_L, row.StayOnTop);
        if (!inserted && !inserted.isDuplicateKey())
            break;
    }
    if (!inserted)
        return inserted;
    TGroupsStore groups(m_data.connection());
    bool groupChanged = false;
    if (TStoreResult<void> joined = groups.adjustMemberCount(row.SkinID, +1, &groupChanged);
        !joined)
        return joined;
    if (TStoreResult<void> deleted = recycled.deleteRow(recycledId); !deleted)
        return deleted;
    if (TStoreResult<void> committed = transaction.commit(); !committed)
        return committed;

    if (uniqueId)
        *uniqueId = id;
    // A restored note counts for the search's lists even when its group is
    // gone: the list of all notes grew.
    emit groupCountsChanged();
    emit recycledChanged();
    return {};
}

TStoreResult<void> TNoteRecords::deleteRecycledNote(qint64 recycledId)
{
    TRecycledStore recycled(m_data.connection());
    TStoreResult<void> deleted = recycled.deleteRow(recycledId);
    if (deleted)
        emit recycledChanged();
    return deleted;
}

TStoreResult<void> TNoteRecords::emptyRecycleBin()
{
    TRecycledStore recycled(m_data.connection());
    TStoreResult<void> deleted = recycled.deleteAll();
    if (deleted)
        emit recycledChanged();
    return deleted;
}

bool TNoteRecords::OpenGroupsTable()
{
    return TGroupsStore(m_data.connection()).tableExists();
}

bool TNoteRecords::OpenRecycledTable()
{
    return TRecycledStore(m_data.connection()).count().ok();
}

int TNoteRecords::noteCount() const
{
    return TNotesStore(m_data.connection()).count();
}

QList<TNotePassRow> TNoteRecords::passRows() const
{
    return TNotesStore(m_data.connection()).passRows();
}

QList<TNoteRow> TNoteRecords::showRows(const TNoteShowFilter &filter) const
{
    return TNotesStore(m_data.connection()).showRows(filter).valueOr({});
}

bool TNoteRecords::hasTasks() const
{
    return TTasksStore(m_data.connection()).hasAny();
}

QString TNoteRecords::taskDateTimeOf(const QString &uniqueId) const
{
    const std::optional<TTaskRow> task =
            TTasksStore(m_data.connection()).findByNote(uniqueId).valueOr(std::nullopt);
    return task ? task->TaskDateTime : QString();
}

bool TNoteRecords::isDatabaseOpen() const
{
    return m_data.isDatabaseOpen();
}

std::optional<TNoteRow> TNoteRecords::readNoteRow(const QString &uniqueId) const
{
    return TNotesStore(m_data.connection()).readRow(uniqueId).valueOr(std::nullopt);
}

bool TNoteRecords::noteRowExists(const QString &uniqueId) const
{
    return TNotesStore(m_data.connection()).exists(uniqueId);
}

TStoreResult<void> TNoteRecords::setWindowHandle(const QString &uniqueId, quintptr handle)
{
    return TNotesStore(m_data.connection()).setWindowHandle(uniqueId, handle);
}

TStoreResult<void>
TNoteRecords::saveWithRunTexts(const QString &uniqueId,
                               const std::optional<TNoteRunTexts> &runTexts,
                               const std::function<TStoreResult<void>(TNotesStore &)> &saveText)
{
    TNotesStore notes(m_data.connection());
    // The search form belongs to the text it was made from: both or neither.
    if (runTexts) {
        TTransaction transaction(m_data.connection());
        TNoteRunTextsStore runs(m_data.connection());
        if (transaction.isActive() && saveText(notes) && runs.write(uniqueId, *runTexts)
            && transaction.commit())
            return {};
    }
    // The text matters, its form does not: when the two cannot go together
    // (SQLite refuses a transaction while a statement of the connection is
    // still running), the text goes alone and the search makes the form
    // again from it. A text that cannot be written fails here as well.
    return saveText(notes);
}

TStoreResult<void> TNoteRecords::saveNoteText(const QString &uniqueId, const QByteArray &text,
                                              int groupId, bool stayOnTop,
                                              const std::optional<TNoteRunTexts> &runTexts)
{
    return saveWithRunTexts(uniqueId, runTexts, [&](TNotesStore &notes) {
        return notes.saveText(uniqueId, text, groupId, stayOnTop);
    });
}

TStoreResult<void> TNoteRecords::saveNoteText(const QString &uniqueId, const QByteArray &text,
                                              const std::optional<TNoteRunTexts> &runTexts)
{
    return saveWithRunTexts(uniqueId, runTexts,
                            [&](TNotesStore &notes) { return notes.saveText(uniqueId, text); });
}

TStoreResult<void> TNoteRecords::writeNoteOnClose(const QString &uniqueId,
                                                  const TNoteCloseState &state)
{
    // One committed change per note: a note whose write fails does not take
    // the writes of other notes with it.
    return saveWithRunTexts(
            uniqueId, state.text ? state.runTexts : std::nullopt,
            [&](TNotesStore &notes) { return notes.writeOnClose(uniqueId, state); });
}

TStoreResult<void> TNoteRecords::setDontHide(const QString &uniqueId, bool dontHide)
{
    return TNotesStore(m_data.connection()).setDontHide(uniqueId, dontHide);
}

TStoreResult<void> TNoteRecords::setNoteGroup(const QString &uniqueId, int groupId)
{
    return TNotesStore(m_data.connection()).setGroup(uniqueId, groupId);
}

TStoreResult<void> TNoteRecords::moveNoteToGroup(const QString &uniqueId, int fromGroup,
                                                 int toGroup)
{
    TNotesStore notes(m_data.connection());
    TGroupsStore groups(m_data.connection());
    TTransaction transaction(m_data.connection());
    if (!transaction.isActive())
        return transaction.opened();
    bool leftChanged = false;
    bool joinedChanged = false;
    if (TStoreResult<void> left = groups.adjustMemberCount(fromGroup, -1, &leftChanged); !left)
        return left;
    if (TStoreResult<void> joined = groups.adjustMemberCount(toGroup, +1, &joinedChanged); !joined)
        return joined;
    if (TStoreResult<void> moved = notes.setGroup(uniqueId, toGroup); !moved)
        return moved;
    if (TStoreResult<void> committed = transaction.commit(); !committed)
        return committed;
    if (leftChanged || joinedChanged)
        emit groupCountsChanged();
    return {};
}

TStoreResult<void> TNoteRecords::lockNoteRow(const QString &uniqueId, const QString &digest)
{
    TNotesStore notes(m_data.connection());
    if (TStoreResult<void> locked = notes.setLockData(uniqueId, digest); !locked)
        return locked;
    const int rows = notes.count();
    int count = m_run.LockedNoteCount.load();
    while (count < rows && !m_run.LockedNoteCount.compare_exchange_weak(count, count + 1)) { }
    return {};
}

TStoreResult<void> TNoteRecords::unlockNoteRow(const QString &uniqueId)
{
    TNotesStore notes(m_data.connection());
    if (TStoreResult<void> unlocked = notes.setLockData(uniqueId, QStringLiteral("0")); !unlocked)
        return unlocked;
    int count = m_run.LockedNoteCount.load();
    while (count > 0 && !m_run.LockedNoteCount.compare_exchange_weak(count, count - 1)) { }
    return {};
}
