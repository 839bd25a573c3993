#include "shell/uProgram.h"

#include "appearance/uSkinsAndGroupsData.h"
#include "files/uKeyring.h"
#include "i18n/uLanguage.h"
#include "mail/uSendEmailThr.h"
#include "note/fFindOnNoteDialog.h"
#include "panel/fTrayMenu.h"
#include "panel/uBackupCommands.h"
#include "platform/uAppIcon.h"
#include "platform/uAutoRun.h"
#include "platform/uClock.h"
#include "platform/uCompositor.h"
#include "platform/uFileDialogs.h"
#include "platform/uPrompt.h"
#include "platform/uShellExecThr.h"
#include "platform/uSingleInstance.h"
#include "platform/uTerminationSignals.h"
#include "platform/uWindowStacking.h"
#include "reminders/uTaskMgrThr.h"
#include "search/fSearch.h"
#include "shell/fMain.h"
#include "shell/uCommands.h"
#include "shell/uFileWorkHost.h"
#include "shell/uSyncCommands.h"
#include "shell/uSyncNoteWindows.h"
#include "shell/uSyncPassword.h"
#include "store/uAutoBackup.h"
#include "store/uData.h"
#include "store/uFileWork.h"
#include "store/uNoteRecords.h"
#include "sync/uSyncEngineRunner.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

namespace {
constexpr auto ApplicationTitle = "QZ7 DudodiRedur";
// How long the exit waits for an e-mail being sent before it ends anyway.
constexpr int MailWaitLimitMs = 30000;
constexpr int MailWaitStepMs = 250;

// Why the notes database cannot be used although it may be perfectly sound.
QString databaseUnusableText(const Database::OpenResult &opened, const QString &file)
{
    const QString path = QDir::toNativeSeparators(file);
    const QString messages = QStringLiteral("messages");
    QString why;
    if (opened.status == Database::OpenStatus::Unreadable) {
        why = LangText(messages, QStringLiteral("MSG_DATAFILEUNREADABLE"),
                       QStringLiteral("You do not have permission to read it. Check the "
                                      "permissions of the file."));
    } else if (opened.status == Database::OpenStatus::Locked) {
        why = LangText(messages, QStringLiteral("MSG_DATAFILELOCKED"),
                       QStringLiteral("Another program is using it. Close that program, then start "
                                      "QZ7 DudodiRedur "
                                      "again."));
    } else {
        switch (opened.writeError) {
        case TStoreError::ReadOnly:
            why = LangText(messages, QStringLiteral("MSG_DATAFILEREADONLY"),
                           QStringLiteral("The file or its folder is read-only. Allow writing to "
                                          "both, then start "
                                          "QZ7 DudodiRedur again."));
            break;
        case TStoreError::DiskFull:
            why = LangText(messages, QStringLiteral("MSG_DATAFILEDISKFULL"),
                           QStringLiteral("The disk is full. Free some space, then start QZ7 "
                                          "DudodiRedur again."));
            break;
        default:
            why = LangText(messages, QStringLiteral("MSG_DATAFILEWRITEERROR"),
                           QStringLiteral("Writing to it failed (%1). Check the disk, then start "
                                          "QZ7 DudodiRedur "
                                          "again."))
                          .arg(opened.error);
            break;
        }
    }
    // Language files hold one line per text: the paragraphs are put together here.
    return LangText(messages, QStringLiteral("MSG_DATAFILECANNOTBEUSED"),
                    QStringLiteral("The notes database \"%1\" cannot be used."))
                   .arg(path)
            + QStringLiteral("\n\n") + why + QStringLiteral("\n\n")
            + LangText(messages, QStringLiteral("MSG_DATAFILELEFTASITWAS"),
                       QStringLiteral("The file has been left as it was."));
}
} // namespace

TProgram::TProgram(TSingleInstance &instance, TClock &clock, IPrompt &prompt, QObject *parent)
    : QObject(parent), m_instance(instance), m_clock(clock), m_prompt(prompt)
{
}

TProgram::~TProgram()
{
    m_instance.setCommandHandler({});
    m_instance.setDeferredCommand(QStringLiteral("sync-now"), {});
    m_instance.setDeferredCommand(QStringLiteral("sync-setup"), {});
    endSyncWithWindows();
    m_sync.reset();
    m_syncWindows.reset();
    stopReminderThread(TTaskManagerThread::StopWaitMs);
    TShellExecuteThread::stopAll();
}

