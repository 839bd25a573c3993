#pragma once

#include "core/uAppEvents.h"
#include "core/uRunState.h"
#include "core/uSession.h"
#include "platform/uSingleInstance.h"
#include "store/uColourThemeSource.h"
#include "store/uDialogContext.h"
#include "sync/uSyncScheduler.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TData;
class TNoteRecords;
class TSkinsAndGroupsData;
class TfrmTrayMenu;
class TDudodiRedurMainForm;
class TTaskManagerThread;
class TTerminationSignals;
class TClock;
class IPrompt;
class IFileDialogs;
class TFileWork;
class TFileWorkHost;
class TAutoBackup;
class TBackupCommands;
class TSyncCommands;
class TSyncLocalNotesBridge;
class TSyncNoteWindows;
enum class TShutdownReason;

// The running program: creates the long-lived objects in their fixed order
// (data module, skins, Control Panel, main form), hands each the parts it
// uses, and tears them down in order at the end. It owns what runs on the
// data: the run state shared with the worker threads, the user's session
// and the app-wide news.
class TWindowStacking;

class TProgram : public QObject
{
    Q_OBJECT
public:
    TProgram(TSingleInstance &instance, TClock &clock, IPrompt &prompt, QObject *parent = nullptr);
    ~TProgram() override;

    enum class StartResult { Running, Failed };
    // Runs the start-up up to the point where the message loop takes over.
    // On failure the user has been told why and exitCode() says how to end.
    StartResult start();
    int exitCode() const { return m_exitCode; }
    // A command of the command line that started this copy: run once the
    // program is up, as if a later start had handed it over.
    void setStartCommand(const TInstanceCommand &command) { m_startCommand = command; }

    TData &data() const { return *m_data; }
    TRunState &run() { return m_run; }
    TSession &session() { return m_session; }
    TAppEvents &events() { return m_events; }
    TDudodiRedurMainForm &mainForm() const { return *m_mainForm; }

    // Sends a fired reminder's note by e-mail, without a status window.
    // Called on the reminder thread; set it before start().
    using ReminderMailer =
            std::function<void(const QString &to, const QString &subject, const QString &body)>;
    void setReminderMailer(ReminderMailer mailer) { m_reminderMailer = std::move(mailer); }

    // Makes the runner of one sync from the settings and the password; the
    // sync engine's unless a test sets its own before start().
    void setSyncRunnerFactory(TSyncScheduler::TRunnerFactory factory)
    {
        m_syncRunnerFactory = std::move(factory);
    }
    // The keyring's sync password, read on the sync thread (default: the
    // desktop's keyring). Set it before start().
    void setSyncPasswordSource(TSyncScheduler::TPasswordSource source)
    {
        m_syncPasswordSource = std::move(source);
    }
    TSyncCommands *syncCommands() const { return m_sync.get(); }

    // The reminder thread (none while it is stopped). Stopping waits for it
    // at most waitMs; a restore stops it and starts it again.
    void startReminderThread();
    void stopReminderThread(int waitMs);
    TTaskManagerThread *reminderThread() const { return m_reminderThread.get(); }

    // Orderly exit, as from the Control Panel's exit command.
    void ExitProgram();
    // The event loop is ending without the program having shut down (the
    // session manager's end of the session): shut down now, asking nothing.
    void onApplicationQuit();

private:
    bool createDataModule();
    void createSkinsModule();
    bool createMainForm();
    void createPanelAndSearch();
    void createFileWork();
    void createSync();
    void endSyncWithWindows();
    void stopAutomaticBackup();
    void finishExit(TShutdownReason reason);
    void endSessionNow();
    void endOnSignal();
    void closeDataModule();
    void showStartupError(const QString &text);
    TDialogContext dialogContext();
    TColourThemeSource colourThemes() const;

    TSingleInstance &m_instance;
    TClock &m_clock;
    IPrompt &m_prompt;
    // Before every part that is handed them, so they outlive them all.
    TRunState m_run;
    TSession m_session;
    TAppEvents m_events;
    std::unique_ptr<TData> m_data;
    std::unique_ptr<TNoteRecords> m_records;
    std::unique_ptr<TSkinsAndGroupsData> m_skins;
    std::unique_ptr<TDudodiRedurMainForm> m_mainForm;
    std::unique_ptr<TfrmTrayMenu> m_trayMenu;
    std::unique_ptr<TFileWorkHost> m_fileWorkHost;
    std::unique_ptr<TFileWork> m_fileWork;
    std::unique_ptr<IFileDialogs> m_fileDialogs;
    std::unique_ptr<TBackupCommands> m_backupCommands;
    std::unique_ptr<TAutoBackup> m_autoBackup;
    std::unique_ptr<TTaskManagerThread> m_reminderThread;
    ReminderMailer m_reminderMailer;
    TSyncScheduler::TRunnerFactory m_syncRunnerFactory;
    TSyncScheduler::TPasswordSource m_syncPasswordSource;
    std::unique_ptr<TSyncNoteWindows> m_syncWindows;
    std::shared_ptr<TSyncLocalNotesBridge> m_syncBridge;
    std::unique_ptr<TSyncCommands> m_sync;
    std::optional<TInstanceCommand> m_startCommand;
    TTerminationSignals *m_signals = nullptr;
    TWindowStacking *m_stacking = nullptr;
    int m_exitCode = 0;
    bool m_exiting = false;
    int m_mailWaitMs = 0;
};
