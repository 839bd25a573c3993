/*
 * Resolves a connection by its name at the time of use and runs prepared statements on it,
 * reporting the outcome in a TStoreStatus.
 */
#include "store/uStoreConnection.h"

#include "store/uStoreQuery.h"

TStoreConnection::TStoreConnection(const QSqlDatabase &db) : m_name(db.connectionName()) { }

TStoreConnection::TStoreConnection(const QString &connectionName) : m_name(connectionName) { }

QSqlDatabase TStoreConnection::database() const
{
    // The false keeps the lookup from opening a closed connection as a side effect.
    return QSqlDatabase::database(m_name, false);
}

std::optional<QSqlQuery> runStatement(const QSqlDatabase &db, const QString &sql,
                                      const QVariantList &values, TStoreStatus &status)
{
    QSqlQuery q(db);
    // Rows are not cached, so callers can only step onwards with next().
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        status.set(q.lastError());
        return std::nullopt;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        status.set(q.lastError());
        return std::nullopt;
    }
    // A status used for an earlier statement must not keep its old error.
    status.clear();
    return q;
}
