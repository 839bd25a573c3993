#include "store/uSyncStateStore.h"

#include "store/uStoreQuery.h"
#include "store/uTransaction.h"

TSyncStateStore::TSyncStateStore(const TStoreConnection &connection, const QString &serverKey)
    : m_connection(connection), m_serverKey(serverKey)
{
}

bool TSyncStateStore::exec(const QString &sql, const QVariantList &values)
{
    TStoreStatus status;
    const bool ok = runStatement(m_connection.database(), sql, values, status).has_value();
    m_lastError = status.kind;
    m_lastErrorText = status.text;
    return ok;
}

bool TSyncStateStore::ensureTables()
{
    return exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SyncState (ServerKey TEXT NOT NULL,"
                               " UniqueID VARCHAR(16) NOT NULL COLLATE NOCASE, MdPath TEXT,"
                               " MdEtag TEXT, SidecarEtag TEXT, ContentHash TEXT, OldMdPath TEXT, "
                               "OldMdEtag TEXT,"
                               " PRIMARY KEY (ServerKey, UniqueID))"),
                {})
            && exec(QStringLiteral("CREATE TABLE IF NOT EXISTS SyncFolders (ServerKey TEXT NOT "
                                   "NULL, Path TEXT NOT NULL, Etag TEXT,"
                                   " PRIMARY KEY (ServerKey, Path))"),
                    {});
}

std::optional<QHash<QString, TSyncStateRow>> TSyncStateStore::rows() const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT UniqueID, MdPath, MdEtag, SidecarEtag, "
                                        "ContentHash, OldMdPath, OldMdEtag FROM "
                                        "SyncState WHERE ServerKey = ?"),
                         { m_serverKey }, status);
    m_lastError = status.kind;
    m_lastErrorText = status.text;
    if (!q)
        return std::nullopt;
    QHash<QString, TSyncStateRow> rows;
    while (q->next()) {
        TSyncStateRow r { q->value(0).toString(), q->value(1).toString(), q->value(2).toString(),
                          q->value(3).toString(), q->value(4).toString(), q->value(5).toString(),
                          q->value(6).toString() };
        rows.insert(r.uniqueId, r);
    }
    if (q->lastError().isValid()) {
        status.set(q->lastError());
        m_lastError = status.kind;
        m_lastErrorText = status.text;
        return std::nullopt;
    }
    return rows;
}

bool TSyncStateStore::write(const TSyncStateRow &r)
{
    return exec(QStringLiteral("INSERT OR REPLACE INTO SyncState (ServerKey, UniqueID, MdPath, "
                               "MdEtag, SidecarEtag, ContentHash, OldMdPath, OldMdEtag) VALUES (?, "
                               "?, ?, ?, ?, ?, ?, ?)"),
                { m_serverKey, r.uniqueId, r.mdPath, r.mdEtag, r.sidecarEtag, r.contentHash,
                  r.oldMdPath, r.oldMdEtag });
}

bool TSyncStateStore::remove(const QString &uniqueId)
{
    return exec(QStringLiteral("DELETE FROM SyncState WHERE ServerKey = ? AND UniqueID = ?"),
                { m_serverKey, uniqueId });
}

std::optional<QHash<QString, QString>> TSyncStateStore::folderEtags() const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT Path, Etag FROM SyncFolders WHERE ServerKey = ?"),
                         { m_serverKey }, status);
    m_lastError = status.kind;
    m_lastErrorText = status.text;
    if (!q)
        return std::nullopt;
    QHash<QString, QString> etags;
    while (q->next())
        etags.insert(q->value(0).toString(), q->value(1).toString());
    return etags;
}

bool TSyncStateStore::writeFolderEtags(const QHash<QString, QString> &etags)
{
    TTransaction transaction(m_connection);
    if (!transaction.isActive()) {
        m_lastError = transaction.error();
        m_lastErrorText = transaction.errorText();
        return false;
    }
    if (!exec(QStringLiteral("DELETE FROM SyncFolders WHERE ServerKey = ?"), { m_serverKey }))
        return false;
    for (auto it = etags.cbegin(); it != etags.cend(); ++it) {
        if (!exec(QStringLiteral(
                          "INSERT INTO SyncFolders (ServerKey, Path, Etag) VALUES (?, ?, ?)"),
                  { m_serverKey, it.key(), it.value() }))
            return false;
    }
    if (!transaction.commit()) {
        m_lastError = transaction.error();
        m_lastErrorText = transaction.errorText();
        return false;
    }
    return true;
}
