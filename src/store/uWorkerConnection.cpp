/*
 * Opens a separately named SQLite connection for a worker and removes it again on destruction.
 * Construction does not throw when opening fails: the reason is kept as text, and isOpen() has to
 * be asked before use.
 */
#include "store/uWorkerConnection.h"

#include "store/uDatabase.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>

namespace {
// Atomic because workers may be created on several threads at once.
QAtomicInt g_workerConnections;
} // namespace

// fetchAndAddRelaxed returns the old value, so the first connection gets number 1. A name must be
// unique, since addDatabase replaces a connection that has the same name.
TWorkerConnection::TWorkerConnection(const QString &databaseFile)
    : m_name(QStringLiteral("DudodiRedurWorker%1")
                     .arg(g_workerConnections.fetchAndAddRelaxed(1) + 1))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    Database::PrepareConnection(db, databaseFile.trimmed());
    if (db.open()) {
        Database::HardenConnection(db);
        Database::ApplyPragmas(db);
    } else
        m_error = db.lastError().text();
}

TWorkerConnection::~TWorkerConnection()
{
    {
        // The inner block ends the life of this handle before removeDatabase runs; Qt warns that a
        // connection is still in use while a handle to it exists.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool TWorkerConnection::isOpen() const
{
    return QSqlDatabase::database(m_name, false).isOpen();
}
