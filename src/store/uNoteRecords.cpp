#include "store/uNoteRecords.h"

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

TNoteRecords::TNoteRecords(TData &data, TClock &clock, QObject *parent)
    : QObject(parent), m_data(data), m_clock(clock)
{
}

bool TNoteRecords::track(bool ok, TStoreError error)
{
    m_lastError =
            ok ? TStoreError::None : (error == TStoreError::None ? TStoreError::Other : error);
    return ok;
}

void TNoteRecords::lowerTaskNoteCount()
{
    int count = m_data.run().TaskNoteCount.load();
    while (count > 0 && !m_data.run().TaskNoteCount.compare_exchange_weak(count, count - 1)) { }
}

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
    while (id == m_lastUniqueId || notes.exists(id)) {
        m_clock.sleepMs(10);
        now = m_clock.now();
        id = formatUniqueID(now);
    }
    m_lastUniqueId = id;
    if (madeAt)
        *madeAt = now;
    return id;
}

bool TNoteRecords::appendNewNoteRow(const QString &uniqueId, const QDateTime &created, int groupId,
                                    quintptr windowHandle)
{
    TNotesStore notes(m_data.connection());
    const bool ok = notes.insertNewRow(uniqueId, created, groupId, windowHandle);
    return track(ok, notes.lastError());
}

bool TNoteRecords::appendNewNote(QString *uniqueId, QDateTime *created, int groupId,
                                 quintptr windowHandle)
{
    TNotesStore notes(m_data.connection());
    for (int attempt = 0; attempt < NewRowAttempts; ++attempt) {
        QDateTime madeAt;
        const QString id = makeUniqueID(&madeAt);
        if (notes.insertNewRow(id, madeAt, groupId, windowHandle)) {
            if (uniqueId)
                *uniqueId = id;
            if (created)
                *created = madeAt;
            return track(true, TStoreError::None);
        }
        if (!notes.lastErrorWasDuplicateId())
            break;
    }
    return track(false, notes.lastError());
}

void TNoteRecords::DeleteExecutedTasks()
{
    TTasksStore tasks(m_data.connection());
    const bool ok = tasks.deleteExecuted();
    track(ok, tasks.lastError());
}

bool TNoteRecords::ResetNoteFlags()
{
    TNotesStore notes(m_data.connection());
    if (notes.count() == 0)
        return true;

    m_data.run().TaskNoteCount = 0;
    m_data.run().LockedNoteCount = 0;

    TTransaction transaction(m_data.connection());
    if (!transaction.isActive())
        return track(false, transaction.error());

    // Rows that lost their identity get a new one from the clock.
    const std::optional<QList<qint64>> withoutId = notes.rowsWithoutId();
    if (!withoutId)
        return track(false, notes.lastError());
    for (qint64 rowid : *withoutId) {
        if (!notes.setUniqueIdOfRow(rowid, makeUniqueID()))
            return track(false, notes.lastError());
    }
    if (!notes.resetRunFlags(!hasTasks()))
        return track(false, notes.lastError());
    const std::optional<std::pair<int, int>> counts = notes.countTasksAndLocked();
    if (!counts)
        return track(false, notes.lastError());
    if (!transaction.commit())
        return track(false, transaction.error());
    m_data.run().TaskNoteCount = counts->first;
    m_data.run().LockedNoteCount = counts->second;
    return track(true, TStoreError::None);
}

bool TNoteRecords::deleteNoteRow(const QString &uniqueId)
{
    return deleteNote(uniqueId, std::nullopt);
}

bool TNoteRecords::deleteNote(const QString &uniqueId, const std::optional<RecycleCopy> &copy)
{
    TNoteDeletion outcome;
    if (!DeleteNoteRecord(m_data.connection(), uniqueId, copy,
                          int(m_data.GeneralSettings.NotesToKeepInRecycleBin), m_clock.now(),
                          outcome))
        return track(false, outcome.error);
    if (outcome.hadTask)
        lowerTaskNoteCount();
    if (outcome.groupCountChanged)
        emit groupCountsChanged();
    if (outcome.recycled)
        emit recycledChanged();
    return track(true, TStoreError::None);
}

void TNoteRecords::AdjustGroupMemberCount(int groupId, int delta)
{
    TGroupsStore groups(m_data.connection());
    bool changed = false;
    const bool ok = groups.adjustMemberCount(groupId, delta, &changed);
    track(ok, groups.lastErrorKind());
    if (changed)
        emit groupCountsChanged();
}

