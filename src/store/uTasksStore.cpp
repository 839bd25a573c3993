/*
 * Reads and changes the reminder rows and reads the address book, with one runStatement() call per
 * method. Queries for whole rows select RowColumns, and readRow() turns the current record into a
 * TTaskRow by position. Executed splits the table: 0 is waiting, while NULL or another number
 * counts as fired, in flag() as in the WHERE clauses. append() and the row queries supply the
 * rowId by which later calls address a row. updateUnfired() and claimForFiring() test the state
 * within the UPDATE itself, and the count of affected rows tells whether they got the row.
 */
#include "store/uTasksStore.h"

#include "store/uStoreQuery.h"

namespace {
// The order is fixed by the indexes in readRow(): a column added or moved here has to be changed
// there too.
constexpr auto RowColumns =
        "rowid, UniqueID, TaskDateTime, DoRemind, DoSendEMail, DoExecProgram, Executed, EMailTo, "
        "EMailSubject, ExecProgram";

// A LOGICAL column as the engine keeps it: 0 is false, NULL counts as set
// (a row whose Executed is unknown is treated as fired, as at start-up).
bool flag(const QVariant &value, bool nullMeans)
{
    // For NULL the caller decides: Executed passes true, the three Do columns pass false. A stored
    // 0 gives false and a stored 1 gives true in either case.
    return value.isNull() ? nullMeans : value.toInt() != 0;
}

TTaskRow readRow(const QSqlQuery &q)
{
    // q must already stand on a record, so callers call next() first.
    TTaskRow row;
    row.rowId = q.value(0).toLongLong();
    row.UniqueID = q.value(1).toString();
    row.TaskDateTime = q.value(2).toString();
    row.DoRemind = flag(q.value(3), false);
    row.DoSendEMail = flag(q.value(4), false);
    row.DoExecProgram = flag(q.value(5), false);
    row.Executed = flag(q.value(6), true);
    row.EMailTo = q.value(7).toString();
    row.EMailSubject = q.value(8).toString();
    row.ExecProgram = q.value(9).toString();
    return row;
}
} // namespace

TTasksStore::TTasksStore(const TStoreConnection &connection) : m_connection(connection) { }

TStoreResult<void> TTasksStore::deleteExecuted()
{
    // NULL <> 0 is NULL in SQL, not true, so rows with an unknown state need the IS NULL test to
    // be deleted.
    return TStoreResult<void>::of(runStatement(
            m_connection.database(),
            QStringLiteral("DELETE FROM Tasks WHERE Executed IS NULL OR Executed <> 0"), {}));
}

TStoreResult<bool> TTasksStore::anyRow() const
{
    TStoreResult<QSqlQuery> q = runStatement(m_connection.database(),
                                             QStringLiteral("SELECT 1 FROM Tasks LIMIT 1"), {});
    if (!q)
        return q.failure();
    if (q->next())
        return true;
    // Tells an empty table from a read that failed, since next() returns false for both.
    if (q->lastError().isValid())
        return TStoreFailure::fromSql(q->lastError());
    return false;
}

TStoreResult<std::optional<TTaskRow>> TTasksStore::findByNote(const QString &uniqueId) const
{
    // Executed = 0 does not match NULL, so a row of unknown state is left out here as fired.
    TStoreResult<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral(
                    "SELECT %1 FROM Tasks WHERE UniqueID = ? AND Executed = 0 ORDER BY rowid "
                    "LIMIT 1")
                    .arg(QLatin1String(RowColumns)),
            { uniqueId });
    if (!q)
        return q.failure();
    if (!q->next())
        return std::optional<TTaskRow>();
    return std::optional<TTaskRow>(readRow(*q));
}

TStoreResult<QList<TTaskRow>> TTasksStore::unfiredOfNote(const QString &uniqueId) const
{
    TStoreResult<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral(
                    "SELECT %1 FROM Tasks WHERE UniqueID = ? AND Executed = 0 ORDER BY rowid")
                    .arg(QLatin1String(RowColumns)),
            { uniqueId });
    if (!q)
        return q.failure();
    QList<TTaskRow> rows;
    while (q->next())
        rows << readRow(*q);
    return rows;
}

TStoreResult<void> TTasksStore::deleteUnfiredOfNote(const QString &uniqueId)
{
    return TStoreResult<void>::of(runStatement(
            m_connection.database(),
            QStringLiteral("DELETE FROM Tasks WHERE UniqueID = ? AND Executed = 0"), { uniqueId }));
}

TStoreResult<std::optional<TTaskRow>> TTasksStore::rowById(qint64 rowId) const
{
    TStoreResult<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("SELECT %1 FROM Tasks WHERE rowid = ?").arg(QLatin1String(RowColumns)),
            { rowId });
    if (!q)
        return q.failure();
    // No row with this id is a success holding an empty optional, not a failure.
    if (!q->next())
        return std::optional<TTaskRow>();
    return std::optional<TTaskRow>(readRow(*q));
}

