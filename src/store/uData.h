#pragma once

#include "uDatabase.h"
#include "uFilesAndPaths.h"
#include "uSettings.h"
#include "uSettingsRecords.h"
#include "uStoreConnection.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QSemaphore>
#include <QString>

#include <atomic>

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
    void CreateDataFolder();
    void WriteSettingsDefaults();
    void MoveLegacyDatabase();
    Database::OpenResult OpenDatabase(const Database::AfterStep400 &afterStep400 = {});
    void ReadEMailSettings();
    void ReadGeneralSettings();
    void ReadHotKeys();

    // Closes the database after writing its log back; the orderly exit.
    void CloseDatabase();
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

    // Settings records (copies; refreshed from the settings file).
    TFilesAndPaths FilesAndPaths;
    TGeneralSettings GeneralSettings;
    TEMailSettings EMailSettings;
    THotKeys HotKeys{};

    // Run-state shared with the worker threads.
    std::atomic<bool> Closing{false};
    std::atomic<bool> CanClose{true};
    std::atomic<bool> ShowingNotes{false};
    std::atomic<bool> HidingNotes{false};
    std::atomic<bool> StopShowing{false};
    std::atomic<bool> RemindersOnHold{false};
    std::atomic<bool> TasksChanged{true};
    std::atomic<bool> TaskFiring{false};
    std::atomic<bool> NoteCreationDone{true};
    std::atomic<bool> CreatingNewNote{true};

    // Native ids of the open note last activated and of the open dialogs of
    // each kind; 0 when there is none.
    std::atomic<quintptr> ActiveNoteWindow{0};
    std::atomic<quintptr> LockDialogWindow{0};
    std::atomic<quintptr> SendMailDialogWindow{0};
    std::atomic<quintptr> RecycleBinWindow{0};
    std::atomic<quintptr> ReminderDialogWindow{0};
    std::atomic<quintptr> TranslateEditorWindow{0};

    std::atomic<int> TaskNoteCount{0};
    std::atomic<int> LockedNoteCount{0};
    qint16 StartupGroupCount = 0;

    // Serialises the passes over the notes (show, hide, a firing reminder).
    // Every wait is bounded: a waiter gives up after NotesPassWait and goes on.
    QRecursiveMutex NotesPassLock;
    static constexpr int NotesPassWaitMs = 5000;
    bool tryLockNotesPass() { return NotesPassLock.tryLock(NotesPassWaitMs); }

    QMutex MailLock;             // one e-mail at a time
    QSemaphore TaskThreadDone;   // released by the reminder thread as it ends

    // The last note identity made in this run ("0" before the first).
    QString LastUniqueID = QStringLiteral("0");
    // Group of the note last created, opened or activated; note dialogs take
    // its colours.
    int CurrentNoteGroup = 1;
    // Cascade of new notes: 0, 20, ... 100, then 0 again; reset by a hide pass.
    quint16 NewNoteOffset = 0;

    static constexpr int TargetSchemaVersion = Database::TargetVersion;

private:
    QString m_connectionName;
    TSettingsService m_settings;
};