bool TNoteRecords::addToRecycleBin(const QString &uniqueId, int groupId, const QRect &rect,
                                   const QByteArray &text)
{
    TRecycledStore recycled(m_data.connection());
    const bool ok = recycled.addCopy(uniqueId, groupId, rect, text, m_clock.now());
    if (ok)
        emit recycledChanged();
    return track(ok, recycled.lastError());
}

void TNoteRecords::TrimRecycleBin()
{
    TRecycledStore recycled(m_data.connection());
    const bool ok = recycled.trim(int(m_data.GeneralSettings.NotesToKeepInRecycleBin));
    track(ok, recycled.lastError());
    if (ok)
        emit recycledChanged();
}

QList<TRecycledEntry> TNoteRecords::recycledEntries() const
{
    return TRecycledStore(m_data.connection()).entries();
}

std::optional<TRecycledRow> TNoteRecords::readRecycledRow(qint64 recycledId) const
{
    return TRecycledStore(m_data.connection()).readRow(recycledId);
}

bool TNoteRecords::restoreRecycledNote(qint64 recycledId, QString *uniqueId)
{
    TRecycledStore recycled(m_data.connection());
    const std::optional<TRecycledRow> row = recycled.readRow(recycledId);
    if (!row)
        return track(false, recycled.lastError());

    // The new row, the group's count and the removal from the bin are one
    // change: a failure between them must not leave the note twice, once in
    // the bin and once among the notes.
    TTransaction transaction(m_data.connection());
    if (!transaction.isActive())
        return track(false, transaction.error());
    TNotesStore notes(m_data.connection());
    QString id;
    bool inserted = false;
    for (int attempt = 0; attempt < NewRowAttempts && !inserted; ++attempt) {
        id = makeUniqueID();
        inserted = notes.insertRestoredRow(id, row->RVFData, row->SkinID, row->Created, row->WP_T,
                                           row->WP_B, row->WP_R, row->WP_L, row->StayOnTop);
        if (!inserted && !notes.lastErrorWasDuplicateId())
            break;
    }
    if (!inserted)
        return track(false, notes.lastError());
    TGroupsStore groups(m_data.connection());
    bool groupChanged = false;
    if (!groups.adjustMemberCount(row->SkinID, +1, &groupChanged))
        return track(false, groups.lastErrorKind());
    if (!recycled.deleteRow(recycledId))
        return track(false, recycled.lastError());
    if (!transaction.commit())
        return track(false, transaction.error());

    if (uniqueId)
        *uniqueId = id;
    // A restored note counts for the search's lists even when its group is
    // gone: the list of all notes grew.
    emit groupCountsChanged();
    emit recycledChanged();
    return track(true, TStoreError::None);
}

bool TNoteRecords::deleteRecycledNote(qint64 recycledId)
{
    TRecycledStore recycled(m_data.connection());
    const bool ok = recycled.deleteRow(recycledId);
    if (ok)
        emit recycledChanged();
    return track(ok, recycled.lastError());
}

bool TNoteRecords::emptyRecycleBin()
{
    TRecycledStore recycled(m_data.connection());
    const bool ok = recycled.deleteAll();
    if (ok)
        emit recycledChanged();
    return track(ok, recycled.lastError());
}

bool TNoteRecords::OpenGroupsTable()
{
    return TGroupsStore(m_data.connection()).tableExists();
}

bool TNoteRecords::OpenRecycledTable()
{
    TRecycledStore recycled(m_data.connection());
    recycled.count();
    return recycled.lastError() == TStoreError::None;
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
    return TNotesStore(m_data.connection()).showRows(filter).value_or(QList<TNoteRow>());
}

bool TNoteRecords::hasTasks() const
{
    return TTasksStore(m_data.connection()).hasAny();
}

QString TNoteRecords::taskDateTimeOf(const QString &uniqueId) const
{
    const std::optional<TTaskRow> task = TTasksStore(m_data.connection()).findByNote(uniqueId);
    return task ? task->TaskDateTime : QString();
}

bool TNoteRecords::isDatabaseOpen() const
{
    return m_data.isDatabaseOpen();
}

std::optional<TNoteRow> TNoteRecords::readNoteRow(const QString &uniqueId) const
{
    return TNotesStore(m_data.connection()).readRow(uniqueId);
}

bool TNoteRecords::noteRowExists(const QString &uniqueId) const
{
    return TNotesStore(m_data.connection()).exists(uniqueId);
}

