/*
 * Looks a connection up by its stored name on each use, and runs one prepared statement with its
 * values bound by position, turning a failed prepare or exec into a TStoreFailure.
 */
#include "store/uStoreConnection.h"

#include "store/uStoreQuery.h"

TStoreConnection::TStoreConnection(const QSqlDatabase &db) : m_name(db.connectionName()) { }

TStoreConnection::TStoreConnection(const QString &connectionName) : m_name(connectionName) { }

QSqlDatabase TStoreConnection::database() const
{
    // The false keeps this lookup from opening a connection that is closed.
    return QSqlDatabase::database(m_name, false);
}

TStoreResult<QSqlQuery> runStatement(const QSqlDatabase &db, const QString &sql,
                                     const QVariantList &values)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return TStoreFailure::fromSql(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return TStoreFailure::fromSql(q.lastError());
    return q;
}
