/*
 * Checks mail addresses and keeps a short list of remembered recipients in the Addressbook table.
 * remember() validates first, then looks for a duplicate, makes room and inserts within one
 * transaction, so each early return leaves without a commit. addresses() reads the list back,
 * lowest ID first.
 */
#include "store/uAddressBookStore.h"

#include "store/uStoreQuery.h"
#include "store/uTransaction.h"

bool IsValidEMailAddress(const QString &address)
{
    const QString a = address.trimmed();
    if (a.isEmpty() || a.count(QLatin1Char('@')) != 1)
        return false;
    for (const QChar edge : { a.front(), a.back() }) {
        if (edge == QLatin1Char('@') || edge == QLatin1Char('.'))
            return false;
    }
    // Only the inside can still hold blanks here, since the ends were trimmed; control characters
    // are refused too.
    for (const QChar ch : a) {
        if (ch.isSpace() || ch.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

TAddressBookStore::TAddressBookStore(const TStoreConnection &connection) : m_connection(connection)
{
}

TStoreResult<QStringList> TAddressBookStore::addresses(int limit) const
{
    TStoreResult<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("SELECT Address FROM Addressbook ORDER BY ID LIMIT ?"), { limit });
    if (!q)
        return q.failure();
    QStringList list;
    while (q->next())
        list << q->value(0).toString();
    return list;
}

TAddressBookStore::TRemember TAddressBookStore::remember(const QString &address)
{
    const QString added = address.trimmed();
    if (!IsValidEMailAddress(added))
        return TRemember::Invalid;

    TTransaction transaction(m_connection);
    if (!transaction.isActive())
        return TRemember::Failed;
    const QSqlDatabase db = m_connection.database();
    int rows = 0;
    {
        // Read to the end, or left behind, before the table is written.
        TStoreResult<QSqlQuery> q =
                runStatement(db, QStringLiteral("SELECT Address FROM Addressbook"), {});
        if (!q)
            return TRemember::Failed;
        const QString wanted = added.toUpper();
        while (q->next()) {
            ++rows;
            if (q->value(0).toString().toUpper().contains(wanted))
                return TRemember::AlreadyKnown;
        }
    }

    // With 20 rows nothing is deleted and the insert makes 21; with 21 the oldest goes and the
    // count stays 21. Only one row is removed, so a longer table keeps its length.
    if (rows > MaxRows - 1) {
        qint64 minId = 0;
        {
            TStoreResult<QSqlQuery> oldest = runStatement(
                    db, QStringLiteral("SELECT min(ID) AS minid FROM Addressbook"), {});
            if (!oldest || !oldest->next())
                return TRemember::Failed;
            minId = oldest->value(0).toLongLong();
        }
        if (minId > 0
            && !runStatement(db, QStringLiteral("DELETE FROM Addressbook WHERE ID = ?"), { minId }))
            return TRemember::Failed;
    }
    if (!runStatement(db, QStringLiteral("INSERT INTO Addressbook (Address) VALUES (?)"),
                      { added }))
        return TRemember::Failed;
    if (!transaction.commit())
        return TRemember::Failed;
    return TRemember::Added;
}
