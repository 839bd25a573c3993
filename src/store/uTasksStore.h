#pragma once

#include "uStoreConnection.h"
#include "uStoreError.h"

// Every statement about the Tasks table (reminders), on one connection.
class TTasksStore
{
public:
    explicit TTasksStore(const TStoreConnection &connection);

    TStoreError lastError() const { return m_lastError; }

    // Deletes the reminders that have fired (Executed true or unknown).
    bool deleteExecuted();
    // Whether any reminder row exists; nullopt-free: false on an error.
    bool hasAny() const;

private:
    TStoreConnection m_connection;
    mutable TStoreError m_lastError = TStoreError::None;
};
