#pragma once

// Makes reads fail on one real SQLite connection, as an unreadable page or a
// damaged file would: SQLite itself refuses every statement that reads the
// named table (or, with "*", every query at all) with "not authorized", so
// the code under test meets a real error from the engine, not a fake store.
// FaultyVfs fails writes; reads cannot be failed there, since SQLite answers
// most of them from its page cache. Lasts until the object goes.
//
// Link with dd_faultyvfs (it brings SQLite).

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

class DeniedReads
{
public:
    DeniedReads(const QSqlDatabase &db, const QString &table) : m_table(table.toUtf8())
    {
        const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
        if (handle.isValid() && std::strcmp(handle.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(handle.constData());
        if (m_db)
            sqlite3_set_authorizer(m_db, &DeniedReads::authorize, this);
    }
    ~DeniedReads()
    {
        if (m_db)
            sqlite3_set_authorizer(m_db, nullptr, nullptr);
    }
    DeniedReads(const DeniedReads &) = delete;
    DeniedReads &operator=(const DeniedReads &) = delete;

    bool active() const { return m_db != nullptr; }

private:
    static int authorize(void *self, int action, const char *first, const char *, const char *,
                         const char *)
    {
        const auto *d = static_cast<const DeniedReads *>(self);
        if (d->m_table == "*")
            return action == SQLITE_SELECT ? SQLITE_DENY : SQLITE_OK;
        if (action == SQLITE_READ && first && sqlite3_stricmp(first, d->m_table.constData()) == 0)
            return SQLITE_DENY;
        return SQLITE_OK;
    }

    QByteArray m_table;
    sqlite3 *m_db = nullptr;
};
