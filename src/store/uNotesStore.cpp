/*
 * Runs the SQL for the Notes table: inserting, reading, updating and deleting note rows on the one
 * connection given to the constructor. Most changes go through write(), which binds the values
 * and, when asked, turns an affected-row count other than one into a failure; insertNewRow and
 * insertRestoredRow run a query of their own. Reads of whole rows share the WindowColumns list and
 * rowFrom(), which must stay in step. No transaction is opened here, so a caller whose writes must
 * stand or fall together arranges that itself.
 */
#include "store/uNotesStore.h"

#include "store/uStoreQuery.h"

TNotesStore::TNotesStore(const TStoreConnection &connection) : m_connection(connection) { }

// oneRow is for statements aimed at a single note. An UPDATE or DELETE whose WHERE matches nothing
// counts as a success in SQL, and with oneRow it becomes a failure instead. SQLite counts matched
// rows, so writing a value the row already holds still counts as one.
TStoreResult<void> TNotesStore::write(const QString &sql, const QVariantList &values, bool oneRow)
{
    TStoreResult<QSqlQuery> q = runStatement(m_connection.database(), sql, values);
    if (!q)
        return q.failure();
    // An UPDATE of a row that is gone wrote nothing: the note is not saved.
    if (oneRow && q->numRowsAffected() != 1)
        return TStoreFailure { TStoreError::Other, QStringLiteral("the note's row is missing") };
    return {};
}

TStoreResult<void> TNotesStore::insertNewRow(const QString &uniqueId, const QDateTime &created,
                                             int groupId, quintptr windowHandle)
{
    QSqlQuery q(m_connection.database());
    // The four placeholders are UniqueID, Created, SkinID and WHandle, bound below in that order.
    // The other columns get literals so that none starts as NULL: empty blobs for the texts, '0'
    // for unlocked, zero for flags and position.
    q.prepare(QStringLiteral(
            "INSERT INTO Notes (UniqueID, RVFData, TextData, Created, SkinID, WHandle, LockData, "
            "HasTask, Sleeping,"
            " Minimized, SearchResult, DontHide, StayOnTop, ReLoadTags, WP_T, WP_B, WP_R, WP_L, "
            "WPM_H, WPM_W)"
            " VALUES (?, X'', X'', ?, ?, ?, '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"));
    q.addBindValue(uniqueId);
    q.addBindValue(created);
    q.addBindValue(groupId);
    // The column holds a signed 64-bit integer, so the handle is cast on the way in; rowFrom() and
    // passRows() cast it back and get the same bits.
    q.addBindValue(qint64(windowHandle));
    if (q.exec())
        return {};
    return TStoreFailure::fromSql(q.lastError());
}

TStoreResult<void> TNotesStore::insertRestoredRow(const QString &uniqueId, const QByteArray &text,
                                                  int groupId, const QDateTime &created, int top,
                                                  int bottom, int right, int left, bool stayOnTop)
{
    QSqlQuery q(m_connection.database());
    q.prepare(QStringLiteral(
            "INSERT INTO Notes (UniqueID, RVFData, TextData, Created, SkinID, WHandle, LockData, "
            "HasTask, Sleeping, Minimized, SearchResult, DontHide, StayOnTop, ReLoadTags, WP_T, "
            "WP_B, WP_R, WP_L, WPM_H, WPM_W)"
            " VALUES (?, ?, X'', ?, ?, 0, '0', 0, 0, 0, 0, 0, ?, 0, ?, ?, ?, ?, 0, 0)"));
    // Values are matched by position, so this list follows the VALUES clause and not the parameter
    // list: stayOnTop comes before the edges, and these run top, bottom, right, left. A null
    // QByteArray would be bound as SQL NULL; QByteArray("") is empty but not null and stores an
    // empty blob, as insertNewRow does.
    for (const QVariant &v :
         QVariantList { uniqueId, text.isNull() ? QByteArray("") : text, created, groupId,
                        int(stayOnTop), top, bottom, right, left })
        q.addBindValue(v);
    if (q.exec())
        return {};
    return TStoreFailure::fromSql(q.lastError());
}

bool TNotesStore::exists(const QString &uniqueId) const
{
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT 1 FROM Notes WHERE UniqueID = ?"), { uniqueId });
    // next() is true only when the lookup gave a row. Testing q first keeps the result of a failed
    // statement from being dereferenced.
    return q && q->next();
}

