#pragma once

#include "files/uFilesAndPaths.h"
#include "files/uSettings.h"
#include "files/uSettingsRecords.h"
#include "store/uDatabase.h"
#include "store/uStoreConnection.h"

#include <QObject>
#include <QString>

class QSqlDatabase;

// The data module: paths, settings records and the database connection of
// the user-interface thread, with the steps that open and close it. It is
// created first and lives until the program ends. What runs on it (the
// run state, the session, the app events) belongs to the program object,
// which hands each part what it uses.
class TData : public QObject
{
    Q_OBJECT
public:
    explicit TData(const TFilesAndPaths &paths, QObject *parent = nullptr);
    ~TData() override;

    // Steps of the module's creation, in the order start-up runs them.
    // Creates the data folder, private to the user (0700).
    void createDataFolder();
    // True when the settings file was created now: a first start.
    bool WriteSettingsDefaults();
    void MoveLegacyDatabase();
    Database::OpenResult OpenDatabase(const Database::AfterStep400 &afterStep400 = {});
    // Reads the settings file again; the records below follow it.
    void readSettings();

    // Closes the database after writing its log back; the orderly exit.
    void closeDatabase();
    // Writes the committed changes from the log into the database file while
    // the program goes on; false when the checkpoint could not complete.
    bool flushDatabase();

    // The connection of the user-interface thread, for store classes. Only
    // that thread may use it; a worker thread opens a TWorkerConnection.
    TStoreConnection connection() const;
    // The connection itself, for the store library only.
    QSqlDatabase database() const;
    bool isDatabaseOpen() const;

    // The settings file. Changes written through it refresh the records
    // below at once.
    TSettingsService &settings() { return m_settings; }

private:
    // First of the members: the settings records below refer into it.
    TSettingsService m_settings;

public:
    TFilesAndPaths FilesAndPaths;
    // The values the running program follows, as the settings service
    // holds them; only the service changes them.
    const TGeneralSettings &GeneralSettings;
    const TEMailSettings &EMailSettings;
    const THotKeys &HotKeys;

    static constexpr int TargetSchemaVersion = Database::TargetVersion;

private:
    QString m_connectionName;
};
