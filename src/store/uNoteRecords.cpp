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

bool TNoteRecords::DeleteNote(const QString &uniqueId, const std::optional<RecycleCopy> &copy)
{
    QSqlDatabase db = m_data.database();
    if (!db.transaction()) {
        m_lastError = classifyStoreError(db.lastError());
        return false;
    }
    const int countBefore = m_data.TaskNoteCount;
    bool ok = true;
    if (copy && m_data.GeneralSettings.NotesToKeepInRecycleBin > 0) {
        ok = AddToRecycleBin(uniqueId, copy->groupId, copy->rect, copy->text);
        if (ok)
            TrimRecycleBin();
    }
    ok = ok && DeleteNoteRow(uniqueId);
    if (!ok || !db.commit()) {
        if (m_lastError == TStoreError::None)
            m_lastError = classifyStoreError(db.lastError());
        db.rollback();
        m_data.TaskNoteCount = countBefore;
        return false;
    }
    m_lastError = TStoreError::None;
    return true;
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

bool TNoteRecords::AddToRecycleBin(const QString &uniqueId, int groupId, const QRect &rect, const QByteArray &text)
{
    QSqlQuery q = prepared(m_data.database(), QStringLiteral(
        "INSERT INTO Recycled (UniqueID, RVFData, Created, Deleted, SkinID, WP_T, WP_B, WP_R, WP_L)"
        " VALUES (?, ?, (SELECT Created FROM Notes WHERE UniqueID = ?), ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(uniqueId);
    q.addBindValue(text);
    q.addBindValue(uniqueId);
    q.addBindValue(m_clock.now());
    q.addBindValue(groupId);
    q.addBindValue(rect.top());
    q.addBindValue(rect.top() + rect.height());
    q.addBindValue(rect.left() + rect.width());
    q.addBindValue(rect.left());
    return q.exec();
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

std::optional<TNoteRow> TNoteRecords::ReadNoteRow(const QString &uniqueId) const
{
    QSqlQuery q = prepared(m_data.database(), QStringLiteral(
        "SELECT UniqueID, RVFData, Created, SkinID, WHandle, LockData, HasTask, Minimized, DontHide, StayOnTop,"
        " WP_L, WP_T, WP_R, WP_B, WPM_H, WPM_W FROM Notes WHERE UniqueID = ?"));
    q.addBindValue(uniqueId);
    if (!q.exec() || !q.next())
        return std::nullopt;
    TNoteRow r;
    r.UniqueID = q.value(0).toString().left(16);
    r.RVFData = q.value(1).toByteArray();
    r.Created = q.value(2).toDateTime();
    r.SkinID = q.value(3).toInt();
    r.WHandle = quintptr(q.value(4).toLongLong());
    r.LockData = q.value(5).isNull() ? QStringLiteral("0") : q.value(5).toString().left(32);
    r.HasTask = q.value(6).toBool();
    r.Minimized = q.value(7).toBool();
    r.DontHide = q.value(8).toBool();
    r.StayOnTop = q.value(9).toBool();
    r.WP_L = q.value(10).toInt();
    r.WP_T = q.value(11).toInt();
    r.WP_R = q.value(12).toInt();
    r.WP_B = q.value(13).toInt();
    r.WPM_H = q.value(14).toInt();
    r.WPM_W = q.value(15).toInt();
    return r;
}

bool TNoteRecords::NoteRowExists(const QString &uniqueId) const
{
    QSqlQuery q = prepared(m_data.database(), QStringLiteral("SELECT 1 FROM Notes WHERE UniqueID = ?"));
    q.addBindValue(uniqueId);
    return q.exec() && q.next();
}

bool TNoteRecords::SetWindowHandle(const QString &uniqueId, quintptr handle)
{
    QSqlQuery q = prepared(m_data.database(), QStringLiteral("UPDATE Notes SET WHandle = ? WHERE UniqueID = ?"));
    q.addBindValue(qint64(handle));
    q.addBindValue(uniqueId);
    return q.exec() && q.numRowsAffected() == 1;
}

bool TNoteRecords::SaveNoteText(const QString &uniqueId, const QByteArray &text, int groupId, bool stayOnTop)
{
    QSqlQuery q = prepared(m_data.database(), QStringLiteral(
        "UPDATE Notes SET RVFData = ?, SkinID = ?, StayOnTop = ? WHERE UniqueID = ?"));
    q.addBindValue(text);
    q.addBindValue(groupId);
    q.addBindValue(stayOnTop ? 1 : 0);
    q.addBindValue(uniqueId);
    return q.exec() && q.numRowsAffected() == 1;
}

bool TNoteRecords::SaveNoteText(const QString &uniqueId, const QByteArray &text)
{
    QSqlQuery q = prepared(m_data.database(), QStringLiteral("UPDATE Notes SET RVFData = ? WHERE UniqueID = ?"));
    q.addBindValue(text);
    q.addBindValue(uniqueId);
    return q.exec() && q.numRowsAffected() == 1;
}

bool TNoteRecords::WriteNoteOnClose(const QString &uniqueId, const TNoteCloseState &s)
{
    QString sql = QStringLiteral(
        "UPDATE Notes SET WHandle = 0, Minimized = ?, SkinID = ?, WP_B = ?, WP_L = ?, WP_T = ?, WP_R = ?,"
        " Sleeping = 0, StayOnTop = ?, DontHide = 0, ReLoadTags = 0, WPM_H = ?, WPM_W = ?");
    if (s.text)
        sql += QStringLiteral(", RVFData = ?");
    sql += QStringLiteral(" WHERE UniqueID = ?");
    QSqlQuery q = prepared(m_data.database(), sql);
    q.addBindValue(s.minimized ? 1 : 0);
    q.addBindValue(s.groupId);
    q.addBindValue(s.rect.top() + s.rect.height());
    q.addBindValue(s.rect.left());
    q.addBindValue(s.rect.top());
    q.addBindValue(s.rect.left() + s.rect.width());
    q.addBindValue(s.stayOnTop ? 1 : 0);
    q.addBindValue(s.minimized && s.fullHeight > 0 ? s.fullHeight : 0);
    q.addBindValue(s.minimized && s.fullWidth > 0 ? s.fullWidth : 0);
    if (s.text)
        q.addBindValue(*s.text);
    q.addBindValue(uniqueId);
    return q.exec() && q.numRowsAffected() == 1;
}

bool TNoteRecords::SetDontHide(const QString &uniqueId, bool dontHide)
{
    QSqlQuery q = prepared(m_data.database(), QStringLiteral("UPDATE Notes SET DontHide = ? WHERE UniqueID = ?"));
    q.addBindValue(dontHide ? 1 : 0);
    q.addBindValue(uniqueId);
    return q.exec();
}

bool TNoteRecords::SetNoteGroup(const QString &uniqueId, int groupId)
{
    QSqlQuery q = prepared(m_data.database(), QStringLiteral("UPDATE Notes SET SkinID = ? WHERE UniqueID = ?"));
    q.addBindValue(groupId);
    q.addBindValue(uniqueId);
    return q.exec();
}