int TNotesStore::count() const
{
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(), QStringLiteral("SELECT count(*) FROM Notes"), {});
    return q && q->next() ? q->value(0).toInt() : 0;
}

QList<TNotePassRow> TNotesStore::passRows() const
{
    QList<TNotePassRow> list;
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT UniqueID, WHandle, SkinID, DontHide FROM Notes"
                                        " ORDER BY UniqueID DESC"),
                         {});
    while (q && q->next()) {
        // The fields are filled by position, so the SELECT list has to keep the field order of
        // TNotePassRow.
        list << TNotePassRow { q->value(0).toString(), quintptr(q->value(1).toLongLong()),
                               q->value(2).toInt(), q->value(3).toBool() };
    }
    return list;
}

QList<TNotePosition> TNotesStore::positions() const
{
    QList<TNotePosition> list;
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT UniqueID, WP_L, WP_T, WP_R, WP_B FROM Notes"
                                        " ORDER BY rowid"),
                         {});
    while (q && q->next()) {
        // The columns are selected as left, top, right, bottom to fit TNotePosition, while the
        // inserts use top, bottom, right, left. All four are ints, so a mix-up would compile and
        // only show as misplaced windows.
        list << TNotePosition { q->value(0).toString(), q->value(1).toInt(), q->value(2).toInt(),
                                q->value(3).toInt(), q->value(4).toInt() };
    }
    return list;
}

TStoreResult<void> TNotesStore::setPosition(const TNotePosition &p)
{
    // The edges go in without arithmetic, so a position read by positions() can be written back
    // unchanged. writeOnClose, by contrast, works out right and bottom from a rectangle.
    return write(QStringLiteral("UPDATE Notes SET WP_L = ?, WP_T = ?, WP_R = ?, WP_B = ?"
                                " WHERE UniqueID = ?"),
                 { p.left, p.top, p.right, p.bottom, p.uniqueId }, true);
}

namespace {
// The columns a note window opens with, in the order rowFrom() reads them.
const QLatin1String WindowColumns(
        "n.UniqueID, n.RVFData, n.SkinID, n.WHandle, n.LockData, n.HasTask, n.Minimized,"
        " n.DontHide, n.StayOnTop, n.WP_L, n.WP_T, n.WP_R, n.WP_B, n.WPM_H, n.WPM_W");
// Doubles as the index of n.Created, which readRow and allRows select after these columns: 15
// columns take indexes 0 to 14, so Created is at 15. A column added to the list must raise this
// number too.
constexpr int WindowColumnCount = 15;

// Reads the record the query stands on, so next() must have returned true before. NULL numbers and
// flags come out as 0 or false. Created is left unset here, because showRows does not select it.
TNoteRow rowFrom(const QSqlQuery &q)
{
    TNoteRow r;
    r.UniqueID = q.value(0).toString().left(16);
    r.RVFData = q.value(1).toByteArray();
    r.SkinID = q.value(2).toInt();
    r.WHandle = quintptr(q.value(3).toLongLong());
    // A NULL counts as unlocked and reads as "0", the value resetRunFlags also stores in its
    // place.
    r.LockData = q.value(4).isNull() ? QStringLiteral("0") : q.value(4).toString().left(32);
    r.HasTask = q.value(5).toBool();
    r.Minimized = q.value(6).toBool();
    r.DontHide = q.value(7).toBool();
    r.StayOnTop = q.value(8).toBool();
    r.WP_L = q.value(9).toInt();
    r.WP_T = q.value(10).toInt();
    r.WP_R = q.value(11).toInt();
    r.WP_B = q.value(12).toInt();
    r.WPM_H = q.value(13).toInt();
    r.WPM_W = q.value(14).toInt();
    return r;
}
} // namespace

// There are three outcomes to tell apart: a failure, a success holding an empty optional (no such
// note), and a success holding the row. Test the result first, then the optional inside it.
TStoreResult<std::optional<TNoteRow>> TNotesStore::readRow(const QString &uniqueId) const
{
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT ") + WindowColumns
                                 + QStringLiteral(", n.Created FROM Notes n WHERE n.UniqueID = ?"),
                         { uniqueId });
    if (!q)
        return q.failure();
    if (!q->next()) {
        // No row, or the read broke off.
        if (q->lastError().isValid())
            return TStoreFailure::fromSql(q->lastError());
        return std::optional<TNoteRow>();
    }
    TNoteRow r = rowFrom(*q);
    r.Created = q->value(WindowColumnCount).toDateTime();
    return std::optional<TNoteRow>(std::move(r));
}