bool TNoteRecords::setWindowHandle(const QString &uniqueId, quintptr handle)
{
    TNotesStore notes(m_data.connection());
    const bool ok = notes.setWindowHandle(uniqueId, handle);
    return track(ok, notes.lastError());
}

bool TNoteRecords::saveWithRunTexts(const QString &uniqueId,
                                    const std::optional<TNoteRunTexts> &runTexts,
                                    const std::function<bool(TNotesStore &)> &saveText)
{
    TNotesStore notes(m_data.connection());
    // The search form belongs to the text it was made from: both or neither.
    if (runTexts) {
        TTransaction transaction(m_data.connection());
        TNoteRunTextsStore runs(m_data.connection());
        if (transaction.isActive() && saveText(notes) && runs.write(uniqueId, *runTexts)
            && transaction.commit())
            return track(true, TStoreError::None);
    }
    // The text matters, its form does not: when the two cannot go together
    // (SQLite refuses a transaction while a statement of the connection is
    // still running), the text goes alone and the search makes the form
    // again from it. A text that cannot be written fails here as well.
    const bool ok = saveText(notes);
    return track(ok, notes.lastError());
}

bool TNoteRecords::saveNoteText(const QString &uniqueId, const QByteArray &text, int groupId,
                                bool stayOnTop, const std::optional<TNoteRunTexts> &runTexts)
{
    return saveWithRunTexts(uniqueId, runTexts, [&](TNotesStore &notes) {
        return notes.saveText(uniqueId, text, groupId, stayOnTop);
    });
}

bool TNoteRecords::saveNoteText(const QString &uniqueId, const QByteArray &text,
                                const std::optional<TNoteRunTexts> &runTexts)
{
    return saveWithRunTexts(uniqueId, runTexts,
                            [&](TNotesStore &notes) { return notes.saveText(uniqueId, text); });
}

bool TNoteRecords::writeNoteOnClose(const QString &uniqueId, const TNoteCloseState &state)
{
    // One committed change per note: a note whose write fails does not take
    // the writes of other notes with it.
    return saveWithRunTexts(
            uniqueId, state.text ? state.runTexts : std::nullopt,
            [&](TNotesStore &notes) { return notes.writeOnClose(uniqueId, state); });
}

bool TNoteRecords::setDontHide(const QString &uniqueId, bool dontHide)
{
    TNotesStore notes(m_data.connection());
    const bool ok = notes.setDontHide(uniqueId, dontHide);
    return track(ok, notes.lastError());
}

bool TNoteRecords::setNoteGroup(const QString &uniqueId, int groupId)
{
    TNotesStore notes(m_data.connection());
    const bool ok = notes.setGroup(uniqueId, groupId);
    return track(ok, notes.lastError());
}

bool TNoteRecords::moveNoteToGroup(const QString &uniqueId, int fromGroup, int toGroup)
{
    TNotesStore notes(m_data.connection());
    TGroupsStore groups(m_data.connection());
    TTransaction transaction(m_data.connection());
    if (!transaction.isActive())
        return track(false, transaction.error());
    bool leftChanged = false;
    bool joinedChanged = false;
    if (!groups.adjustMemberCount(fromGroup, -1, &leftChanged))
        return track(false, groups.lastErrorKind());
    if (!groups.adjustMemberCount(toGroup, +1, &joinedChanged))
        return track(false, groups.lastErrorKind());
    if (!notes.setGroup(uniqueId, toGroup))
        return track(false, notes.lastError());
    if (!transaction.commit())
        return track(false, transaction.error());
    if (leftChanged || joinedChanged)
        emit groupCountsChanged();
    return track(true, TStoreError::None);
}

bool TNoteRecords::lockNoteRow(const QString &uniqueId, const QString &digest)
{
    TNotesStore notes(m_data.connection());
    if (!track(notes.setLockData(uniqueId, digest), notes.lastError()))
        return false;
    const int rows = notes.count();
    int count = m_data.run().LockedNoteCount.load();
    while (count < rows && !m_data.run().LockedNoteCount.compare_exchange_weak(count, count + 1)) {
    }
    return true;
}

bool TNoteRecords::unlockNoteRow(const QString &uniqueId)
{
    TNotesStore notes(m_data.connection());
    if (!track(notes.setLockData(uniqueId, QStringLiteral("0")), notes.lastError()))
        return false;
    int count = m_data.run().LockedNoteCount.load();
    while (count > 0 && !m_data.run().LockedNoteCount.compare_exchange_weak(count, count - 1)) { }
    return true;
}
