/*
 * Holds the settings and the named database connection, and passes the file work on to the
 * settings service and the Database functions. The connection is kept by name only and looked up
 * at each use, so no member holds a handle that would block its removal. Opening registers the
 * name; closing flushes, closes and unregisters it.
 */
#include "store/uData.h"

#include "files/uSettings.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

TData::TData(const TFilesAndPaths &paths, QObject *parent)
    : QObject(parent)
    , m_settings(paths.SettingsFile)
    , FilesAndPaths(paths)
    , GeneralSettings(m_settings.current().general)
    , EMailSettings(m_settings.current().email)
    , HotKeys(m_settings.current().hotKeys)
    , m_connectionName(QLatin1String(Database::ConnectionName))
{
    setObjectName(QStringLiteral("Data"));
}

TData::~TData()
{
    closeDatabase();
}

void TData::createDataFolder()
{
    // A failure shows up when the database file cannot be created.
    Database::MakePrivateFolder(FilesAndPaths.DataFolder);
}

bool TData::WriteSettingsDefaults()
{
    return m_settings.writeDefaults();
}

void TData::MoveLegacyDatabase()
{
    Database::MoveLegacyDatabase(FilesAndPaths);
}

Database::OpenResult TData::OpenDatabase(const Database::AfterStep400 &afterStep400)
{
    return Database::OpenDatabase(m_connectionName, FilesAndPaths.DatabaseFile, afterStep400);
}

void TData::readSettings()
{
    m_settings.reload();
}

TStoreConnection TData::connection() const
{
    return TStoreConnection(m_connectionName);
}

QSqlDatabase TData::database() const
{
    // QtSql connections must not cross threads; worker threads have their own.
    Q_ASSERT(QThread::currentThread() == thread());
    // With false, the lookup hands back a closed connection as it is instead of opening it.
    return QSqlDatabase::database(m_connectionName, false);
}

bool TData::isDatabaseOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && database().isOpen();
}

void TData::closeDatabase()
{
    // Makes a second call harmless, such as the destructor's after an explicit close.
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        // The handle must be gone before removeDatabase, which otherwise warns that the connection
        // is still in use; hence the inner block.
        QSqlDatabase db = database();
        if (db.isOpen()) {
            Database::Flush(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool TData::flushDatabase()
{
    if (!isDatabaseOpen())
        return false;
    // The first column is 1 when a reader or writer kept the checkpoint
    // from finishing.
    QSqlQuery q(database());
    return q.exec(QStringLiteral("PRAGMA wal_checkpoint(FULL)")) && q.next()
            && q.value(0).toInt() == 0;
}
