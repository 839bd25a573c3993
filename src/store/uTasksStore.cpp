#include "store/uTasksStore.h"

#include "store/uStoreQuery.h"

namespace {
constexpr auto RowColumns =
        "rowid, UniqueID, TaskDateTime, DoRemind, DoSendEMail, DoExecProgram, Executed, EMailTo, "
        "EMailSubject, ExecProgram";

// A LOGICAL column as the engine keeps it: 0 is false, NULL counts as set
// (a row whose Executed is unknown is treated as fired, as at start-up).
bool flag(const QVariant &value, bool nullMeans)
{
    return value.isNull() ? nullMeans : value.toInt() != 0;
}

TTaskRow readRow(const QSqlQuery &q)
{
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

bool TTasksStore::deleteExecuted()
{
    TStoreStatus status;
    const bool ok =
            runStatement(
                    m_connection.database(),
                    QStringLiteral("DELETE FROM Tasks WHERE Executed IS NULL OR Executed <> 0"), {},
                    status)
                    .has_value();
    m_lastError = status.kind;
    return ok;
}

std::optional<bool> TTasksStore::anyRow() const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(
            m_connection.database(), QStringLiteral("SELECT 1 FROM Tasks LIMIT 1"), {}, status);
    m_lastError = status.kind;
    if (!q)
        return std::nullopt;
    if (q->next())
        return true;
    if (q->lastError().isValid()) {
        status.set(q->lastError());
        m_lastError = status.kind;
        return std::nullopt;
    }
    return false;
}

std::optional<TTaskRow> TTasksStore::findByNote(const QString &uniqueId) const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral(
                    "SELECT %1 FROM Tasks WHERE UniqueID = ? AND Executed = 0 ORDER BY rowid "
                    "LIMIT 1")
                    .arg(QLatin1String(RowColumns)),
            { uniqueId }, status);
    m_lastError = status.kind;
    if (!q || !q->next())
        return std::nullopt;
    return readRow(*q);
}

std::optional<QList<TTaskRow>> TTasksStore::unfiredOfNote(const QString &uniqueId) const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral(
                    "SELECT %1 FROM Tasks WHERE UniqueID = ? AND Executed = 0 ORDER BY rowid")
                    .arg(QLatin1String(RowColumns)),
            { uniqueId }, status);
    m_lastError = status.kind;
    if (!q)
        return std::nullopt;
    QList<TTaskRow> rows;
    while (q->next())
        rows << readRow(*q);
    return rows;
}

bool TTasksStore::deleteUnfiredOfNote(const QString &uniqueId)
{
    TStoreStatus status;
    const bool ok = runStatement(m_connection.database(),
                                 QStringLiteral("DELETE FROM Tasks WHERE UniqueID = ? AND "
                                                "Executed = 0"),
                                 { uniqueId }, status)
                            .has_value();
    m_lastError = status.kind;
    return ok;
}

std::optional<TTaskRow> TTasksStore::rowById(qint64 rowId) const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("SELECT %1 FROM Tasks WHERE rowid = ?").arg(QLatin1String(RowColumns)),
            { rowId }, status);
    m_lastError = status.kind;
    if (!q || !q->next())
        return std::nullopt;
    return readRow(*q);
}

bool TTasksStore::append(TTaskRow &row)
{
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("INSERT INTO Tasks (UniqueID, TaskDateTime, DoRemind, DoSendEMail, "
                           "DoExecProgram, Executed, EMailTo, EMailSubject, ExecProgram)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { row.UniqueID, row.TaskDateTime, int(row.DoRemind), int(row.DoSendEMail),
              int(row.DoExecProgram), int(row.Executed),
              row.DoSendEMail ? QVariant(row.EMailTo) : QVariant(),
              row.DoSendEMail ? QVariant(row.EMailSubject) : QVariant(),
              row.DoExecProgram ? QVariant(row.ExecProgram) : QVariant() },
            status);
    m_lastError = status.kind;
    if (!q)
        return false;
    row.rowId = q->lastInsertId().toLongLong();
    return true;
}

std::optional<bool> TTasksStore::updateUnfired(const TTaskRow &row)
{
    QString sql = QStringLiteral("UPDATE Tasks SET UniqueID = ?, TaskDateTime = ?, DoRemind = ?, "
                                 "DoSendEMail = ?, DoExecProgram = ?, Executed = ?");
    QVariantList values { row.UniqueID,         row.TaskDateTime,       int(row.DoRemind),
                          int(row.DoSendEMail), int(row.DoExecProgram), int(row.Executed) };
    if (row.DoSendEMail) {
        sql += QStringLiteral(", EMailTo = ?, EMailSubject = ?");
        values << row.EMailTo << row.EMailSubject;
    }
    if (row.DoExecProgram) {
        sql += QStringLiteral(", ExecProgram = ?");
        values << row.ExecProgram;
    }
    sql += QStringLiteral(" WHERE rowid = ? AND Executed = 0");
    values << row.rowId;
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(m_connection.database(), sql, values, status);
    m_lastError = status.kind;
    if (!q)
        return std::nullopt;
    return q->numRowsAffected() == 1;
}

std::optional<bool> TTasksStore::claimForFiring(const TTaskRow &row)
{
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("UPDATE Tasks SET Executed = 1 WHERE rowid = ? AND Executed = 0 AND "
                           "UniqueID = ? AND TaskDateTime = ?"),
            { row.rowId, row.UniqueID, row.TaskDateTime }, status);
    m_lastError = status.kind;
    if (!q)
        return std::nullopt;
    return q->numRowsAffected() == 1;
}

bool TTasksStore::deleteRow(qint64 rowId)
{
    TStoreStatus status;
    const bool ok =
            runStatement(m_connection.database(),
                         QStringLiteral("DELETE FROM Tasks WHERE rowid = ?"), { rowId }, status)
                    .has_value();
    m_lastError = status.kind;
    return ok;
}

bool TTasksStore::markExecuted(qint64 rowId)
{
    TStoreStatus status;
    const bool ok = runStatement(m_connection.database(),
                                 QStringLiteral("UPDATE Tasks SET Executed = 1 WHERE rowid = ?"),
                                 { rowId }, status)
                            .has_value();
    m_lastError = status.kind;
    return ok;
}

std::optional<QList<TTaskRow>> TTasksStore::rowsDueBy(const QString &minute) const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("SELECT %1 FROM Tasks WHERE TaskDateTime <= ? ORDER BY rowid")
                    .arg(QLatin1String(RowColumns)),
            { minute }, status);
    m_lastError = status.kind;
    if (!q)
        return std::nullopt;
    QList<TTaskRow> rows;
    while (q->next())
        rows << readRow(*q);
    return rows;
}

std::optional<QStringList> TTasksStore::unfiredTimesBetween(const QString &after,
                                                            const QString &upTo) const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT TaskDateTime FROM Tasks WHERE TaskDateTime > ? AND "
                                        "TaskDateTime <= ? AND Executed = 0"),
                         { after, upTo }, status);
    m_lastError = status.kind;
    if (!q)
        return std::nullopt;
    QStringList times;
    while (q->next())
        times << q->value(0).toString();
    return times;
}

QStringList TTasksStore::addressBook() const
{
    TStoreStatus status;
    std::optional<QSqlQuery> q = runStatement(
            m_connection.database(),
            QStringLiteral("SELECT Address FROM Addressbook ORDER BY rowid"), {}, status);
    m_lastError = status.kind;
    QStringList list;
    while (q && q->next())
        list << q->value(0).toString();
    return list;
}