void TProgram::startReminderThread()
{
    if (m_reminderThread || !m_data || !m_mainForm)
        return;
    TTaskActions actions;
    IPrompt *prompt = &m_prompt;
    actions.execProgram = [prompt](const QString &program) {
        TShellExecuteThread::start(program, TShellExecuteMode::ExecProgram, prompt);
    };
    TDudodiRedurMainForm *form = m_mainForm.get();
    actions.popupNote = [form](const QString &uniqueId) { form->reminders().popupNote(uniqueId); };
    actions.reminderFired = [form](const QString &uniqueId) { form->reminders().fired(uniqueId); };
    actions.sendEMail = [this](const QString &to, const QString &subject, const QString &body) {
        if (m_reminderMailer) {
            m_reminderMailer(to, subject, body);
            return;
        }
        // The e-mail settings belong to the user-interface thread, so the
        // send starts there; it runs on a thread of its own and nobody waits.
        QMetaObject::invokeMethod(
                this,
                [this, to, subject, body] {
                    if (m_data && m_data->isDatabaseOpen())
                        TSendEMailThread::sendQuietly(m_run, m_data->EMailSettings, to, subject,
                                                      body.split(u'\n'));
                },
                Qt::QueuedConnection);
    };
    m_reminderThread = std::make_unique<TTaskManagerThread>(m_data->FilesAndPaths.DatabaseFile,
                                                            m_run, m_clock, std::move(actions));
    m_reminderThread->start();
}

void TProgram::stopReminderThread(int waitMs)
{
    if (!m_reminderThread)
        return;
    if (!m_reminderThread->stop(waitMs)) {
        // Still busy after the bound: deleting a running thread would end
        // the program, so it is left to finish and delete itself.
        TTaskManagerThread *thread = m_reminderThread.release();
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        return;
    }
    m_reminderThread.reset();
}

void TProgram::showStartupError(const QString &text)
{
    // Also on stderr: whoever started the program from a terminal or a
    // session script sees why it ended.
    std::fprintf(stderr, "%s\n", qPrintable(text));
    m_prompt.error(nullptr, QLatin1String(ApplicationTitle), text);
}

bool TProgram::createDataModule()
{
    m_data = std::make_unique<TData>(ComputePaths());
    TData &d = *m_data;
    d.createDataFolder();
    if (d.WriteSettingsDefaults() && d.settings().general().AutoRun) {
        // A new profile's settings say "start at log-in": the desktop is told
        // now, so that the box and the session agree from the first start.
        // Only now: an entry the user removed later is not put back.
        AutoRun::WriteAutoRun(true, QCoreApplication::applicationFilePath());
    }
    d.MoveLegacyDatabase();

    const TFilesAndPaths paths = d.FilesAndPaths;
    const Database::OpenResult opened = d.OpenDatabase([paths] { DeleteLanguageFiles(paths); });
    switch (opened.status) {
    case Database::OpenStatus::Opened:
        break;
    case Database::OpenStatus::CannotCreate:
        showStartupError(QStringLiteral("Error: cannot create data file to folder: ")
                         + d.FilesAndPaths.DataFolder);
        return false;
    case Database::OpenStatus::NotADatabase:
        showStartupError(
                QStringLiteral(
                        "The notes database \"%1\" cannot be opened: it is damaged or it is not a "
                        "QZ7 DudodiRedur database (%2).\n\nThe file has been left exactly as it "
                        "was. Move it to another folder or restore a backup, then start "
                        "QZ7 DudodiRedur again.")
                        .arg(QDir::toNativeSeparators(d.FilesAndPaths.DatabaseFile), opened.error));
        return false;
    case Database::OpenStatus::Unreadable:
    case Database::OpenStatus::Locked:
    case Database::OpenStatus::CannotWrite:
        // The file is healthy as far as anyone knows: the user is told what
        // stands in the way, never to throw it away for a backup.
        showStartupError(databaseUnusableText(opened, d.FilesAndPaths.DatabaseFile));
        return false;
    }

    d.readSettings();
    LoadLanguages(d.connection(), d.FilesAndPaths, d.GeneralSettings.LanguageID);
    return true;
}

TDialogContext TProgram::dialogContext()
{
    return { m_data->connection(), m_run, m_data->settings(), colourThemes(), m_events };
}

TColourThemeSource TProgram::colourThemes() const
{
    return { m_data->GeneralSettings, m_session, m_data->FilesAndPaths };
}

