#include "uData.h"

#include "uSettings.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>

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
    QDir().mkpath(FilesAndPaths.DataFolder);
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

QSqlDatabase TData::database() const
{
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

bool TData::flushDatabase()
{
    if (!isDatabaseOpen())
        return false;
    // The first column is 1 when a reader or writer kept the checkpoint
    // from finishing.
    QSqlQuery q(database());
    return q.exec(QStringLiteral("PRAGMA wal_checkpoint(FULL)")) && q.next() && q.value(0).toInt() == 0;
}
