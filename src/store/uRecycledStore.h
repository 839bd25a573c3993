#pragma once

#include "uStoreConnection.h"
#include "uStoreError.h"

#include <QByteArray>
#include <QDateTime>
#include <QRect>
#include <QString>

// Every statement about the Recycled table (the recycle bin), on one
// connection.
class TRecycledStore
{
public:
    explicit TRecycledStore(const TStoreConnection &connection);

    TStoreError lastError() const { return m_lastError; }

    // Adds a deleted note: its text as the window held it, its group and
    // rectangle, the creation time of its Notes row and the deletion time.
    bool addCopy(const QString &uniqueId, int groupId, const QRect &rect, const QByteArray &text,
                 const QDateTime &deleted);
    // Keeps only the newest `keep` rows (by ID).
    bool trim(int keep);
    int count() const;

private:
    TStoreConnection m_connection;
    mutable TStoreError m_lastError = TStoreError::None;
};