TStoreResult<QList<TNoteRow>> TNotesStore::showRows(const TNoteShowFilter &filter) const
{
    QString sql = QStringLiteral("SELECT ") + WindowColumns + QStringLiteral(" FROM Notes n");
    QVariantList values;
    switch (filter.kind) {
    case TNoteShowFilter::Kind::All:
        break;
    // The LEFT JOIN keeps notes without a matching Groups row; their g.ShowOnStartup is NULL,
    // which COALESCE turns into 1. A group whose own ShowOnStartup is NULL passes the same way, so
    // only a stored 0 keeps notes out.
    case TNoteShowFilter::Kind::OnStartup:
        // A note whose group is gone opens at start-up too.
        sql += QStringLiteral(" LEFT JOIN Groups g ON g.ID = n.SkinID"
                              " WHERE COALESCE(g.ShowOnStartup, 1) <> 0");
        break;
    case TNoteShowFilter::Kind::Group:
        // A NULL SkinID counts as group 0. A plain comparison with NULL is never true, so without
        // COALESCE such notes would show up in no group.
        sql += QStringLiteral(" WHERE COALESCE(n.SkinID, 0) = ?");
        values << filter.group;
        break;
    }
    sql += QStringLiteral(" ORDER BY n.UniqueID DESC");
    TStoreResult<QSqlQuery> q = runStatement(m_connection.database(), sql, values);
    if (!q)
        return q.failure();
    QList<TNoteRow> rows;
    while (q->next())
        rows << rowFrom(*q);
    return rows;
}

TStoreResult<void> TNotesStore::insertSyncedRow(const TNoteRow &r)
{
    // DontHide and WHandle are literal zeros, so those two fields of r are ignored. oneRow is not
    // needed: an INSERT of one row either adds it or fails as a statement.
    return write(QStringLiteral("INSERT INTO Notes (UniqueID, RVFData, TextData, Created, SkinID, "
                                "WHandle, LockData, HasTask, Sleeping, Minimized, SearchResult, "
                                "DontHide, StayOnTop, ReLoadTags, WP_T, WP_B, WP_R, WP_L, WPM_H, "
                                "WPM_W) VALUES (?, ?, X'', ?, ?, 0, ?, ?, 0, ?, 0, 0, ?, 0, ?, ?, "
                                "?, ?, ?, ?)"),
                 { r.UniqueID, r.RVFData.isNull() ? QByteArray("") : r.RVFData, r.Created, r.SkinID,
                   r.LockData, int(r.HasTask), int(r.Minimized), int(r.StayOnTop), r.WP_T, r.WP_B,
                   r.WP_R, r.WP_L, r.WPM_H, r.WPM_W });
}

TStoreResult<void> TNotesStore::writeSyncedRow(const TNoteRow &r)
{
    // Created, DontHide and Sleeping are not in the SET list and keep what the local row holds.
    // UniqueID is bound last because its placeholder is in the WHERE clause.
    return write(QStringLiteral("UPDATE Notes SET RVFData = ?, SkinID = ?, LockData = ?, HasTask "
                                "= ?, Minimized = ?, StayOnTop = ?, WP_T = ?, WP_B = ?, WP_R = ?, "
                                "WP_L = ?, WPM_H = ?, WPM_W = ? WHERE UniqueID = ?"),
                 { r.RVFData.isNull() ? QByteArray("") : r.RVFData, r.SkinID, r.LockData,
                   int(r.HasTask), int(r.Minimized), int(r.StayOnTop), r.WP_T, r.WP_B, r.WP_R,
                   r.WP_L, r.WPM_H, r.WPM_W, r.UniqueID },
                 true);
}

TStoreResult<QList<TNoteRow>> TNotesStore::allRows() const
{
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT ") + WindowColumns
                                 + QStringLiteral(", n.Created FROM Notes n ORDER BY n.UniqueID"),
                         {});
    if (!q)
        return q.failure();
    QList<TNoteRow> rows;
    while (q->next()) {
        TNoteRow r = rowFrom(*q);
        r.Created = q->value(WindowColumnCount).toDateTime();
        rows << r;
    }
    // next() returns false at the end of the rows and also on an error, and only lastError() tells
    // the two apart. Without this test a partial list would pass for the whole table, and the
    // missing notes would look deleted.
    if (q->lastError().isValid())
        return TStoreFailure::fromSql(q->lastError());
    return rows;
}

