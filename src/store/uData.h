#pragma once

#include "core/uAppEvents.h"
#include "core/uRunState.h"
#include "files/uFilesAndPaths.h"
#include "files/uSettings.h"
#include "files/uSettingsRecords.h"
#include "store/uColourThemeSource.h"
#include "store/uDatabase.h"
#include "store/uDialogContext.h"
#include "store/uStoreConnection.h"

#include <QObject>
#include <QString>

class QSqlDatabase;

// The data module: paths, settings records, the database connection of the
// user-interface thread and the run-state that windows and worker threads
// share. It is created first and lives until the program ends.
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

    // State shared with the worker threads.
    TRunState &run() { return m_run; }
    const TRunState &run() const { return m_run; }
    // What the user is working with (user-interface thread only).
    TSession &session() { return m_session; }
    const TSession &session() const { return m_session; }
    // What a dialog that works on the database is handed.
    TDialogContext dialogContext()
    {
        return { connection(), m_run, m_settings, colourThemes(), m_events };
    }
    // News that windows across the program follow.
    TAppEvents &events() { return m_events; }
    // What the windows' colour themes are read from.
    TColourThemeSource colourThemes() const
    {
        return { GeneralSettings, m_session, FilesAndPaths };
    }

    static constexpr int TargetSchemaVersion = Database::TargetVersion;

private:
    TRunState m_run;
    TAppEvents m_events;
    TSession m_session;
    QString m_connectionName;
};