void TProgram::createSkinsModule()
{
    m_skins = std::make_unique<TSkinsAndGroupsData>(*m_data);
    const TSkinScanResult scan = m_skins->ScanSkinFolders();
    if (scan.ok)
        return;
    // The program goes on with the groups it had; the user learns why the
    // skins did not change, without a dialog holding the start-up up.
    const QString text =
            QStringLiteral("The skins of QZ7 DudodiRedur are not installed correctly: %1\n\n"
                           "Your notes keep the colour groups they had.")
                    .arg(scan.error);
    std::fprintf(stderr, "%s\n", qPrintable(text));
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("QZ7 DudodiRedur"), text,
                                QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

bool TProgram::createMainForm()
{
    m_records = std::make_unique<TNoteRecords>(*m_data, m_run, m_clock);
    m_mainForm = std::make_unique<TDudodiRedurMainForm>(
            *m_data, m_run, m_session, m_events, *m_records, *m_skins, m_clock,
            Compositor::IsCompositingActive(), m_prompt);
    m_mainForm->onShutdown = [this](TShutdownReason reason) { finishExit(reason); };
    // Before any note opens: synced notes keep the places another screen
    // gave them (TNoteContext::sharedWithOtherScreens).
    const auto followSync = [this] {
        m_mainForm->noteContext().sharedWithOtherScreens = m_data->settings().current().sync.runs();
    };
    followSync();
    connect(&m_data->settings(), &TSettingsService::changed, m_mainForm.get(),
            [followSync](TSettingsRecords records) {
                if (records & TSettingsRecord::Sync)
                    followSync();
            });

    // Clean-up of the tables before any note opens.
    if (!m_records->OpenGroupsTable())
        return false;
    m_records->DeleteExecutedTasks();
    if (!m_records->ResetNoteFlags()) {
        std::fprintf(stderr, "QZ7 DudodiRedur: the notes table could not be prepared; ending.\n");
        ExitProgram();
        return false;
    }
    m_records->OpenRecycledTable();
    startReminderThread();

    m_mainForm->finishCreation();
    // The notes are on their way to the screen before the windows that
    // wait for a click are built.
    createPanelAndSearch();
    createFileWork();
    createSync();

    connect(&m_instance, &TSingleInstance::handOverReceived, m_mainForm.get(),
            &TDudodiRedurMainForm::onHandOver);
    m_instance.setCommandHandler(
            [this](const TInstanceCommand &command) { return m_mainForm->runCommand(command); });
    m_instance.startListening();
    return true;
}

void TProgram::createPanelAndSearch()
{
    m_trayMenu = std::make_unique<TfrmTrayMenu>(m_data->settings(), colourThemes(), m_run, *m_skins,
                                                *m_records, *m_mainForm, m_prompt);
    m_mainForm->setControlPanel(m_trayMenu.get());
    // The search window lives hidden from now on; the window manager owns it.
    TfrmTrayMenu *panel = m_trayMenu.get();
    // The windows that live until the end take a new language's texts at
    // once; every other one takes them when it is next made.
    connect(&m_events, &TAppEvents::languageSwitched, panel, [panel] {
        panel->ApplyTexts();
        panel->RebuildGroupIcons();
    });
    connect(&m_events, &TAppEvents::languageSwitched, this, [] {
        if (TfrmFindOnNoteDialog *find = TfrmFindOnNoteDialog::existing())
            find->ApplyTexts();
    });
    m_mainForm->windows().setWindow(TWindowKind::Search,
                                    new TfrmSearch(dialogContext(), m_mainForm->noteContext(),
                                                   m_prompt,
                                                   [panel] { return panel->currentGroup(); }));
}

void TProgram::createFileWork()
{
    TData &d = *m_data;
    m_fileWorkHost =
            std::make_unique<TFileWorkHost>(d, *m_records, *m_skins, *m_mainForm, m_trayMenu.get());
    m_fileWork =
            std::make_unique<TFileWork>(d, m_run, m_events, *m_records, *m_fileWorkHost, m_clock);
    m_fileDialogs = std::make_unique<TQtFileDialogs>();
    m_backupCommands =
            std::make_unique<TBackupCommands>(*m_fileWork, m_prompt, *m_fileDialogs, m_clock);
    m_mainForm->setFileWork(m_fileWork.get(), m_backupCommands.get());
    m_mainForm->setFileDialogs(m_fileDialogs.get());

    m_autoBackup = std::make_unique<TAutoBackup>(
            d.FilesAndPaths.DatabaseFile, d.FilesAndPaths.DataFolder + QStringLiteral("backups/"),
            m_clock);
    m_autoBackup->setEnabled(d.GeneralSettings.AutoBackup);
    // Connected after the data module's own handler: the record is fresh.
    connect(&d.settings(), &TSettingsService::changed, m_autoBackup.get(),
            [this](TSettingsRecords records) {
                if (records & TSettingsRecord::General)
                    m_autoBackup->setEnabled(m_data->GeneralSettings.AutoBackup);
            });
    // Nobody waits for it: a failure is only worth a line for whoever reads
    // the program's output; the next check tries again.
    connect(m_autoBackup.get(), &TAutoBackup::backupFinished, this,
            [](bool ok, const QString &archive, const QString &error) {
                if (!ok)
                    std::fprintf(stderr, "QZ7 DudodiRedur: the daily backup %s failed: %s\n",
                                 qPrintable(archive), qPrintable(error));
            });
    m_fileWork->addWorker(
            { [this] { m_autoBackup->suspend(); }, [this] { m_autoBackup->resume(); } });
    // The reminder thread has a connection of its own: it must be gone
    // before the database file is copied or replaced.
    m_fileWork->addWorker({ [this] { stopReminderThread(TTaskManagerThread::StopWaitMs); },
                            [this] { startReminderThread(); } });
    m_autoBackup->start();
}

void TProgram::createSync()
{
    TSyncScheduler::TPasswordSource password = m_syncPasswordSource;
    if (!password) {
        auto reader = std::make_shared<TSyncPasswordReader>();
        password = [reader] { return reader->read(); };
    }
    // Nothing of this runs, and no thread starts, until a run is asked for.
    m_syncWindows = std::make_unique<TSyncNoteWindows>(*m_records, *m_skins, *m_mainForm);
    m_syncBridge = std::make_shared<TSyncLocalNotesBridge>(m_syncWindows.get());
    TSyncScheduler::TRunnerFactory factory = m_syncRunnerFactory;
    if (!factory) {
        auto host = std::make_shared<TSyncEngineHost>(m_data->FilesAndPaths.DatabaseFile, m_run,
                                                      m_clock, m_syncBridge);
        // A server with a certificate of a private authority: the bundle
        // named the way OpenSSL programs take it.
        host->setCaFile(qEnvironmentVariable("SSL_CERT_FILE"));
        const auto takeSettings = [this, host] {
            host->setLocalSettings(m_data->GeneralSettings.NotesToKeepInRecycleBin,
                                   m_data->GeneralSettings.NewNoteGroup);
        };
        takeSettings();
        // Connected after the data module's own handler: the record is fresh.
        connect(&m_data->settings(), &TSettingsService::changed, this,
                [takeSettings](TSettingsRecords records) {
                    if (records & TSettingsRecord::General)
                        takeSettings();
                });
        factory = [host](const TSyncSettings &settings, const QString &secret) {
            return TSyncEngineHost::makeRunner(host, settings, secret);
        };
    }
    m_sync = std::make_unique<TSyncCommands>(m_data->settings(), m_clock, std::move(factory),
                                             std::move(password));
    TSyncCommands *sync = m_sync.get();
    sync->showProblemsOn(m_mainForm->tray());
    connect(m_mainForm.get(), &TDudodiRedurMainForm::notesHidden, sync,
            &TSyncCommands::notesHidden);
    m_mainForm->setSyncNow([sync] { return sync->syncNow(); });
    // A sync has a connection of its own to the database file.
    // The run is waited for there; its saves must not wait for this thread
    // meanwhile.
    TSyncLocalNotesBridge *bridge = m_syncBridge.get();
    m_fileWork->addWorker({ [sync, bridge] {
                               const TSyncHoldOff holdOff(bridge);
                               sync->scheduler().suspend();
                           },
                            [sync] { sync->scheduler().resume(); } });
    m_instance.setDeferredCommand(
            QStringLiteral("sync-now"),
            [this](const TInstanceCommand &, const TSingleInstance::ReplyFunction &reply) {
                if (m_exiting || !m_sync)
                    reply({ 1, QStringLiteral("the program is ending") });
                else
                    m_sync->syncNowFromCommandLine(reply);
            });
    m_instance.setDeferredCommand(
            QStringLiteral("sync-setup"),
            [this](const TInstanceCommand &command, const TSingleInstance::ReplyFunction &reply) {
                reply(m_exiting || !m_sync
                              ? TInstanceReply { 1, QStringLiteral("the program is ending") }
                              : m_sync->setupFromCommandLine(command.argument));
            });
    m_sync->start();
}

void TProgram::endSyncWithWindows()
{
    // This thread waits for the sync from now on: a run's saves return at
    // once (the notes are saved already) and it reloads or opens no window.
    if (m_syncBridge)
        m_syncBridge->detach();
}

void TProgram::stopAutomaticBackup()
{
    // Its connection is closed before the database is.
    if (m_autoBackup)
        m_autoBackup->suspend();
}

TProgram::StartResult TProgram::start()
{
    QApplication::setApplicationName(QLatin1String(ApplicationTitle));
    // No display name: Qt would append it to every window title, and a
    // message box's title would be cut to "Informatio…odiRedur". The
    // desktop entry names the program in the window list.
    QApplication::setQuitOnLastWindowClosed(false);
    // Ties the windows to the desktop entry (the window list's icon and
    // name) and gives them the program's icon where the desktop shows one.
    QGuiApplication::setDesktopFileName(AppIcon::applicationId());
    QApplication::setWindowIcon(AppIcon::load(QCoreApplication::applicationDirPath()));

    m_stacking = new TWindowStacking(this);
    m_stacking->watchApplication();
    m_signals = new TTerminationSignals(this);
    connect(m_signals, &TTerminationSignals::terminationRequested, this, &TProgram::endOnSignal);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TProgram::onApplicationQuit);

    if (!createDataModule()) {
        m_exitCode = 1;
        return StartResult::Failed;
    }
    createSkinsModule();
    if (!createMainForm()) {
        m_exitCode = 1;
        return StartResult::Failed;
    }
    m_mainForm->tellOnceHowToReachThePanel(QSystemTrayIcon::isSystemTrayAvailable());
    if (m_startCommand) {
        // Once the event loop runs, as a handed-over command would.
        QTimer::singleShot(0, this, [this, command = *m_startCommand] {
            if (!m_mainForm || m_exiting)
                return;
            const TInstanceReply reply = m_mainForm->runCommand(command);
            if (reply.exitCode != 0)
                std::fprintf(stderr, "QZ7 DudodiRedur: --%s: %s\n", qPrintable(command.name),
                             qPrintable(reply.message));
        });
    }
    return StartResult::Running;
}

