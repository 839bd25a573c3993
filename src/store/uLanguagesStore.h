#pragma once

#include "store/uStoreConnection.h"
#include "store/uStoreResult.h"

#include <QList>
#include <QString>

#include <optional>

// Every statement about the Languages table, the index of the language
// files rebuilt at every start, on one connection.
class TLanguagesStore
{
public:
    struct Entry
    {
        int id = 0;
        QString name;
        QString fileName; // full path of the language file
    };

    explicit TLanguagesStore(const TStoreConnection &connection);

    // Drops and creates the table empty.
    TStoreResult<void> recreate();
    // Appends the entries in order, all or none.
    TStoreResult<void> append(const QList<Entry> &entries);
    // The file of the first language (in table order) with this ID; nothing
    // when there is none or the table cannot be read.
    std::optional<QString> fileOf(int id) const;
    // Every row in table order; empty on an error too (the list only offers languages, so a failed
    // read offers none).
    QList<Entry> all() const;
    // The largest ID, 0 for an empty table; nullopt on an error.
    std::optional<int> maxId() const;

private:
    TStoreConnection m_connection;
};
