#pragma once

#include "store/uStoreConnection.h"
#include "store/uStoreResult.h"

#include <QString>

// One transaction on a connection, undone unless committed. Transactions
// nest: the outermost one is BEGIN IMMEDIATE ... COMMIT, one inside it a
// SAVEPOINT that commit() releases into the outer one, so a store method
// that needs all-or-nothing can open its own transaction whether or not its
// caller has one. The destructor rolls back what was not committed.
class TTransaction
{
public:
    explicit TTransaction(const TStoreConnection &connection);
    ~TTransaction();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

    // False when the transaction could not be opened; commit() then fails
    // with the reason opened() gives.
    bool isActive() const { return m_active; }
    const TStoreResult<void> &opened() const { return m_opened; }
    bool isNested() const { return m_depth > 0; }
    // Makes the changes permanent (or part of the outer transaction). On
    // failure the changes are rolled back.
    TStoreResult<void> commit();
    void rollback();

private:
    TStoreResult<void> exec(const QString &sql);

    TStoreConnection m_connection;
    int m_depth = 0;
    bool m_active = false;
    TStoreResult<void> m_opened;
};