void TProgram::ExitProgram()
{
    if (m_exiting)
        return;
    if (m_mainForm) {
        m_mainForm->shutdown(TShutdownReason::UserExit);
    } else {
        m_exiting = true;
        closeDataModule();
    }
}

void TProgram::endOnSignal()
{
    if (m_exiting)
        return;
    if (m_mainForm) {
        m_mainForm->shutdown(TShutdownReason::TerminationSignal);
    } else {
        m_exiting = true;
        closeDataModule();
    }
}

void TProgram::onApplicationQuit()
{
    // Also reached after an orderly exit has ended the loop: nothing is left
    // to do then.
    if (m_exiting)
        return;
    if (m_mainForm && !m_mainForm->shutDown()) {
        m_mainForm->shutdown(TShutdownReason::SessionEnd);
        return;
    }
    endSessionNow();
}

void TProgram::finishExit(TShutdownReason reason)
{
    if (reason == TShutdownReason::SessionEnd) {
        endSessionNow();
        return;
    }
    m_exiting = true;
    if (m_trayMenu)
        m_trayMenu->close();
    stopAutomaticBackup();
    // The notes are saved: one last sync takes them along, bounded.
    endSyncWithWindows();
    if (m_sync)
        m_sync->finish();
    if (m_data)
        m_data->flushDatabase();
    closeDataModule();
}

void TProgram::endSessionNow()
{
    // The session is ending: everything is saved, nothing waits for an
    // e-mail still being sent. The event loop is ending already or ends
    // with the next turn.
    m_exiting = true;
    stopAutomaticBackup();
    endSyncWithWindows();
    if (m_sync)
        m_sync->finish();
    stopReminderThread(TTaskManagerThread::SessionEndStopWaitMs);
    if (m_data)
        m_data->closeDatabase();
    ReleaseActiveLanguage();
    m_instance.release();
    QCoreApplication::exit(0);
}

void TProgram::closeDataModule()
{
    // An e-mail being sent holds the exit back until the sender has stopped;
    // it sees Closing and ends at its next check. The wait is bounded.
    if (m_data && !m_run.CanClose && m_mailWaitMs < MailWaitLimitMs) {
        m_mailWaitMs += MailWaitStepMs;
        QTimer::singleShot(MailWaitStepMs, this, &TProgram::closeDataModule);
        return;
    }
    if (m_data) {
        m_run.Closing = true;
        stopReminderThread(TTaskManagerThread::StopWaitMs);
        m_data->closeDatabase();
    }
    ReleaseActiveLanguage();
    m_instance.release();
    QCoreApplication::exit(0);
}
