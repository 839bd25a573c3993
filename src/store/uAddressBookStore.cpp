/*
 * Checks mail addresses and keeps a short list of remembered ones in the Addressbook table.
 * remember() does its whole job in one transaction: it looks for the address, makes room if the
 * table is full, then inserts and commits. Database failures come back as an empty optional or
 * Failed, with the kind of error left in lastError().
 */
#include "store/uAddressBookStore.h"

#include "store/uStoreQuery.h"
#include "store/uTransaction.h"

bool IsValidEMailAddress(const QString &address)
{
    const QString a = address.trimmed();
    // Counting the "@" signs refuses both a name without a domain and two addresses typed into one
    // field.
    if (a.isEmpty() || a.count(QLatin1Char('@')) != 1)
        return false;
    for (const QChar edge : { a.front(), a.back() }) {
        if (edge == QLatin1Char('@') || edge == QLatin1Char('.'))
            return false;
    }
    for (const QChar ch : a) {
        if (ch.isSpace() || ch.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

TAddressBookStore::TAddressBookStore(const TStoreConnection &connection) : m_connection(connection)
{
}

std::optional<QStringList> TAddressBookStore::addresses(int limit) const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT Address FROM Addressbook ORDER BY ID LIMIT ?"),
                         { limit }, status);
    m_lastError = status.kind;
    if (!q)
        return std::nullopt;
    QStringList list;
    while (q->next())
        list << q->value(0).toString();
    return list;
}

TAddressBookStore::TRemember TAddressBookStore::remember(const QString &address)
{
    const QString added = address.trimmed();
    // An invalid address returns before the database is used, so lastError() keeps its earlier
    // value.
    if (!IsValidEMailAddress(added))
        return TRemember::Invalid;

    // Begun before the search, so that the duplicate check, the row count and the changes belong
    // together.
    TTransaction transaction(m_connection);
    if (!transaction.isActive()) {
        m_lastError = transaction.error();
        return TRemember::Failed;
    }
    const QSqlDatabase db = m_connection.database();
    TStoreStatus status;
    std::optional<QSqlQuery> q =
            runStatement(db, QStringLiteral("SELECT Address FROM Addressbook"), {}, status);
    if (!q) {
        m_lastError = status.kind;
        return TRemember::Failed;
    }
    const QString wanted = added.toUpper();
    int rows = 0;
    while (q->next()) {
        ++rows;
        // The test runs one way: a stored address that contains the new one counts as a match, a
        // stored address that is only a part of the new one does not.
        if (q->value(0).toString().toUpper().contains(wanted)) {
            m_lastError = TStoreError::None;
            return TRemember::AlreadyKnown;
        }
    }
    // Ends the SELECT before the same table is changed.
    q.reset();

    // With 20 rows nothing is deleted and the insert makes 21; with 21 the oldest goes first and
    // the count stays 21. Only one row is removed per call.
    if (rows > MaxRows - 1) {
        std::optional<QSqlQuery> oldest = runStatement(
                db, QStringLiteral("SELECT min(ID) AS minid FROM Addressbook"), {}, status);
        if (!oldest || !oldest->next()) {
            m_lastError = status.kind == TStoreError::None ? TStoreError::Other : status.kind;
            return TRemember::Failed;
        }
        const qint64 minId = oldest->value(0).toLongLong();
        oldest.reset();
        if (minId > 0
            && !runStatement(db, QStringLiteral("DELETE FROM Addressbook WHERE ID = ?"), { minId },
                             status)) {
            m_lastError = status.kind;
            return TRemember::Failed;
        }
    }
    if (!runStatement(db, QStringLiteral("INSERT INTO Addressbook (Address) VALUES (?)"), { added },
                      status)) {
        m_lastError = status.kind;
        return TRemember::Failed;
    }
    if (!transaction.commit()) {
        m_lastError = transaction.error();
        return TRemember::Failed;
    }
    m_lastError = TStoreError::None;
    return TRemember::Added;
}
