#include "uNoteRecords.h"

#include "uClock.h"
#include "uData.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
QSqlQuery prepared(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.prepare(sql);
    return q;
}
} // namespace

TNoteRecords::TNoteRecords(TData &data, TClock &clock, QObject *parent)
    : QObject(parent)
    , m_data(data)
    , m_clock(clock)
{
}

QString TNoteRecords::FormatUniqueID(const QDateTime &time)
{
    // Milliseconds with at least two digits, then cut to 16 characters: the
    // identity keeps the tens of milliseconds.
    const QString ms = QString::number(time.time().msec()).rightJustified(2, u'0');
    return (time.toString(QStringLiteral("yyyyMMddHHmmss")) + ms).left(16);
}

QString TNoteRecords::MakeUniqueID(QDateTime *madeAt)
{
    QDateTime now = m_clock.now();
    QString id = FormatUniqueID(now);
    while (id == m_data.LastUniqueID) {
        m_clock.sleepMs(10);
        now = m_clock.now();
        id = FormatUniqueID(now);
    }
    m_data.LastUniqueID = id;
    if (madeAt)
        *madeAt = now;
    return id;
}

bool TNoteRecords::AppendNewNoteRow(const QString &uniqueId, const QDateTime &created, int groupId, quintptr windowHandle)
{
    QSqlQuery q = prepared(m_data.database(), QStringLiteral(
        "INSERT INTO Notes (UniqueID, RVFData, TextData, Created, SkinID, WHandle, LockData, HasTask, Sleeping,"
        " Minimized, SearchResult, DontHide, StayOnTop, ReLoadTags, WP_T, WP_B, WP_R, WP_L, WPM_H, WPM_W)"
        " VALUES (?, X'', X'', ?, ?, ?, '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"));
    q.addBindValue(uniqueId);
    q.addBindValue(created);
    q.addBindValue(groupId);
    q.addBindValue(qint64(windowHandle));
    return q.exec();
}

void TNoteRecords::DeleteExecutedTasks()
{
    QSqlQuery q(m_data.database());
    q.exec(QStringLiteral("DELETE FROM Tasks WHERE Executed IS NULL OR Executed <> 0"));
}

bool TNoteRecords::ResetNoteFlags()
{
    QSqlDatabase db = m_data.database();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM Notes")) || !q.next())
        return false;
    if (q.value(0).toInt() == 0)
        return true;
    q.finish();

    m_data.TaskNoteCount = 0;
    m_data.LockedNoteCount = 0;

    if (!db.transaction())
        return false;
    bool ok = true;

    // Rows that lost their identity get a new one from the clock.
    QList<qint64> withoutId;
    if (q.exec(QStringLiteral("SELECT rowid FROM Notes WHERE UniqueID IS NULL"))) {
        while (q.next())
            withoutId << q.value(0).toLongLong();
    } else {
        ok = false;
    }
    q.finish();
    for (qint64 rowid : withoutId) {
        QSqlQuery u = prepared(db, QStringLiteral("UPDATE Notes SET UniqueID = ? WHERE rowid = ?"));
        u.addBindValue(MakeUniqueID());
        u.addBindValue(rowid);
        ok = ok && u.exec();
    }

    // One pass over the table instead of a round trip per row: repair NULLs,
    // clear what is only valid for one run, keep Minimized and StayOnTop.
    ok = ok && q.exec(QStringLiteral(
        "UPDATE Notes SET"
        " HasTask = CASE WHEN NOT EXISTS (SELECT 1 FROM Tasks) THEN 0 ELSE COALESCE(HasTask, 0) END,"
        " Sleeping = COALESCE(Sleeping, 0), Minimized = COALESCE(Minimized, 0), SearchResult = 0,"
        " DontHide = 0, StayOnTop = COALESCE(StayOnTop, 0), ReLoadTags = COALESCE(ReLoadTags, 0),"
        " SkinID = COALESCE(SkinID, 0), WHandle = 0, WP_T = COALESCE(WP_T, 0), WP_B = COALESCE(WP_B, 0),"
        " WP_R = COALESCE(WP_R, 0), WP_L = COALESCE(WP_L, 0), WPM_H = COALESCE(WPM_H, 0),"
        " WPM_W = COALESCE(WPM_W, 0), LockData = COALESCE(LockData, '0')"));
    if (ok && q.exec(QStringLiteral("SELECT COALESCE(SUM(HasTask <> 0), 0), COALESCE(SUM(LockData <> '0'), 0) FROM Notes"))
        && q.next()) {
        m_data.TaskNoteCount = q.value(0).toInt();
        m_data.LockedNoteCount = q.value(1).toInt();
    } else {
        ok = false;
    }
    q.finish();

    if (!ok || !db.commit()) {
        db.rollback();
        return false;
    }
    return true;
}