// Fetches two small columns rather than the whole row with its text. Call it before deleteRow,
// because afterwards there is nothing left to read the values from.
TStoreResult<std::optional<TNotesStore::Counted>>
TNotesStore::countedOf(const QString &uniqueId) const
{
    TStoreResult<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("SELECT HasTask, SkinID FROM Notes WHERE UniqueID = ?"), { uniqueId });
    if (!q)
        return q.failure();
    if (!q->next())
        return std::optional<Counted>();
    return std::optional<Counted>(Counted { q->value(0).toBool(), q->value(1).toInt() });
}

// Deleting a note that is already gone is a failure here, unlike TRecycledStore::deleteRow. A copy
// for the recycle bin has to be made first, since TRecycledStore::addCopy looks up Created in this
// row.
TStoreResult<void> TNotesStore::deleteRow(const QString &uniqueId)
{
    return write(QStringLiteral("DELETE FROM Notes WHERE UniqueID = ?"), { uniqueId }, true);
}

// A handle of 0 stands for a closed note; writeOnClose and resetRunFlags store the same value.
TStoreResult<void> TNotesStore::setWindowHandle(const QString &uniqueId, quintptr handle)
{
    return write(QStringLiteral("UPDATE Notes SET WHandle = ? WHERE UniqueID = ?"),
                 { qint64(handle), uniqueId }, true);
}

// Leaves the handle, position and minimized state alone, which writeOnClose replaces.
TStoreResult<void> TNotesStore::saveText(const QString &uniqueId, const QByteArray &text,
                                         int groupId, bool stayOnTop)
{
    return write(
            QStringLiteral(
                    "UPDATE Notes SET RVFData = ?, SkinID = ?, StayOnTop = ? WHERE UniqueID = ?"),
            { text, groupId, stayOnTop ? 1 : 0, uniqueId }, true);
}

// For callers that know only the text: group and pinned state stay as stored instead of being
// overwritten with a guess.
TStoreResult<void> TNotesStore::saveText(const QString &uniqueId, const QByteArray &text)
{
    return write(QStringLiteral("UPDATE Notes SET RVFData = ? WHERE UniqueID = ?"),
                 { text, uniqueId }, true);
}

// Only the Notes row is written: s.runTexts is not used here, as its table belongs to
// TNoteRunTextsStore. WPM_H and WPM_W take the full size only while the note is minimized and the
// size is positive; otherwise they become 0, so an old full size does not linger.
TStoreResult<void> TNotesStore::writeOnClose(const QString &uniqueId, const TNoteCloseState &s)
{
    QString sql = QStringLiteral(
            "UPDATE Notes SET WHandle = 0, Minimized = ?, SkinID = ?, WP_B = ?, WP_L = ?, WP_T = "
            "?, WP_R = ?,"
            " Sleeping = 0, StayOnTop = ?, DontHide = 0, ReLoadTags = 0, WPM_H = ?, WPM_W = ?");
    // Order follows the SET list: bottom, left, top, right. The far edges are sums because
    // QRect::bottom() and right() are one less: top 100 with height 200 stores 300, where bottom()
    // would give 299.
    QVariantList values = { s.minimized ? 1 : 0,
                            s.groupId,
                            s.rect.top() + s.rect.height(),
                            s.rect.left(),
                            s.rect.top(),
                            s.rect.left() + s.rect.width(),
                            s.stayOnTop ? 1 : 0,
                            s.minimized && s.fullHeight > 0 ? s.fullHeight : 0,
                            s.minimized && s.fullWidth > 0 ? s.fullWidth : 0 };
    // Without a text the column stays out of the statement and the stored text survives. A text
    // that is present but empty does replace it.
    if (s.text) {
        sql += QStringLiteral(", RVFData = ?");
        values << *s.text;
    }
    // The id's placeholder comes last with or without the text, so uniqueId may only be appended
    // after the optional value.
    sql += QStringLiteral(" WHERE UniqueID = ?");
    values << uniqueId;
    return write(sql, values, true);
}

