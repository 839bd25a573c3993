#include "uTasksStore.h"

#include "uStoreQuery.h"

TTasksStore::TTasksStore(const TStoreConnection &connection) : m_connection(connection) { }

bool TTasksStore::deleteExecuted()
{
    TStoreStatus status;
    const bool ok =
            runStatement(
                    m_connection.database(),
                    QStringLiteral("DELETE FROM Tasks WHERE Executed IS NULL OR Executed <> 0"), {},
                    status)
                    .has_value();
    m_lastError = status.kind;
    return ok;
}

bool TTasksStore::hasAny() const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(
            m_connection.database(), QStringLiteral("SELECT 1 FROM Tasks LIMIT 1"), {}, status);
    m_lastError = status.kind;
    return q && q->next();
}
