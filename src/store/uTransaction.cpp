#include "store/uTransaction.h"

#include "store/uStoreQuery.h"

#include <QHash>

namespace {
// Open transactions per connection. A connection is used by one thread only,
// so each thread keeps its own count.
thread_local QHash<QString, int> t_depths;
} // namespace

TTransaction::TTransaction(const TStoreConnection &connection) : m_connection(connection)
{
    int &depth = t_depths[m_connection.name()];
    m_depth = depth;
    // IMMEDIATE takes the write lock at once: a transaction that read first
    // and then wrote could otherwise fail on another connection's write lock
    // without the busy timeout helping.
    m_opened = exec(m_depth == 0 ? QStringLiteral("BEGIN IMMEDIATE")
                                 : QStringLiteral("SAVEPOINT dd_%1").arg(m_depth));
    m_active = m_opened.ok();
    if (m_active)
        ++depth;
}

TTransaction::~TTransaction()
{
    rollback();
}

TStoreResult<void> TTransaction::exec(const QString &sql)
{
    QSqlDatabase db = m_connection.database();
    if (!db.isOpen())
        return TStoreFailure { TStoreError::Other, QStringLiteral("the database is not open") };
    QSqlQuery q(db);
    if (q.exec(sql))
        return {};
    return TStoreFailure::fromSql(q.lastError());
}

TStoreResult<void> TTransaction::commit()
{
    if (!m_active)
        return m_opened.ok()
                ? TStoreFailure { TStoreError::Other, QStringLiteral("the transaction has ended") }
                : m_opened.failure();
    TStoreResult<void> committed = exec(
            m_depth == 0 ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE dd_%1").arg(m_depth));
    if (!committed) {
        // The reason is that of the failed commit, not that of the rollback.
        rollback();
        return committed;
    }
    m_active = false;
    --t_depths[m_connection.name()];
    return {};
}

void TTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    --t_depths[m_connection.name()];
    QSqlDatabase db = m_connection.database();
    if (!db.isOpen())
        return;
    QSqlQuery q(db);
    // SQLite may already have rolled back after a full disk or an I/O error;
    // then these report "no transaction is active", which changes nothing.
    if (m_depth == 0) {
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        q.exec(QStringLiteral("ROLLBACK TO dd_%1").arg(m_depth));
        q.exec(QStringLiteral("RELEASE dd_%1").arg(m_depth));
    }
}
