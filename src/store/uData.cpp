#include "uData.h"

#include "uSettings.h"

#include <QSqlDatabase>
#include <QThread>

TData::TData(const TFilesAndPaths &paths, QObject *parent)
    : QObject(parent)
    , FilesAndPaths(paths)
    , m_connectionName(QLatin1String(Database::ConnectionName))
{
    setObjectName(QStringLiteral("Data"));
}

TData::~TData()
{
    CloseDatabase();
}

void TData::CreateDataFolder()
{
    // A failure shows up when the database file cannot be created.
    Database::MakePrivateFolder(FilesAndPaths.DataFolder);
}

void TData::WriteSettingsDefaults()
{
    ::WriteSettingsDefaults(FilesAndPaths.SettingsFile);
}

void TData::MoveLegacyDatabase()
{
    Database::MoveLegacyDatabase(FilesAndPaths);
}

Database::OpenResult TData::OpenDatabase(const Database::AfterStep400 &afterStep400)
{
    return Database::OpenDatabase(m_connectionName, FilesAndPaths.DatabaseFile, afterStep400);
}

void TData::ReadEMailSettings()
{
    EMailSettings = ::ReadEMailSettings(FilesAndPaths.SettingsFile);
}

void TData::ReadGeneralSettings()
{
    GeneralSettings = ::ReadGeneralSettings(FilesAndPaths.SettingsFile);
}

void TData::ReadHotKeys()
{
    HotKeys = ::ReadHotKeys(FilesAndPaths.SettingsFile);
}

TStoreConnection TData::connection() const
{
    return TStoreConnection(m_connectionName);
}

void TData::FlushDatabase()
{
    if (!isDatabaseOpen())
        return;
    QSqlDatabase db = database();
    Database::Flush(db);
}

QSqlDatabase TData::database() const
{
    // QtSql connections must not cross threads; worker threads have their own.
    Q_ASSERT(QThread::currentThread() == thread());
    return QSqlDatabase::database(m_connectionName, false);
}

bool TData::isDatabaseOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && database().isOpen();
}

void TData::CloseDatabase()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = database();
        if (db.isOpen()) {
            Database::Flush(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}