TStoreResult<void> TTasksStore::append(TTaskRow &row)
{
    // The flags are bound as int so that the stored 0 matches the Executed = 0 tests elsewhere.
    // Texts of an action that is off are stored as NULL, which readRow() gives back as empty
    // strings.
    TStoreResult<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("INSERT INTO Tasks (UniqueID, TaskDateTime, DoRemind, DoSendEMail, "
                           "DoExecProgram, Executed, EMailTo, EMailSubject, ExecProgram)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { row.UniqueID, row.TaskDateTime, int(row.DoRemind), int(row.DoSendEMail),
              int(row.DoExecProgram), int(row.Executed),
              row.DoSendEMail ? QVariant(row.EMailTo) : QVariant(),
              row.DoSendEMail ? QVariant(row.EMailSubject) : QVariant(),
              row.DoExecProgram ? QVariant(row.ExecProgram) : QVariant() });
    if (!q)
        return q.failure();
    // The rowid of the new row, with which the caller can go on to updateUnfired() or deleteRow().
    // After a failed insert the row keeps the rowId it had.
    row.rowId = q->lastInsertId().toLongLong();
    return {};
}

TStoreResult<bool> TTasksStore::updateUnfired(const TTaskRow &row)
{
    QString sql = QStringLiteral("UPDATE Tasks SET UniqueID = ?, TaskDateTime = ?, DoRemind = ?, "
                                 "DoSendEMail = ?, DoExecProgram = ?, Executed = ?");
    QVariantList values { row.UniqueID,         row.TaskDateTime,       int(row.DoRemind),
                          int(row.DoSendEMail), int(row.DoExecProgram), int(row.Executed) };
    // Each optional part adds its placeholders and its values together, since binding goes by
    // position. With e-mail off and the program on, there are six fixed values, then ExecProgram,
    // then rowId: eight for eight placeholders.
    if (row.DoSendEMail) {
        sql += QStringLiteral(", EMailTo = ?, EMailSubject = ?");
        values << row.EMailTo << row.EMailSubject;
    }
    if (row.DoExecProgram) {
        sql += QStringLiteral(", ExecProgram = ?");
        values << row.ExecProgram;
    }
    // WHERE looks at the stored Executed, not at the new value being set, so a row can be saved as
    // fired here provided it was still waiting.
    sql += QStringLiteral(" WHERE rowid = ? AND Executed = 0");
    values << row.rowId;
    TStoreResult<QSqlQuery> q = runStatement(m_connection.database(), sql, values);
    if (!q)
        return q.failure();
    // A rowid matches one row at most, so the count is 1 or 0. SQLite counts a matched row even
    // when the new values equal the old ones.
    return q->numRowsAffected() == 1;
}

TStoreResult<bool> TTasksStore::claimForFiring(const TTaskRow &row)
{
    // Test and change are one statement, so of two callers claiming the same row the first gets a
    // count of 1 and the second 0. Comparing note and minute refuses a row that was moved to
    // another time after it was read.
    TStoreResult<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("UPDATE Tasks SET Executed = 1 WHERE rowid = ? AND Executed = 0 AND "
                           "UniqueID = ? AND TaskDateTime = ?"),
            { row.rowId, row.UniqueID, row.TaskDateTime });
    if (!q)
        return q.failure();
    return q->numRowsAffected() == 1;
}

TStoreResult<void> TTasksStore::deleteRow(qint64 rowId)
{
    return TStoreResult<void>::of(runStatement(m_connection.database(),
                                               QStringLiteral("DELETE FROM Tasks WHERE rowid = ?"),
                                               { rowId }));
}

TStoreResult<void> TTasksStore::markExecuted(qint64 rowId)
{
    // Unlike claimForFiring(), this sets the mark whatever the row's state, and it succeeds even
    // when no such row exists.
    return TStoreResult<void>::of(runStatement(
            m_connection.database(),
            QStringLiteral("UPDATE Tasks SET Executed = 1 WHERE rowid = ?"), { rowId }));
}

TStoreResult<QList<TTaskRow>> TTasksStore::rowsDueBy(const QString &minute) const
{
    // Fixed-width digits make the text comparison work: "202403050930" sorts before
    // "202403051000". Fired rows come back too, so the caller has to look at Executed.
    TStoreResult<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("SELECT %1 FROM Tasks WHERE TaskDateTime <= ? ORDER BY rowid")
                    .arg(QLatin1String(RowColumns)),
            { minute });
    if (!q)
        return q.failure();
    QList<TTaskRow> rows;
    while (q->next())
        rows << readRow(*q);
    return rows;
}

TStoreResult<QStringList> TTasksStore::unfiredTimesBetween(const QString &after,
                                                           const QString &upTo) const
{
    // The lower bound is excluded and the upper one included, so adjoining ranges neither skip nor
    // repeat a minute: a row at 1000 is found by 0900 to 1000, not by 1000 to 1100.
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT TaskDateTime FROM Tasks WHERE TaskDateTime > ? AND "
                                        "TaskDateTime <= ? AND Executed = 0"),
                         { after, upTo });
    if (!q)
        return q.failure();
    QStringList times;
    while (q->next())
        times << q->value(0).toString();
    return times;
}

QStringList TTasksStore::addressBook() const
{
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT Address FROM Addressbook ORDER BY rowid"), {});
    QStringList list;
    // q is tested before it is dereferenced, because a failed result holds no query; the loop is
    // then skipped and the list stays empty.
    while (q && q->next())
        list << q->value(0).toString();
    return list;
}
