/*
 * Fills and reads the Languages table over one connection. recreate() leaves the table empty,
 * append() then adds the rows inside one transaction, and the readers query what is there. The two
 * writers return a failure to the caller, while the readers turn it into an empty answer.
 */
#include "store/uLanguagesStore.h"

#include "store/uStoreQuery.h"
#include "store/uTransaction.h"

TLanguagesStore::TLanguagesStore(const TStoreConnection &connection) : m_connection(connection) { }

TStoreResult<void> TLanguagesStore::recreate()
{
    const QSqlDatabase db = m_connection.database();
    const TStoreResult<QSqlQuery> dropped =
            runStatement(db, QStringLiteral("DROP TABLE IF EXISTS Languages"), {});
    if (!dropped)
        return dropped.failure();
    return TStoreResult<void>::of(runStatement(
            db,
            QStringLiteral("CREATE TABLE IF NOT EXISTS Languages (ID INTEGER, Name VARCHAR(48),"
                           " File BLOB, Version VARCHAR(16))"),
            {}));
}

TStoreResult<void> TLanguagesStore::append(const QList<Entry> &entries)
{
    // One commit for the whole index instead of one disk sync per language.
    TTransaction transaction(m_connection);
    const QSqlDatabase db = m_connection.database();
    QSqlQuery insert(db);
    // Version is left out and so stays NULL. Each addBindValue() fills the next placeholder, so
    // the three calls in the loop must keep the order of this column list.
    insert.prepare(QStringLiteral("INSERT INTO Languages (ID, Name, File) VALUES (?, ?, ?)"));
    for (const Entry &entry : entries) {
        insert.addBindValue(entry.id);
        insert.addBindValue(entry.name);
        insert.addBindValue(entry.fileName);
        if (!insert.exec())
            return TStoreFailure::fromSql(insert.lastError());
    }
    return transaction.commit();
}

std::optional<QString> TLanguagesStore::fileOf(int id) const
{
    // Nothing in the table makes ID unique. With two rows of ID 3, the one inserted first wins.
    TStoreResult<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("SELECT File FROM Languages WHERE ID = ? ORDER BY rowid LIMIT 1"),
            { id });
    if (!q || !q->next())
        return std::nullopt;
    return q->value(0).toString();
}

QList<TLanguagesStore::Entry> TLanguagesStore::all() const
{
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT ID, Name, File FROM Languages ORDER BY rowid"), {});
    QList<Entry> entries;
    while (q && q->next())
        entries.append({ q->value(0).toInt(), q->value(1).toString(), q->value(2).toString() });
    return entries;
}

std::optional<int> TLanguagesStore::maxId() const
{
    TStoreResult<QSqlQuery> q = runStatement(
            m_connection.database(), QStringLiteral("SELECT max(ID) AS MaxID FROM Languages"), {});
    // max() without GROUP BY yields one row even for an empty table, so a missing row means an
    // error here.
    if (!q || !q->next())
        return std::nullopt;
    return q->value(0).toInt(); // NULL for an empty table reads as 0
}
