#pragma once

#include "store/uStoreConnection.h"
#include "store/uStoreResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

// A recycled note as the recycle bin lists it.
struct TRecycledEntry
{
    qint64 ID = 0; // larger is newer
    int SkinID = 0;
    QDateTime Deleted;
};

// A recycled note whole, as a restore or the preview reads it.
struct TRecycledRow
{
    qint64 ID = 0;
    QString UniqueID;
    int SkinID = 0;
    QDateTime Created;
    QDateTime Deleted;
    int WP_T = 0, WP_B = 0, WP_R = 0, WP_L = 0;
    QByteArray RVFData;
    bool StayOnTop = false; // pinned when it was deleted
};

// Every statement about the Recycled table (the recycle bin), on one
// connection.
class TRecycledStore
{
public:
    explicit TRecycledStore(const TStoreConnection &connection);

    // Adds a deleted note: its text as the window held it, its group and
    // rectangle, the creation time of its Notes row, the deletion time and
    // whether it was pinned (kept in Logical1, a column otherwise unused).
    TStoreResult<void> addCopy(const QString &uniqueId, int groupId, const QRect &rect,
                               const QByteArray &text, const QDateTime &deleted,
                               bool stayOnTop = false);
    // Keeps only the newest `keep` rows (by ID).
    TStoreResult<void> trim(int keep);
    TStoreResult<int> count() const;

    // Newest first, without the texts; empty when the table cannot be read
    // (the bin then shows nothing to act on).
    QList<TRecycledEntry> entries() const;
    // Nothing inside when there is no such row.
    TStoreResult<std::optional<TRecycledRow>> readRow(qint64 id) const;
    // Succeeds when the statement ran (also when the row was gone already).
    TStoreResult<void> deleteRow(qint64 id);
    TStoreResult<void> deleteAll();

private:
    TStoreConnection m_connection;
};
