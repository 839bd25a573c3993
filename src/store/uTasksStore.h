#pragma once

#include "store/uStoreConnection.h"
#include "store/uStoreResult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One reminder row. TaskDateTime is the due local minute as "yyyymmddhhnn",
// so that text order is time order.
struct TTaskRow
{
    qint64 rowId = 0; // the engine's row id; 0 for a row not yet stored
    QString UniqueID;
    QString TaskDateTime;
    bool DoRemind = false;
    bool DoSendEMail = false;
    bool DoExecProgram = false;
    bool Executed = false;
    QString EMailTo;
    QString EMailSubject;
    QString ExecProgram;
};

// Every statement about the Tasks table (reminders), on one connection.
class TTasksStore
{
public:
    explicit TTasksStore(const TStoreConnection &connection);

    // Deletes the reminders that have fired (Executed true or unknown).
    TStoreResult<void> deleteExecuted();
    // Whether any reminder row exists; false on an error.
    bool hasAny() const { return anyRow().valueOr(false); }
    TStoreResult<bool> anyRow() const;

    // The first reminder row of a note that has not fired, in table order;
    // nothing inside when it has none.
    TStoreResult<std::optional<TTaskRow>> findByNote(const QString &uniqueId) const;
    // Every reminder row of a note that has not fired, in table order.
    TStoreResult<QList<TTaskRow>> unfiredOfNote(const QString &uniqueId) const;
    TStoreResult<void> deleteUnfiredOfNote(const QString &uniqueId);
    // The row with this rowId, as stored now; nothing inside when it is gone.
    TStoreResult<std::optional<TTaskRow>> rowById(qint64 rowId) const;
    // Appends a row; its rowId is filled in on success.
    TStoreResult<void> append(TTaskRow &row);
    // Rewrites the stored row with the same rowId while it has not fired.
    // The texts EMailTo, EMailSubject and ExecProgram are written only when
    // their action is on, so values of an earlier save stay when an action
    // is switched off. True when written, false when the row has fired or is
    // gone meanwhile.
    TStoreResult<bool> updateUnfired(const TTaskRow &row);
    TStoreResult<void> deleteRow(qint64 rowId);
    TStoreResult<void> markExecuted(qint64 rowId);
    // Marks the row fired, but only while it is still the unfired row that
    // was read (same note and minute): the reminder thread takes a row this
    // way before it fires it, so an edit of the reminder dialog and a firing
    // never both act on one row. True when taken, false when the row changed,
    // fired or went meanwhile.
    TStoreResult<bool> claimForFiring(const TTaskRow &row);

    // The rows due at or before the given minute (text comparison, through
    // the index on TaskDateTime), fired or not, in table order.
    TStoreResult<QList<TTaskRow>> rowsDueBy(const QString &minute) const;
    // TaskDateTime of the rows not fired yet whose minute lies after `after`
    // and not after `upTo`.
    TStoreResult<QStringList> unfiredTimesBetween(const QString &after, const QString &upTo) const;

    // The address column of the address book, in table order (empty when
    // the table cannot be read).
    QStringList addressBook() const;

private:
    TStoreConnection m_connection;
};
