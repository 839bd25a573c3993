#pragma once

#include "core/uRunState.h"
#include "note/uNoteContext.h"
#include "note/uNoteHost.h"
#include "panel/uPanelHost.h"
#include "platform/uSingleInstance.h"
#include "shell/uCommands.h"
#include "shell/uImportCommands.h"
#include "shell/uNotePasses.h"
#include "shell/uReminderCommands.h"
#include "shell/uSaveFailures.h"
#include "shell/uSystemEvents.h"
#include "shell/uTrayController.h"
#include "shell/uWindowManager.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class TData;
class TAppEvents;
class TSession;
class TNoteRecords;
class TSkinsAndGroupsData;
class TClock;
class TfrmTrayMenu;
class TGlobalHotKeys;
class TIdleTime;
class IPrompt;
class TFileWork;
class TBackupCommands;
class ISettingsHost;
class IFileDialogs;

// The hidden main form: the principal window of the running program. It is
// never shown; it owns the tray icon and the commands that act on all notes,
// saves the notes when the user is idle, and reacts to hotkeys, sleep and a
// second start.
class TDudodiRedurMainForm : public QWidget, public INoteHost, public IPanelHost
{
    Q_OBJECT
public:
    static constexpr auto WindowClassName = "TDudodiRedurMainForm";
    static constexpr auto Caption = "QZ7 QuilpyNotes";
    static constexpr int IdleSaveAfterSeconds = 30;
    static constexpr int IdleTimerIntervalMs = 5000;

    TDudodiRedurMainForm(TData &data, TRunState &run, TSession &session, TAppEvents &events,
                         TNoteRecords &records, TSkinsAndGroupsData &skins, TClock &clock,
                         bool compositing, IPrompt &prompt, QWidget *parent = nullptr);
    ~TDudodiRedurMainForm() override;

    void setControlPanel(TfrmTrayMenu *panel);
    // Milliseconds since the user's last keyboard or mouse input; the
    // system-wide reading unless a test gives its own.
    void setIdleSource(std::function<qint64()> source) { m_idleMs = std::move(source); }

    // The steps of the form's creation that need the other windows: the
    // start-up notes are shown, then StartDesktopServices runs from the
    // event loop.
    void finishCreation();
    // Hotkeys, the tray icon and the watches on power, clock, compositor
    // and session: what the notes do not need to be seen.
    void startDesktopServices();

    // Commands on all notes.
    void NewNote(int groupId) override;
    void ShowNotes(const QString &which) override;
    void HideNotes(const QString &which, QObject *caller) override;
    void SaveNotes();
    // The Control Panel's exit, after the user confirmed it.
    void ExitProgram() override;
    // Places the search window and shows it; nothing without one.
    void searchNotes();
    // Brings the recycle bin to the front, or opens it.
    void RecycleBin();
    // Brings the Program Settings dialog to the front, or opens it.
    void programSettings();
    // Opens the About window, or brings the open one forward.
    void About();
    // The program's language was switched: the Control Panel, the search
    // window and the find dialog show its texts.
    // Brings the quick start guide to the front, or opens it.
    void QuickStartGuide();

    // INoteHost
    void noteTextChanged() override;
    QRect controlPanelScreen() const override;
    void noteSaveFailed(TStoreError error) override;
    void noteCreateFailed(TStoreError error) override;
    void noteLockDialogChanged(QWidget *dialog) override;

    // IPanelHost
    void trayDoubleClickAction() override;
    void currentGroupChanged(int groupId) override;
    void panelShown() override;
    void panelClosed() override;
    int noteCount() const override;
    bool searchAvailable() const override;

    // A double click on the tray icon.
    void trayIconDoubleClicked();

    // A second start asked this instance to come forward.
    void onHandOver();
    // A command from the command line, handed over by a later start or
    // given to this one; the answer is the exit code of that start.
    TInstanceReply runCommand(const TInstanceCommand &command);
    // Without a notification area nobody sees the tray icon: the first such
    // start tells the user, once, how to reach the Control Panel. True when
    // the notice was shown now.
    bool tellOnceHowToReachThePanel(bool trayAvailable);

    // What reminders do to the notes, and a note's reminder dialog.
    TReminderCommands &reminders() { return m_reminders; }

