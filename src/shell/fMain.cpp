#include "shell/fMain.h"

#include "appearance/uSkinsAndGroupsData.h"
#include "i18n/uLanguage.h"
#include "mail/fSendEMailDlg.h"
#include "note/uNoteRegistry.h"
#include "note/uNoteWindow.h"
#include "panel/fAbout.h"
#include "panel/fProgramSettings.h"
#include "panel/fQuickStartGuide.h"
#include "panel/fTrayMenu.h"
#include "platform/uClock.h"
#include "platform/uIdleTime.h"
#include "platform/uPrompt.h"
#include "search/fRecycleBin.h"
#include "search/fSearch.h"
#include "shell/uCommands.h"
#include "shell/uMainSettingsHost.h"
#include "store/uData.h"
#include "store/uNoteRecords.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QPointer>
#include <QScreen>

#include <cstdio>

TDudodiRedurMainForm::TDudodiRedurMainForm(TData &data, TRunState &run, TSession &session,
                                           TAppEvents &events, TNoteRecords &records,
                                           TSkinsAndGroupsData &skins, TClock &clock,
                                           bool compositing, IPrompt &prompt, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_data(data)
    , m_run(run)
    , m_session(session)
    , m_events(events)
    , m_records(records)
    , m_skins(skins)
    , m_clock(clock)
    , m_prompt(prompt)
    , m_failures(prompt)
    , m_noteContext { run,
                      session,
                      data.GeneralSettings,
                      data.EMailSettings,
                      data.FilesAndPaths,
                      records,
                      skins,
                      clock,
                      this,
                      compositing }
    , m_passes(data, records, m_noteContext)
    , m_import(data, records, skins, clock, prompt, m_noteContext,
               [this] { return currentGroup(); })
    , m_reminders(dialogContext(), clock, prompt, m_windows, m_noteContext)
{
    setObjectName(QLatin1String(WindowClassName));
    setWindowTitle(QLatin1String(Caption));
    // Kept tiny and never shown: the program lives in the tray.
    resize(1, 1);
    setAttribute(Qt::WA_DontShowOnScreen);

    m_idleTimer.setInterval(IdleTimerIntervalMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &TDudodiRedurMainForm::IdleTimerTimer);
    m_savedAgainWatch.setInterval(1000);
    connect(&m_savedAgainWatch, &QTimer::timeout, this, &TDudodiRedurMainForm::watchForSavesAgain);

    m_noteContext.openReminderDialog = [this](QWidget *note, const QString &uniqueId,
                                              const QString &subject) {
        m_reminders.openDialog(note, uniqueId, subject);
    };

    m_passes.setBeforeHide([this] {
        m_idleTimer.stop();
        if (m_panel)
            m_panel->close();
    });

    // A note's "Send to e-mail": the dialog is modal and known to the window
    // manager while open (the reminders wait, the end of the session closes it).
    m_noteContext.sendEMail = [this](QWidget *owner, const QString &subject,
                                     const QStringList &body) {
        // Made on the heap: the note owns it, and a note closed meanwhile (a
        // hide pass, the end of the session) takes it along.
        const QPointer<TfrmSendEMail> dialog =
                new TfrmSendEMail(dialogContext(), m_prompt, subject, body, owner);
        m_windows.setWindow(TWindowKind::SendMailDialog, dialog);
        dialog->exec();
        m_windows.setWindow(TWindowKind::SendMailDialog, nullptr);
        delete dialog.data();
    };

    m_idleTime = new TIdleTime(clock, this);
    m_idleMs = [this] { return m_idleTime->msSinceLastInput(); };

    m_system = new TSystemEvents(compositing, this);
    connect(m_system, &TSystemEvents::hotKey, this, &TDudodiRedurMainForm::onHotKey);
    // Queued: the portal's answer arrives in the middle of its own work,
    // which a modal message must not run inside.
    connect(
            m_system, &TSystemEvents::hotKeysFellBack, this,
            [this] { TellHotKeysFallbackOnce(m_data.settings(), m_prompt, nullptr); },
            Qt::QueuedConnection);
    connect(
            m_system, &TSystemEvents::suspending, this, [this] { OnWMPower(true); },
            Qt::DirectConnection);
    connect(
            m_system, &TSystemEvents::resumed, this, [this] { OnWMPower(false); },
            Qt::DirectConnection);
    connect(m_system, &TSystemEvents::clockChanged, this, &TDudodiRedurMainForm::OnWMTimeChange);
    // Without a compositor the shadow's margin would show black: notes drop
    // it when the compositor stops and take it back when it returns.
    connect(m_system, &TSystemEvents::compositingChanged, this, [this](bool active) {
        m_noteContext.compositing = active;
        for (INoteWindow *note : NoteRegistry::all())
            note->setShadowShown(active);
    });
    connect(m_system, &TSystemEvents::commitDataRequested, this,
            &TDudodiRedurMainForm::onCommitDataRequest, Qt::DirectConnection);

    m_tray = new TTrayController(skins, records, this);
    connect(&m_events, &TAppEvents::languageSwitched, m_tray, &TTrayController::updateHint);
    connect(m_tray, &TTrayController::doubleClicked, this,
            &TDudodiRedurMainForm::trayDoubleClickAction);
}

TDudodiRedurMainForm::~TDudodiRedurMainForm() = default;

TDialogContext TDudodiRedurMainForm::dialogContext()
{
    return { m_data.connection(), m_run, m_data.settings(), colourThemes(), m_events };
}

TColourThemeSource TDudodiRedurMainForm::colourThemes() const
{
    return { m_data.GeneralSettings, m_session, m_data.FilesAndPaths };
}

void TDudodiRedurMainForm::setControlPanel(TfrmTrayMenu *panel)
{
    m_panel = panel;
    if (m_panel) {
        connect(m_panel, &TfrmTrayMenu::searchRequested, this, &TDudodiRedurMainForm::searchNotes);
        connect(m_panel, &TfrmTrayMenu::recycleBinRequested, this,
                &TDudodiRedurMainForm::RecycleBin);
        connect(m_panel, &TfrmTrayMenu::settingsRequested, this,
                &TDudodiRedurMainForm::programSettings);
        connect(m_panel, &TfrmTrayMenu::aboutRequested, this, &TDudodiRedurMainForm::About);
        connect(m_panel, &TfrmTrayMenu::quickStartRequested, this,
                &TDudodiRedurMainForm::QuickStartGuide);
        connect(m_panel, &TfrmTrayMenu::importRequested, this,
                &TDudodiRedurMainForm::importNotesFromDialog);
    }
    m_tray->setControlPanel(panel);
}

void TDudodiRedurMainForm::finishCreation()
{
    if (m_skins.startupGroupCount() != 0)
        ShowNotes(QStringLiteral("ONSTARTUP"));
    // After the notes, so the guide opens in front of them.
    if (QuickStartGuide::opensAtStartup(m_data.GeneralSettings.PopupQuickStart,
                                        m_data.GeneralSettings.LanguageID))
        QuickStartGuide();

    // The rest waits until the event loop has drawn the notes: its X round
    // trips (the hotkey grabs) would queue behind the windows just made,
    // and the notes would be painted that much later. A timeout of 0 runs
    // once the window system's pending events are handled.
    QTimer::singleShot(0, this, &TDudodiRedurMainForm::startDesktopServices);
}

void TDudodiRedurMainForm::startDesktopServices()
{
    if (m_shuttingDown || m_shutDown || m_system->started())
        return;
    m_system->start();
    RegisterGlobalHotKeys();
    m_tray->start();
}

int TDudodiRedurMainForm::currentGroup() const
{
    return m_panel ? m_panel->currentGroup() : m_data.GeneralSettings.NewNoteGroup;
}

// --- Control Panel ----------------------------------------------------------

void TDudodiRedurMainForm::trayIconDoubleClicked()
{
    trayDoubleClickAction();
}

void TDudodiRedurMainForm::trayDoubleClickAction()
{
    if (m_run.ShowingNotes || m_run.Closing || m_run.HidingNotes)
        return;
    const auto action = ::trayDoubleClickAction(m_data.GeneralSettings.TrayIconDblClickAction);
    if (!action)
        return;
    switch (*action) {
    case TTrayDoubleClickAction::NewNote:
        // A note window still being created: the double click is not doubled.
        if (!m_run.NoteCreationDone())
            return;
        NewNote(currentGroup());
        break;
    case TTrayDoubleClickAction::ShowCurrentGroup:
        ShowNotes(QString::number(currentGroup()));
        break;
    }
}

void TDudodiRedurMainForm::currentGroupChanged(int)
{
    m_tray->updateIcon();
}

void TDudodiRedurMainForm::panelShown()
{
    m_tray->panelShown();
    // The panel's opening hides the formatting toolbar of the active note.
    if (INoteWindow *note = NoteRegistry::find(m_session.activeNoteWindow()))
        note->noteNotify(TNoteNotify::HideToolbar);
}

void TDudodiRedurMainForm::panelClosed()
{
    m_tray->panelClosed();
}

int TDudodiRedurMainForm::noteCount() const
{
    return m_records.noteCount();
}

bool TDudodiRedurMainForm::searchAvailable() const
{
    return m_windows.isOpen(TWindowKind::Search);
}

void TDudodiRedurMainForm::searchNotes()
{
    QWidget *search = m_windows.window(TWindowKind::Search);
    if (!search)
        return;
    // On a single monitor the middle of the screen; with several, the middle
    // of the one nearest to the Control Panel.
    QScreen *screen = QGuiApplication::primaryScreen();
    if (QGuiApplication::screens().size() > 1 && m_panel) {
        if (QScreen *near = QGuiApplication::screenAt(m_panel->geometry().center()))
            screen = near;
    }
    if (screen) {
        QRect frame = search->frameGeometry();
        frame.moveCenter(screen->geometry().center());
        search->move(frame.topLeft());
    }
    m_windows.bringUp(TWindowKind::Search, {});
}

void TDudodiRedurMainForm::importNotesFromDialog()
{
    if (m_fileDialogs)
        m_import.importFromDialog(*m_fileDialogs);
}

void TDudodiRedurMainForm::RecycleBin()
{
    m_windows.bringUp(TWindowKind::RecycleBin, [this] {
        return new TfrmRecycleBin(dialogContext(), m_records, m_skins, m_prompt);
    });
}

void TDudodiRedurMainForm::About()
{
    m_windows.bringUp(TWindowKind::About,
                      [this] { return new TfrmAbout(colourThemes(), m_prompt); });
}

void TDudodiRedurMainForm::programSettings()
{
    if (!m_settingsHost) {
        TMainSettingsHost::TActions actions;
        actions.hideAllNotes = [this] { HideNotes(QStringLiteral("ALL"), nullptr); };
        actions.languageSwitched = [this] { emit m_events.languageSwitched(); };
        actions.backupCommands = [this] { return m_backupCommands; };
        actions.syncNow = [this] { return m_syncNow && m_syncNow(); };
        actions.groupsReordered = [this] {
            if (m_panel)
                m_panel->RebuildGroupIcons();
            if (auto *search = qobject_cast<TfrmSearch *>(m_windows.window(TWindowKind::Search)))
                search->markScopesStale();
            m_tray->updateIcon();
        };
        m_settingsHost = std::make_unique<TMainSettingsHost>(*m_system, m_data.settings(), m_prompt,
                                                             m_windows, std::move(actions));
    }
    m_windows.bringUp(TWindowKind::Settings, [this] {
        return new TfrmProgramSettings(dialogContext(), m_data.FilesAndPaths, m_skins,
                                       *m_settingsHost);
    });
}

void TDudodiRedurMainForm::QuickStartGuide()
{
    m_windows.bringUp(TWindowKind::QuickStartGuide,
                      [this] { return new TfrmQuickStartGuide(m_data.settings()); });
}

QRect TDudodiRedurMainForm::controlPanelScreen() const
{
    if (!m_panel)
        return {};
    QScreen *screen = QGuiApplication::screenAt(m_panel->geometry().center());
    return screen ? screen->geometry() : QRect();
}

void TDudodiRedurMainForm::onHandOver()
{
    ++m_handOvers;
    m_tray->show();
    if (m_tray->menuMayPop())
        m_tray->popUpControlPanel(QCursor::pos());
    emit handOverReceived();
}

// --- Commands on all notes -------------------------------------------------

void TDudodiRedurMainForm::NewNote(int groupId)
{
    if (m_panel)
        m_panel->close();
    NoteWindows::openNew(m_noteContext, groupId);
}

void TDudodiRedurMainForm::ShowNotes(const QString &which)
{
    // A show pass may close the other groups' notes at its end.
    runPass([&] { m_passes.ShowNotes(which); });
}

void TDudodiRedurMainForm::HideNotes(const QString &which, QObject *caller)
{
    runPass([&] { m_passes.HideNotes(which, caller); });
    emit notesHidden();
}

void TDudodiRedurMainForm::SaveNotes()
{
    if (m_panel)
        m_panel->close();
    runPass([&] { m_passes.SaveNotes(); });
}

void TDudodiRedurMainForm::runPass(const std::function<void()> &pass)
{
    const QList<TStoreError> failed = m_failures.collect(pass);
    if (!failed.isEmpty())
        m_failures.reportPass(failed);
    watchForSavesAgain();
}

void TDudodiRedurMainForm::noteSaveFailed(TStoreError error)
{
    m_failures.noteSaveFailed(error);
    if (m_failures.quiet() && !m_savedAgainWatch.isActive())
        m_savedAgainWatch.start();
}

void TDudodiRedurMainForm::noteCreateFailed(TStoreError error)
{
    // The window that failed is gone, and its creation ended with it: the
    // next double click on the tray icon may try again.
    m_failures.noteCreateFailed(error);
}

void TDudodiRedurMainForm::noteLockDialogChanged(QWidget *dialog)
{
    m_windows.setWindow(TWindowKind::LockDialog, dialog);
}

void TDudodiRedurMainForm::watchForSavesAgain()
{
    if (!m_failures.quiet()) {
        m_savedAgainWatch.stop();
        return;
    }
    // A note whose write failed keeps its changes marked; once none is left
    // so, saving works again and the next failure is worth a message.
    for (INoteWindow *note : NoteRegistry::all()) {
        if (note->hasUnsavedChanges()) {
            if (!m_savedAgainWatch.isActive())
                m_savedAgainWatch.start();
            return;
        }
    }
    m_failures.savesSucceeded();
    m_savedAgainWatch.stop();
}

void TDudodiRedurMainForm::noteTextChanged()
{
    if (!m_idleTimer.isActive())
        m_idleTimer.start();
}

void TDudodiRedurMainForm::IdleTimerTimer()
{
    if (m_run.TaskFiring)
        return;
    if (m_run.Closing) {
        m_idleTimer.stop();
        return;
    }
    if (m_windows.databaseDialogOpen())
        return;
    const qint64 idleSeconds = m_idleMs() / 1000;
    if (idleSeconds <= IdleSaveAfterSeconds)
        return;
    const TRemindersHold hold = m_run.holdReminders();
    m_idleTimer.stop();
    runPass([&] { m_passes.SaveNotes(); });
}

void TDudodiRedurMainForm::OnWMTimeChange()
{
    if (m_records.hasTasks())
        m_run.TasksChanged = true;
}

void TDudodiRedurMainForm::OnWMPower(bool suspending)
{
    m_idleTimer.stop();
    if (suspending) {
        SaveNotes();
        m_standbyHold = m_run.holdReminders();
    } else {
        m_standbyHold.release();
        m_run.TasksChanged = true;
    }
}

// --- Hotkeys ----------------------------------------------------------------

void TDudodiRedurMainForm::RegisterGlobalHotKeys()
{
    m_system->registerHotKeys(m_data.settings());
}

void TDudodiRedurMainForm::UnRegisterGlobalHotKeys()
{
    m_system->unregisterHotKeys();
}

void TDudodiRedurMainForm::ShowRegisterGlobalHotKeysResults(QWidget *owner)
{
    TellHotKeyFailures(m_data.HotKeys, m_prompt, owner);
}

void TDudodiRedurMainForm::onHotKey(int id)
{
    if (id >= int(THotKeyCommand::NewNote) && id <= int(THotKeyCommand::HideAllNotes))
        runHotKeyCommand(THotKeyCommand(id));
}

void TDudodiRedurMainForm::runHotKeyCommand(THotKeyCommand command)
{
    switch (command) {
    case THotKeyCommand::NewNote:
        if (m_run.ShowingNotes)
            return;
        NewNote(currentGroup());
        break;
    case THotKeyCommand::SearchNotes:
        // As the Control Panel's menu item: only where it would be offered.
        if (noteCount() > 0)
            searchNotes();
        break;
    case THotKeyCommand::ShowAllNotes:
        ShowNotes(QStringLiteral("ALL"));
        break;
    case THotKeyCommand::HideAllNotes:
        HideNotes(QStringLiteral("ALL"), nullptr);
        break;
    }
}

// --- Ending -----------------------------------------------------------------

void TDudodiRedurMainForm::ExitProgram()
{
    shutdown(TShutdownReason::UserExit);
}

bool TDudodiRedurMainForm::shutdown(TShutdownReason reason)
{
    if (m_shutDown)
        return true;
    if (m_shuttingDown) {
        // The session or a signal ends the program while the exit is under
        // way (the quit question may be open): no answer can hold it back.
        if (reason != TShutdownReason::UserExit)
            m_forcedEnd = reason;
        return true;
    }
    m_shuttingDown = true;
    m_forcedEnd.reset();
    m_run.StopShowing = true;
    m_run.Closing = true;
    // Held until the program ends, or given back when the user keeps it.
    m_shutdownHold = m_run.holdReminders();
    m_run.TasksChanged = false;
    m_idleTimer.stop();
    if (m_panel)
        m_panel->close();
    m_windows.closeAll();
    UnRegisterGlobalHotKeys();

    // Closing is set: every note closes and saves, those marked to stay too.
    // A note whose write fails stays open with its text.
    const QList<TStoreError> failed =
            m_failures.collect([&] { m_passes.HideNotes(QStringLiteral("ALL"), nullptr); });
    if (!failed.isEmpty() && reason == TShutdownReason::UserExit && !m_forcedEnd) {
        const bool quit = m_failures.askQuitAnyway(failed);
        if (m_forcedEnd)
            reason = *m_forcedEnd;
        else if (!quit) {
            // The user keeps the program, and the unsaved notes with it.
            m_run.Closing = false;
            m_run.StopShowing = false;
            m_shutdownHold.release();
            m_run.TasksChanged = true;
            m_shuttingDown = false;
            RegisterGlobalHotKeys();
            // The idle save tries those notes again.
            m_idleTimer.start();
            watchForSavesAgain();
            return false;
        }
    } else if (!failed.isEmpty()) {
        // Nobody can be asked now; whoever ended the session may read why.
        std::fprintf(stderr, "QZ7 DudodiRedur: ending although notes could not be saved: %s\n",
                     qPrintable(TSaveFailures::reasonText(failed.first())));
    }
    reason = m_forcedEnd.value_or(reason);
    m_shuttingDown = false;
    m_shutDown = true;
    m_savedAgainWatch.stop();
    m_tray->hide();
    if (onShutdown)
        onShutdown(reason);
    return true;
}

void TDudodiRedurMainForm::onCommitDataRequest()
{
    if (m_shutDown)
        return;
    m_idleTimer.stop();
    const QList<TStoreError> failed = m_failures.collect([&] { m_passes.SaveNotes(); });
    m_data.flushDatabase();
    // The session manager waits for this handler: the message comes after.
    if (!failed.isEmpty()) {
        QTimer::singleShot(0, this, [this, failed] {
            m_failures.reportPass(failed);
            watchForSavesAgain();
        });
    }
}

void TDudodiRedurMainForm::closeEvent(QCloseEvent *event)
{
    // The form is never shown, but a session manager may still ask it to
    // close: that is an exit like any other.
    event->setAccepted(shutdown(TShutdownReason::UserExit));
}