TStoreResult<void> TNotesStore::setDontHide(const QString &uniqueId, bool dontHide)
{
    return write(QStringLiteral("UPDATE Notes SET DontHide = ? WHERE UniqueID = ?"),
                 { dontHide ? 1 : 0, uniqueId });
}

TStoreResult<void> TNotesStore::setGroup(const QString &uniqueId, int groupId)
{
    return write(QStringLiteral("UPDATE Notes SET SkinID = ? WHERE UniqueID = ?"),
                 { groupId, uniqueId });
}

TStoreResult<void> TNotesStore::setLockData(const QString &uniqueId, const QString &lockData)
{
    // Unlocking has to store "0" itself: countTasksAndLocked counts any other string as locked, an
    // empty one included.
    return write(QStringLiteral("UPDATE Notes SET LockData = ? WHERE UniqueID = ?"),
                 { lockData, uniqueId }, true);
}

TStoreResult<void> TNotesStore::setHasTask(const QString &uniqueId, bool hasTask)
{
    return write(QStringLiteral("UPDATE Notes SET HasTask = ? WHERE UniqueID = ?"),
                 { int(hasTask), uniqueId }, true);
}

// UniqueID = ? never matches NULL, so the other methods cannot reach these rows; rowid, SQLite's
// own row number, is what still identifies them. The ids are gathered into a list first, so
// setUniqueIdOfRow need not change the table while it is being read.
TStoreResult<QList<qint64>> TNotesStore::rowsWithoutId() const
{
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT rowid FROM Notes WHERE UniqueID IS NULL"), {});
    if (!q)
        return q.failure();
    QList<qint64> rows;
    while (q->next())
        rows << q->value(0).toLongLong();
    return rows;
}

TStoreResult<void> TNotesStore::setUniqueIdOfRow(qint64 rowid, const QString &uniqueId)
{
    return write(QStringLiteral("UPDATE Notes SET UniqueID = ? WHERE rowid = ?"),
                 { uniqueId, rowid }, true);
}

// The one bound value drives the CASE: 1 sets HasTask to 0 in every row, 0 keeps it and only
// replaces NULL. There is no WHERE, so oneRow stays off. WHandle is zeroed for all notes, so
// running this while note windows are open would lose their stored handles.
TStoreResult<void> TNotesStore::resetRunFlags(bool clearTasks)
{
    // One statement over the table instead of a round trip per row: repair
    // NULLs, clear what is only valid for one run, keep Minimized and
    // StayOnTop.
    return write(QStringLiteral("UPDATE Notes SET"
                                " HasTask = CASE WHEN ? THEN 0 ELSE COALESCE(HasTask, 0) END,"
                                " Sleeping = COALESCE(Sleeping, 0), Minimized = "
                                "COALESCE(Minimized, 0), SearchResult = 0,"
                                " DontHide = 0, StayOnTop = COALESCE(StayOnTop, 0), ReLoadTags = "
                                "COALESCE(ReLoadTags, 0),"
                                " SkinID = COALESCE(SkinID, 0), WHandle = 0, WP_T = COALESCE(WP_T, "
                                "0), WP_B = COALESCE(WP_B, 0),"
                                " WP_R = COALESCE(WP_R, 0), WP_L = COALESCE(WP_L, 0), WPM_H = "
                                "COALESCE(WPM_H, 0),"
                                " WPM_W = COALESCE(WPM_W, 0), LockData = COALESCE(LockData, '0')"),
                 { clearTasks ? 1 : 0 });
}

TStoreResult<std::pair<int, int>> TNotesStore::countTasksAndLocked() const
{
    // Each comparison gives 1 or 0, so SUM counts the matches: LockData of '0', a digest and '0'
    // adds up to 1. A NULL is skipped by SUM. Over an empty table SUM itself is NULL, which the
    // outer COALESCE turns into 0.
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT COALESCE(SUM(HasTask <> 0), 0), "
                                        "COALESCE(SUM(LockData <> '0'), 0) FROM Notes"),
                         {});
    if (!q)
        return q.failure();
    // An aggregate without GROUP BY gives one row even for an empty table, so no row means the
    // read failed and must not pass for zero notes.
    if (!q->next())
        return TStoreFailure { TStoreError::Other, QStringLiteral("no count was read") };
    return std::make_pair(q->value(0).toInt(), q->value(1).toInt());
}
