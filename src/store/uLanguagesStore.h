#pragma once

#include "store/uStoreConnection.h"
#include "store/uStoreError.h"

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

    TStoreError lastError() const { return m_lastError; }

    // Drops and creates the table empty.
    bool recreate();
    // Appends the entries in order, all or none.
    bool append(const QList<Entry> &entries);
    // The file of the first language (in table order) with this ID.
    std::optional<QString> fileOf(int id) const;
    // Every row in table order; empty on an error too (see lastError()).
    QList<Entry> all() const;
    // The largest ID, 0 for an empty table; nullopt on an error.
    std::optional<int> maxId() const;

private:
    TStoreConnection m_connection;
    mutable TStoreError m_lastError = TStoreError::None;
};
