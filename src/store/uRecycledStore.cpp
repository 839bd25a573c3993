#include "uRecycledStore.h"

#include "uStoreQuery.h"

TRecycledStore::TRecycledStore(const TStoreConnection &connection) : m_connection(connection) { }

bool TRecycledStore::addCopy(const QString &uniqueId, int groupId, const QRect &rect,
                             const QByteArray &text, const QDateTime &deleted)
{
    TStoreStatus status;
    const bool ok =
            runStatement(m_connection.database(),
                         QStringLiteral("INSERT INTO Recycled (UniqueID, RVFData, Created, "
                                        "Deleted, SkinID, WP_T, WP_B, WP_R, WP_L)"
                                        " VALUES (?, ?, (SELECT Created FROM Notes WHERE UniqueID "
                                        "= ?), ?, ?, ?, ?, ?, ?)"),
                         { uniqueId, text, uniqueId, deleted, groupId, rect.top(),
                           rect.top() + rect.height(), rect.left() + rect.width(), rect.left() },
                         status)
                    .has_value();
    m_lastError = status.kind;
    return ok;
}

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

int TRecycledStore::count() const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(
            m_connection.database(), QStringLiteral("SELECT count(*) FROM Recycled"), {}, status);
    m_lastError = status.kind;
    return q && q->next() ? q->value(0).toInt() : 0;
}
