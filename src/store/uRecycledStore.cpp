/*
 * Keeps deleted notes in the Recycled table: addCopy() puts one in, trim() limits how many stay,
 * entries() lists them and readRow() fetches one whole. Each method stores its statement's outcome
 * in m_lastError, which the next call overwrites, so lastError() has to be read straight after the
 * call. IDs serve as the age of an entry, the largest being the newest.
 */
#include "store/uRecycledStore.h"

#include "store/uStoreQuery.h"

TRecycledStore::TRecycledStore(const TStoreConnection &connection) : m_connection(connection) { }

// Must run while the note's Notes row still exists, because the creation time is copied from there
// by the inner SELECT. Without that row the SELECT yields NULL.
bool TRecycledStore::addCopy(const QString &uniqueId, int groupId, const QRect &rect,
                             const QByteArray &text, const QDateTime &deleted, bool stayOnTop)
{
    TStoreStatus status;
    // uniqueId is bound twice, the second time for the inner SELECT. Bottom and right are stored
    // exclusive, as in TNotesStore::writeOnClose(): left 50 and width 300 give 350.
    const bool ok =
            runStatement(m_connection.database(),
                         QStringLiteral("INSERT INTO Recycled (UniqueID, RVFData, Created, "
                                        "Deleted, SkinID, WP_T, WP_B, WP_R, WP_L, Logical1)"
                                        " VALUES (?, ?, (SELECT Created FROM Notes WHERE UniqueID "
                                        "= ?), ?, ?, ?, ?, ?, ?, ?)"),
                         { uniqueId, text, uniqueId, deleted, groupId, rect.top(),
                           rect.top() + rect.height(), rect.left() + rect.width(), rect.left(),
                           int(stayOnTop) },
                         status)
                    .has_value();
    m_lastError = status.kind;
    return ok;
}

// With IDs 1 to 5 and keep 3, the inner SELECT returns 5, 4 and 3, and rows 1 and 2 go. keep 0
// empties the table; a negative keep deletes nothing, since SQLite takes a negative LIMIT as no
// limit.
bool TRecycledStore::trim(int keep)
{
    TStoreStatus status;
    const bool ok = runStatement(m_connection.database(),
                                 QStringLiteral("DELETE FROM Recycled WHERE ID NOT IN (SELECT ID "
                                                "FROM Recycled ORDER BY ID DESC LIMIT ?)"),
                                 { keep }, status)
                            .has_value();
    m_lastError = status.kind;
    return ok;
}

// Gives 0 for an empty bin and for a failed query; lastError() tells them apart.
int TRecycledStore::count() const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(
            m_connection.database(), QStringLiteral("SELECT count(*) FROM Recycled"), {}, status);
    m_lastError = status.kind;
    return q && q->next() ? q->value(0).toInt() : 0;
}

// An empty list can also mean that the query failed, which lastError() shows.
QList<TRecycledEntry> TRecycledStore::entries() const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("SELECT ID, SkinID, Deleted FROM Recycled ORDER BY ID DESC"), {},
            status);
    m_lastError = status.kind;
    QList<TRecycledEntry> list;
    while (q && q->next())
        list << TRecycledEntry { q->value(0).toLongLong(), q->value(1).toInt(),
                                 q->value(2).toDateTime() };
    return list;
}

// The fields are read by column number, so the SELECT list and the assignments must stay in step.
// The result is nullopt when the entry is gone or the query failed.
std::optional<TRecycledRow> TRecycledStore::readRow(qint64 id) const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT ID, UniqueID, SkinID, Created, Deleted, WP_T, "
                                        "WP_B, WP_R, WP_L, RVFData, COALESCE(Logical1, 0) FROM "
                                        "Recycled WHERE ID = ?"),
                         { id }, status);
    m_lastError = status.kind;
    if (!q || !q->next())
        return std::nullopt;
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
    // Logical1 can be NULL; the COALESCE in the query makes such an entry count as not pinned.
    r.StayOnTop = q->value(10).toInt() != 0;
    return r;
}

// No row count is checked here, unlike in TNotesStore::deleteRow().
bool TRecycledStore::deleteRow(qint64 id)
{
    TStoreStatus status;
    const bool ok =
            runStatement(m_connection.database(),
                         QStringLiteral("DELETE FROM Recycled WHERE ID = ?"), { id }, status)
                    .has_value();
    m_lastError = status.kind;
    return ok;
}

// Emptying a bin that is already empty succeeds too.
bool TRecycledStore::deleteAll()
{
    TStoreStatus status;
    const bool ok = runStatement(m_connection.database(), QStringLiteral("DELETE FROM Recycled"),
                                 {}, status)
                            .has_value();
    m_lastError = status.kind;
    return ok;
}