bool TNoteRecords::DeleteNoteRow(const QString &uniqueId)
{
    QSqlDatabase db = m_data.database();
    QSqlQuery q = prepared(db, QStringLiteral("SELECT HasTask, SkinID FROM Notes WHERE UniqueID = ?"));
    q.addBindValue(uniqueId);
    if (!q.exec() || !q.next())
        return false;
    const bool hasTask = q.value(0).toBool();
    const int groupId = q.value(1).toInt();
    q.finish();

    if (hasTask) {
        int count = m_data.TaskNoteCount.load();
        while (count > 0 && !m_data.TaskNoteCount.compare_exchange_weak(count, count - 1)) {
        }
    }
    AdjustGroupMemberCount(groupId, -1);

    QSqlQuery del = prepared(db, QStringLiteral("DELETE FROM Notes WHERE UniqueID = ?"));
    del.addBindValue(uniqueId);
    return del.exec();
}

void TNoteRecords::AdjustGroupMemberCount(int groupId, int delta)
{
    QSqlQuery q = prepared(m_data.database(), QStringLiteral(
        "UPDATE Groups SET GroupMembersCount = MAX(COALESCE(GroupMembersCount, 0) + ?, 0) WHERE ID = ?"));
    q.addBindValue(delta);
    q.addBindValue(groupId);
    if (q.exec() && q.numRowsAffected() > 0)
        emit groupCountsChanged();
}

bool TNoteRecords::CopyNoteToRecycleBin(const QString &uniqueId)
{
    QSqlQuery q = prepared(m_data.database(), QStringLiteral(
        "INSERT INTO Recycled (UniqueID, RVFData, Created, Deleted, SkinID, WP_T, WP_B, WP_R, WP_L)"
        " SELECT UniqueID, RVFData, Created, ?, SkinID, WP_T, WP_B, WP_R, WP_L FROM Notes WHERE UniqueID = ?"));
    q.addBindValue(m_clock.now());
    q.addBindValue(uniqueId);
    return q.exec() && q.numRowsAffected() == 1;
}

void TNoteRecords::TrimRecycleBin()
{
    QSqlQuery q = prepared(m_data.database(), QStringLiteral(
        "DELETE FROM Recycled WHERE ID NOT IN (SELECT ID FROM Recycled ORDER BY ID DESC LIMIT ?)"));
    q.addBindValue(int(m_data.GeneralSettings.NotesToKeepInRecycleBin));
    q.exec();
}

bool TNoteRecords::OpenGroupsTable()
{
    return m_data.database().tables().contains(QStringLiteral("Groups"));
}

bool TNoteRecords::OpenRecycledTable()
{
    return m_data.database().tables().contains(QStringLiteral("Recycled"));
}

int TNoteRecords::NoteCount() const
{
    QSqlQuery q(m_data.database());
    if (q.exec(QStringLiteral("SELECT count(*) FROM Notes")) && q.next())
        return q.value(0).toInt();
    return 0;
}
