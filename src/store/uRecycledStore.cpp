/*
 * Keeps deleted notes in the Recycled table: addCopy stores one, trim limits how many stay,
 * entries and readRow serve the list and a single note, and the delete methods remove rows for
 * good. Rows are addressed by their own ID and not by UniqueID, and a higher ID is taken as newer.
 * addCopy also reads the Notes table, so it has to run while the note's row is still there.
 */
#include "store/uRecycledStore.h"

#include "store/uStoreQuery.h"

TRecycledStore::TRecycledStore(const TStoreConnection &connection) : m_connection(connection) { }

TStoreResult<void> TRecycledStore::addCopy(const QString &uniqueId, int groupId, const QRect &rect,
                                           const QByteArray &text, const QDateTime &deleted,
                                           bool stayOnTop)
{
    // uniqueId is bound twice, for the new row and for the subselect that fetches Created; with no
    // Notes row the subselect gives NULL. Bottom and right are stored exclusive, as
    // TNotesStore::writeOnClose does.
    return TStoreResult<void>::of(runStatement(
            m_connection.database(),
            QStringLiteral("INSERT INTO Recycled (UniqueID, RVFData, Created, "
                           "Deleted, SkinID, WP_T, WP_B, WP_R, WP_L, Logical1)"
                           " VALUES (?, ?, (SELECT Created FROM Notes WHERE UniqueID "
                           "= ?), ?, ?, ?, ?, ?, ?, ?)"),
            { uniqueId, text, uniqueId, deleted, groupId, rect.top(), rect.top() + rect.height(),
              rect.left() + rect.width(), rect.left(), int(stayOnTop) }));
}

TStoreResult<void> TRecycledStore::trim(int keep)
{
    // With IDs 1 to 5 and keep 3, the subselect gives 5, 4 and 3, so 1 and 2 are deleted. A keep
    // of 0 empties the table, while a negative LIMIT means no limit in SQLite and deletes nothing.
    return TStoreResult<void>::of(
            runStatement(m_connection.database(),
                         QStringLiteral("DELETE FROM Recycled WHERE ID NOT IN (SELECT ID "
                                        "FROM Recycled ORDER BY ID DESC LIMIT ?)"),
                         { keep }));
}

// Unlike TNotesStore::count, a failed statement is reported and does not look like an empty bin.
TStoreResult<int> TRecycledStore::count() const
{
    TStoreResult<QSqlQuery> q = runStatement(m_connection.database(),
                                             QStringLiteral("SELECT count(*) FROM Recycled"), {});
    if (!q)
        return q.failure();
    return q->next() ? q->value(0).toInt() : 0;
}

QList<TRecycledEntry> TRecycledStore::entries() const
{
    TStoreResult<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("SELECT ID, SkinID, Deleted FROM Recycled ORDER BY ID DESC"), {});
    QList<TRecycledEntry> list;
    // The fields are filled by position, so the SELECT order has to match TRecycledEntry.
    while (q && q->next())
        list << TRecycledEntry { q->value(0).toLongLong(), q->value(1).toInt(),
                                 q->value(2).toDateTime() };
    return list;
}

TStoreResult<std::optional<TRecycledRow>> TRecycledStore::readRow(qint64 id) const
{
    // COALESCE makes a row without a Logical1 value read as not pinned. The values below are taken
    // by index, so a new column belongs at the end of the list.
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT ID, UniqueID, SkinID, Created, Deleted, WP_T, "
                                        "WP_B, WP_R, WP_L, RVFData, COALESCE(Logical1, 0) FROM "
                                        "Recycled WHERE ID = ?"),
                         { id });
    if (!q)
        return q.failure();
    if (!q->next())
        return std::optional<TRecycledRow>();
    TRecycledRow r;
    r.ID = q->value(0).toLongLong();
    r.UniqueID = q->value(1).toString();
    r.SkinID = q->value(2).toInt();
    r.Created = q->value(3).toDateTime();
    r.Deleted = q->value(4).toDateTime();
    r.WP_T = q->value(5).toInt();
    r.WP_B = q->value(6).toInt();
    r.WP_R = q->value(7).toInt();
    r.WP_L = q->value(8).toInt();
    r.RVFData = q->value(9).toByteArray();
    r.StayOnTop = q->value(10).toInt() != 0;
    return std::optional<TRecycledRow>(std::move(r));
}

TStoreResult<void> TRecycledStore::deleteRow(qint64 id)
{
    return TStoreResult<void>::of(runStatement(
            m_connection.database(), QStringLiteral("DELETE FROM Recycled WHERE ID = ?"), { id }));
}

TStoreResult<void> TRecycledStore::deleteAll()
{
    return TStoreResult<void>::of(
            runStatement(m_connection.database(), QStringLiteral("DELETE FROM Recycled"), {}));
}
