#pragma once

#include "store/uStoreConnection.h"
#include "store/uStoreResult.h"

#include <QString>
#include <QStringList>

// The address check of the reminder and send-note dialogs: after trimming,
// not empty, exactly one "@", neither starting nor ending with "@" or ".",
// and no blank. Any white space counts as a blank, so a line break can never
// travel inside an address into a mail header.
bool IsValidEMailAddress(const QString &address);

// Every statement about the Addressbook table: the recipients sent to
// successfully, offered again in the recipient lists.
class TAddressBookStore
{
public:
    // The table keeps this many rows: a new address pushes out the oldest.
    static constexpr int MaxRows = 21;
    // The recipient lists show at most this many.
    static constexpr int ListRows = 26;

    explicit TAddressBookStore(const TStoreConnection &connection);

    // The addresses in the order they were added (by ID), at most limit;
    // why not when the table cannot be read.
    TStoreResult<QStringList> addresses(int limit = ListRows) const;

    enum class TRemember { Added, AlreadyKnown, Invalid, Failed };
    // Adds the trimmed address unless it fails the address check or a row
    // already holds it (as a part of its address, in any letter case). With
    // more than MaxRows - 1 rows the oldest goes first; both in one step.
    // Failed when the table could not be read or written.
    TRemember remember(const QString &address);

private:
    TStoreConnection m_connection;
};
