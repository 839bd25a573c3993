#pragma once

#include "store/uStoreConnection.h"

#include <QString>

// A database connection of its own for a worker thread, to the same file and
// with the same settings as the user-interface thread's (write-ahead log,
// synchronous=FULL, busy timeout). Create it on the thread that uses it and
// let it go out of scope there: the connection is removed on destruction.
class TWorkerConnection
{
public:
    explicit TWorkerConnection(const QString &databaseFile);
    ~TWorkerConnection();
    TWorkerConnection(const TWorkerConnection &) = delete;
    TWorkerConnection &operator=(const TWorkerConnection &) = delete;

    bool isOpen() const;
    QString errorText() const { return m_error; }
    TStoreConnection connection() const { return TStoreConnection(m_name); }

private:
    QString m_name;
    QString m_error;
};
