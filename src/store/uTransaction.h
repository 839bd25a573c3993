#pragma once

#include "store/uStoreConnection.h"
#include "store/uStoreError.h"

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

    // False when the transaction could not be opened; commit() then fails.
    bool isActive() const { return m_active; }
    bool isNested() const { return m_depth > 0; }
    // Makes the changes permanent (or part of the outer transaction). On
    // failure the changes are rolled back and false is returned.
    bool commit();
    void rollback();

    // Why opening or committing failed (None when it did not).
    TStoreError error() const { return m_error; }
    QString errorText() const { return m_errorText; }

private:
    bool exec(const QString &sql);

    TStoreConnection m_connection;
    int m_depth = 0;
    bool m_active = false;
    TStoreError m_error = TStoreError::None;
    QString m_errorText;
};
