/*
 * Stores and reads back the sync's state per server. ensureTables() has to succeed before the
 * other calls, since they name the tables and the MdHash column that it creates or adds. Reads
 * fill a hash from a runStatement() query, while writes go through exec(), which reduces the
 * outcome to success or failure. The row statements all carry m_serverKey, so stores for different
 * servers can share the tables. Note rows are written and removed one at a time, but the folder
 * ETags are replaced as a set inside a TTransaction.
 */
#include "store/uSyncStateStore.h"

#include "store/uStoreQuery.h"
#include "store/uTransaction.h"

TSyncStateStore::TSyncStateStore(const TStoreConnection &connection, const QString &serverKey)
    : m_connection(connection), m_serverKey(serverKey)
{
}

TStoreResult<void> TSyncStateStore::exec(const QString &sql, const QVariantList &values)
{
    // of() drops the finished query and keeps just the success or the failure with its
    // duplicate-key flag.
    return TStoreResult<void>::of(runStatement(m_connection.database(), sql, values));
}

TStoreResult<void> TSyncStateStore::ensureTables()
{
    TStoreResult<void> made =
            exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SyncState (ServerKey TEXT NOT NULL,"
                                " UniqueID VARCHAR(16) NOT NULL COLLATE NOCASE, MdPath TEXT,"
                                " MdEtag TEXT, SidecarEtag TEXT, ContentHash TEXT, OldMdPath TEXT, "
                                "OldMdEtag TEXT, MdHash TEXT,"
                                " PRIMARY KEY (ServerKey, UniqueID))"),
                 {});
    if (!made)
        return made;
    // CREATE TABLE IF NOT EXISTS leaves an older table as it is, so the missing column has to be
    // added separately. A table created just above already has MdHash, and the upgrade then
    // returns without a change.
    if (TStoreResult<void> upgraded = upgradeStateTable(); !upgraded)
        return upgraded;
    return exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SyncFolders (ServerKey TEXT NOT "
                               "NULL, Path TEXT NOT NULL, Etag TEXT,"
                               " PRIMARY KEY (ServerKey, Path))"),
                {});
}

TStoreResult<void> TSyncStateStore::upgradeStateTable()
{
    // The first version kept no hash of the Markdown; its rows read back
    // with an empty one, and the next upload of each note fills it in.
    TStoreResult<QSqlQuery> columns = runStatement(
            m_connection.database(), QStringLiteral("PRAGMA table_info(SyncState)"), {});
    if (!columns)
        return columns.failure();
    while (columns->next()) {
        // Column 1 of table_info is the column's name. SQLite ignores case in column names, so the
        // comparison does too; adding a column that exists would fail, and this check is what lets
        // ensureTables() run repeatedly.
        if (columns->value(1).toString().compare(QLatin1String("MdHash"), Qt::CaseInsensitive) == 0)
            return {};
    }
    // next() returns false at the end and on an error alike. Without this test a listing that
    // broke off would pass for a table without MdHash.
    if (columns->lastError().isValid())
        return TStoreFailure::fromSql(columns->lastError());
    return exec(QStringLiteral("ALTER TABLE SyncState ADD COLUMN MdHash TEXT"), {});
}

TStoreResult<QHash<QString, TSyncStateRow>> TSyncStateStore::rows() const
{
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT UniqueID, MdPath, MdEtag, SidecarEtag, "
                                        "ContentHash, OldMdPath, OldMdEtag, MdHash FROM "
                                        "SyncState WHERE ServerKey = ?"),
                         { m_serverKey });
    if (!q)
        return q.failure();
    QHash<QString, TSyncStateRow> rows;
    while (q->next()) {
        TSyncStateRow r { q->value(0).toString(), q->value(1).toString(), q->value(2).toString(),
                          q->value(3).toString(), q->value(4).toString(), q->value(5).toString(),
                          q->value(6).toString(), q->value(7).toString() };
        // The table compares UniqueID without case, but QHash compares exactly, so a lookup needs
        // the id as it is spelled in the table.
        rows.insert(r.uniqueId, r);
    }
    if (q->lastError().isValid())
        return TStoreFailure::fromSql(q->lastError());
    return rows;
}

TStoreResult<void> TSyncStateStore::write(const TSyncStateRow &r)
{
    // REPLACE removes the row with the same server and id and inserts this one whole: nothing is
    // merged, so an empty field in r overwrites a stored value.
    return exec(QStringLiteral("INSERT OR REPLACE INTO SyncState (ServerKey, UniqueID, MdPath, "
                               "MdEtag, SidecarEtag, ContentHash, OldMdPath, OldMdEtag, MdHash) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                { m_serverKey, r.uniqueId, r.mdPath, r.mdEtag, r.sidecarEtag, r.contentHash,
                  r.oldMdPath, r.oldMdEtag, r.mdHash });
}

TStoreResult<void> TSyncStateStore::remove(const QString &uniqueId)
{
    // Removing an id that has no row still succeeds.
    return exec(QStringLiteral("DELETE FROM SyncState WHERE ServerKey = ? AND UniqueID = ?"),
                { m_serverKey, uniqueId });
}

TStoreResult<QHash<QString, QString>> TSyncStateStore::folderEtags() const
{
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT Path, Etag FROM SyncFolders WHERE ServerKey = ?"),
                         { m_serverKey });
    if (!q)
        return q.failure();
    QHash<QString, QString> etags;
    while (q->next())
        etags.insert(q->value(0).toString(), q->value(1).toString());
    return etags;
}

TStoreResult<void> TSyncStateStore::writeFolderEtags(const QHash<QString, QString> &etags)
{
    // exec() uses the same connection, so its statements fall inside this transaction. Each early
    // return below leaves it uncommitted, and the destructor then brings the old set back.
    TTransaction transaction(m_connection);
    if (!transaction.isActive())
        return transaction.opened();
    // Clearing first drops folders that are no longer listed and keeps the plain INSERTs off
    // existing keys. With a and b stored and b and c passed in, b and c remain; an empty hash
    // leaves no rows for this server.
    if (TStoreResult<void> cleared = exec(
                QStringLiteral("DELETE FROM SyncFolders WHERE ServerKey = ?"), { m_serverKey });
        !cleared)
        return cleared;
    for (auto it = etags.cbegin(); it != etags.cend(); ++it) {
        if (TStoreResult<void> added = exec(QStringLiteral("INSERT INTO SyncFolders (ServerKey, "
                                                           "Path, Etag) VALUES (?, ?, ?)"),
                                            { m_serverKey, it.key(), it.value() });
            !added)
            return added;
    }
    return transaction.commit();
}
