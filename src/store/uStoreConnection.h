#pragma once

#include <QString>

class QSqlDatabase;

// Names the database connection a store works on, without the code that
// passes it around having to see QtSql. A connection belongs to the thread
// that opened it: the user-interface thread has the one of TData, a worker
// thread the one of its TWorkerConnection.
class TStoreConnection
{
public:
    TStoreConnection(const QSqlDatabase &db); // NOLINT: a connection is a store connection
    explicit TStoreConnection(const QString &connectionName);

    QString name() const { return m_name; }
    // The connection itself; only code inside the store library uses it.
    QSqlDatabase database() const;

private:
    QString m_name;
};