    void IdleTimerTimer();
    void OnWMTimeChange();
    void OnWMPower(bool suspending);
    // The session manager asks the program to save its state; the session
    // goes on (a checkpoint) or ends later with its own request. Every note
    // is saved and the database file brought up to date; nothing closes.
    void onCommitDataRequest();

    void RegisterGlobalHotKeys();
    void UnRegisterGlobalHotKeys();
    void ShowRegisterGlobalHotKeysResults(QWidget *owner);
    void onHotKey(int id);
    void runHotKeyCommand(THotKeyCommand command);

    // The one way the program ends: dialogs closed, hotkeys off, every note
    // closed and saved. When notes could not be saved the user's own exit
    // asks whether to quit anyway; false when the answer is No (the program
    // then runs on with those notes open). Otherwise the program object
    // finishes through onShutdown (database, lock, event loop).
    bool shutdown(TShutdownReason reason);
    bool shutDown() const { return m_shutDown; }
    std::function<void(TShutdownReason)> onShutdown;

    bool idleTimerActive() const { return m_idleTimer.isActive(); }
    TTrayController &tray() const { return *m_tray; }
    TNoteContext &noteContext() { return m_noteContext; }
    TGlobalHotKeys *hotKeys() const { return m_system->hotKeys(); }
    int handOverCount() const { return m_handOvers; }
    TWindowManager &windows() { return m_windows; }
    const TSaveFailures &saveFailures() const { return m_failures; }

    // Work on the database file (backup, restore) and the commands of the
    // settings' Advanced page; set by the program object after creation.
    void setFileWork(TFileWork *fileWork, TBackupCommands *backupCommands)
    {
        m_fileWork = fileWork;
        m_backupCommands = backupCommands;
    }
    TFileWork *fileWork() const { return m_fileWork; }
    TBackupCommands *backupCommands() const { return m_backupCommands; }
    // The folder dialog of Import notes; set by the program object.
    void setFileDialogs(IFileDialogs *dialogs) { m_fileDialogs = dialogs; }

    // Import notes of the Control Panel, when the program has its dialogs.
    void importNotesFromDialog();
    TImportCommands &importCommands() { return m_import; }

    // Sync now of the settings page goes here; false when sync is off.
    void setSyncNow(std::function<bool()> syncNow) { m_syncNow = std::move(syncNow); }

signals:
    void handOverReceived();
    // A hide pass of the user's (not the one at the end) is over.
    void notesHidden();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int currentGroup() const;
    // What the dialogs that work on the database are handed.
    TDialogContext dialogContext();
    TColourThemeSource colourThemes() const;
    // Runs a pass over the notes; failed saves in it are told once after it.
    void runPass(const std::function<void()> &pass);
    void watchForSavesAgain();

    TData &m_data;
    TRunState &m_run;
    TSession &m_session;
    TAppEvents &m_events;
    TNoteRecords &m_records;
    TSkinsAndGroupsData &m_skins;
    TClock &m_clock;
    IPrompt &m_prompt;
    TWindowManager m_windows;
    TSaveFailures m_failures;
    // While the user has been told of a failed save: looks for the moment
    // every open note is saved again.
    QTimer m_savedAgainWatch;
    TNoteContext m_noteContext;
    TNotePasses m_passes;
    TImportCommands m_import;
    TReminderCommands m_reminders;
    TfrmTrayMenu *m_panel = nullptr;
    TTrayController *m_tray = nullptr;
    QTimer m_idleTimer;
    bool m_shutDown = false;
    bool m_shuttingDown = false;
    std::optional<TShutdownReason> m_forcedEnd;
    TRemindersHold m_standbyHold;
    TRemindersHold m_shutdownHold;
    int m_handOvers = 0;
    std::function<qint64()> m_idleMs;
    TIdleTime *m_idleTime = nullptr;
    TSystemEvents *m_system = nullptr;
    TFileWork *m_fileWork = nullptr;
    TBackupCommands *m_backupCommands = nullptr;
    IFileDialogs *m_fileDialogs = nullptr;
    std::unique_ptr<ISettingsHost> m_settingsHost;
    std::function<bool()> m_syncNow;
};
