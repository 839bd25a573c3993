/*
 * Keeps an index of language files that is thrown away and refilled: recreate() empties the table,
 * append() fills it in one transaction, and the readers look a row up by ID or walk the rows in
 * rowid order. In a database without the table, recreate() has to run before append(). Each call
 * overwrites m_lastError, also in the const readers, so lastError() has to be read before the next
 * call.
 */
#include "store/uLanguagesStore.h"

#include "store/uStoreQuery.h"
#include "store/uTransaction.h"

TLanguagesStore::TLanguagesStore(const TStoreConnection &connection) : m_connection(connection) { }

bool TLanguagesStore::recreate()
{
    TStoreStatus status;
    const QSqlDatabase db = m_connection.database();
    // The && keeps CREATE from running after a failed DROP, so status then still holds the reason
    // the old table could not go.
    const bool ok =
            runStatement(db, QStringLiteral("DROP TABLE IF EXISTS Languages"), {}, status)
            && runStatement(
                    db,
                    QStringLiteral(
                            "CREATE TABLE IF NOT EXISTS Languages (ID INTEGER, Name VARCHAR(48),"
                            " File BLOB, Version VARCHAR(16))"),
                    {}, status);
    m_lastError = status.kind;
    return ok;
}

bool TLanguagesStore::append(const QList<Entry> &entries)
{
    // One commit for the whole index instead of one disk sync per language.
    TTransaction transaction(m_connection);
    const QSqlDatabase db = m_connection.database();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO Languages (ID, Name, File) VALUES (?, ?, ?)"));
    for (const Entry &entry : entries) {
        insert.addBindValue(entry.id);
        insert.addBindValue(entry.name);
        insert.addBindValue(entry.fileName);
        // Leaving here skips commit(), so a failure at the third entry gives up the first two as
        // well.
        if (!insert.exec()) {
            TStoreStatus status;
            status.set(insert.lastError());
            m_lastError = status.kind;
            return false;
        }
    }
    if (!transaction.commit()) {
        m_lastError = transaction.error();
        return false;
    }
    m_lastError = TStoreError::None;
    return true;
}

std::optional<QString> TLanguagesStore::fileOf(int id) const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("SELECT File FROM Languages WHERE ID = ? ORDER BY rowid LIMIT 1"),
            { id }, status);
    m_lastError = status.kind;
    // An unknown ID and a failed query both end as nullopt; only lastError() tells them apart.
    if (!q || !q->next())
        return std::nullopt;
    return q->value(0).toString();
}

QList<TLanguagesStore::Entry> TLanguagesStore::all() const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("SELECT ID, Name, File FROM Languages ORDER BY rowid"), {}, status);
    m_lastError = status.kind;
    QList<Entry> entries;
    while (q && q->next())
        entries.append({ q->value(0).toInt(), q->value(1).toString(), q->value(2).toString() });
    return entries;
}

std::optional<int> TLanguagesStore::maxId() const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT max(ID) AS MaxID FROM Languages"), {}, status);
    m_lastError = status.kind;
    // max() yields one row even over an empty table, so a missing row means a failure, not
    // emptiness.
    if (!q || !q->next())
        return std::nullopt;
    return q->value(0).toInt(); // NULL for an empty table reads as 0
}
