#include "fMain.h"

#include "fAbout.h"
#include "fFindOnNoteDialog.h"
#include "fNote.h" // the find dialog's target() needs the whole note class
#include "fProgramSettings.h"
#include "fQuickStartGuide.h"
#include "fSearch.h"

#include "fSendEMailDlg.h"
#include "fRecycleBin.h"
#include "fReminderDlg.h"
#include "fTrayMenu.h"
#include "uBeep.h"
#include "uClock.h"
#include "uClockChange.h"
#include "uCommands.h"
#include "uCompositor.h"
#include "uData.h"
#include "uFileDialogs.h"
#include "uGlobalHotKeys.h"
#include "uIdleTime.h"
#include "uLanguage.h"
#include "uNoteGeometry.h"
#include "uNoteRecords.h"
#include "uNoteRegistry.h"
#include "uNoteWindow.h"
#include "uPositionPopup.h"
#include "uPowerEvents.h"
#include "uPrompt.h"
#include "uSkinsAndGroupsData.h"
#include "uStartFolders.h"
#include "uTextImporter.h"
#include "uXpadImporter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>

#include <cstdio>

TDudodiRedurMainForm::TDudodiRedurMainForm(TData &data, TNoteRecords &records,
                                           TSkinsAndGroupsData &skins, TClock &clock,
                                           bool compositing, IPrompt &prompt, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_data(data)
    , m_records(records)
    , m_skins(skins)
    , m_clock(clock)
    , m_prompt(prompt)
    , m_failures(prompt)
    , m_noteContext { data, records, skins, clock, this, compositing }
    , m_passes(data, records, m_noteContext)
{
    setObjectName(QLatin1String(WindowClassName));
    setWindowTitle(QLatin1String(Caption));
    // Kept tiny and never shown: the program lives in the tray.
    resize(1, 1);
    setAttribute(Qt::WA_DontShowOnScreen);

    m_trayPopTimer.setSingleShot(true);
    m_trayPopTimer.setInterval(TrayPopIntervalMs);
    connect(&m_trayPopTimer, &QTimer::timeout, this, [this] { m_menuMayPop = true; });
    m_idleTimer.setInterval(IdleTimerIntervalMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &TDudodiRedurMainForm::IdleTimerTimer);
    m_savedAgainWatch.setInterval(1000);
    connect(&m_savedAgainWatch, &QTimer::timeout, this, &TDudodiRedurMainForm::watchForSavesAgain);

    m_reminderSound = [] { ReminderBeep(); };
    m_noteContext.openReminderDialog = [this](QWidget *note, const QString &uniqueId,
                                              const QString &subject) {
        OpenReminderDialog(note, uniqueId, subject);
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
                new TfrmSendEMail(m_data, m_prompt, subject, body, owner);
        m_windows.setWindow(TWindowKind::SendMailDialog, dialog);
        dialog->exec();
        m_windows.setWindow(TWindowKind::SendMailDialog, nullptr);
        delete dialog.data();
    };

    m_idleTime = new TIdleTime(clock, this);
    m_idleMs = [this] { return m_idleTime->msSinceLastInput(); };

    m_tray = new QSystemTrayIcon(this);
    updateTrayIcon();
    connect(&m_records, &TNoteRecords::groupCountsChanged, this,
            &TDudodiRedurMainForm::updateTrayHint);
}

TDudodiRedurMainForm::~TDudodiRedurMainForm() = default;

void TDudodiRedurMainForm::setControlPanel(TfrmTrayMenu *panel)
{
    m_panel = panel;
    if (m_panel) {
        connect(m_panel, &TfrmTrayMenu::searchRequested, this, &TDudodiRedurMainForm::SearchNotes);
        connect(m_panel, &TfrmTrayMenu::recycleBinRequested, this,
                &TDudodiRedurMainForm::RecycleBin);
        connect(m_panel, &TfrmTrayMenu::settingsRequested, this,
                &TDudodiRedurMainForm::ProgramSettings);
        connect(m_panel, &TfrmTrayMenu::aboutRequested, this, &TDudodiRedurMainForm::About);
        connect(m_panel, &TfrmTrayMenu::quickStartRequested, this,
                &TDudodiRedurMainForm::QuickStartGuide);
        connect(m_panel, &TfrmTrayMenu::importRequested, this,
                &TDudodiRedurMainForm::ImportNotesFromDialog);
    }
    updateTrayIcon();
}

void TDudodiRedurMainForm::FinishCreation()
{
    if (m_data.ui().StartupGroupCount != 0)
        ShowNotes(QStringLiteral("ONSTARTUP"));
    // After the notes, so the guide opens in front of them.
    if (QuickStartGuide::opensAtStartup(m_data.GeneralSettings.PopupQuickStart,
                                        m_data.GeneralSettings.LanguageID))
        QuickStartGuide();

    // The rest waits until the event loop has drawn the notes: its X round
    // trips (the hotkey grabs) would queue behind the windows just made,
    // and the notes would be painted that much later. A timeout of 0 runs
    // once the window system's pending events are handled.
    QTimer::singleShot(0, this, &TDudodiRedurMainForm::StartDesktopServices);
}

void TDudodiRedurMainForm::StartDesktopServices()
{
    if (m_shuttingDown || m_shutDown || m_hotKeys)
        return;
    // Failures are remembered; they are reported only when the user changes
    // the hotkeys in the settings.
    m_hotKeys = new TGlobalHotKeys(this);
    connect(m_hotKeys, &TGlobalHotKeys::activated, this, &TDudodiRedurMainForm::OnHotKey);
    RegisterGlobalHotKeys();

    m_power = new TPowerEvents(this);
    // Direct connections: the notes must be saved before the sleep delay ends.
    connect(
            m_power, &TPowerEvents::suspending, this, [this] { OnWMPower(true); },
            Qt::DirectConnection);
    connect(
            m_power, &TPowerEvents::resumed, this, [this] { OnWMPower(false); },
            Qt::DirectConnection);
    m_clockChange = new TClockChange(this);
    connect(m_clockChange, &TClockChange::clockChanged, this,
            &TDudodiRedurMainForm::OnWMTimeChange);
    // Without a compositor the shadow's margin would show black: notes drop
    // it when the compositor stops and take it back when it returns.
    m_compositorWatch = new TCompositorWatch(m_noteContext.compositing, this);
    connect(m_compositorWatch, &TCompositorWatch::compositingChanged, this, [this](bool active) {
        m_noteContext.compositing = active;
        for (INoteWindow *note : NoteRegistry::all())
            note->setShadowShown(active);
    });
    // A save request of the session manager comes for checkpoints too: it
    // saves and never ends the program. The end of the session arrives as
    // the end of the event loop (see the program object) or SIGTERM.
    connect(
            qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { OnCommitDataRequest(); }, Qt::DirectConnection);

    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                case QSystemTrayIcon::Trigger:
                    TrayIconClicked(QCursor::pos());
                    break;
                case QSystemTrayIcon::Context:
                    TrayIconRightPressed(QCursor::pos());
                    break;
                case QSystemTrayIcon::DoubleClick:
                    TrayIconDoubleClicked();
                    break;
                default:
                    break;
                }
            });
    m_tray->setToolTip(LangText(QStringLiteral("messages"),
                                QStringLiteral("MSG_CLICKTOOPENNOTESMENU"),
                                QStringLiteral("Click to open QZ7 DudodiRedur menu")));
    m_tray->show();
}

int TDudodiRedurMainForm::currentGroup() const
{
    return m_panel ? m_panel->currentGroup() : m_data.GeneralSettings.NewNoteGroup;
}

void TDudodiRedurMainForm::updateTrayIcon()
{
    QImage icon;
    if (m_panel)
        icon = m_skins.smallImage(m_panel->CurrentGroupImageIndex());
    if (icon.isNull() && !m_skins.smallImages().isEmpty())
        icon = m_skins.smallImages().first();
    if (icon.isNull()) {
        icon = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
        icon.fill(QColor(0xF5, 0xE0, 0x6A));
    }
    m_tray->setIcon(QIcon(QPixmap::fromImage(icon)));
}

void TDudodiRedurMainForm::updateTrayHint()
{
    if (!m_panelShownOnce)
        return;
    const int count = m_records.NoteCount();
    const QString word = count == 1
            ? LangText(QStringLiteral("labels"), QStringLiteral("LBL_TRAYHINTNOTE"),
                       QStringLiteral("note"))
            : LangText(QStringLiteral("labels"), QStringLiteral("LBL_TRAYHINTNOTES"),
                       QStringLiteral("notes"));
    m_tray->setToolTip(QString::number(count) + u' ' + word);
}

// --- Control Panel ----------------------------------------------------------

void TDudodiRedurMainForm::PopUpControlPanel(const QPoint &at, const QRect &icon)
{
    if (!m_panel)
        return;
    m_menuMayPop = false;
    const QRect anchor = icon.isEmpty() ? QRect(at, QSize(0, 0)) : icon;
    QScreen *screen = QGuiApplication::screenAt(icon.isEmpty() ? at : icon.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect whole = screen ? screen->geometry() : QRect();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    m_panel->popUpAt(PositionPopup(anchor, m_panel->size(), whole, available));
}

void TDudodiRedurMainForm::TrayIconClicked(const QPoint &at)
{
    // A tray often takes no focus, so a click on the icon need not take the
    // activation from the open panel: the click closes it itself then.
    if (m_panel && m_panel->isVisible()) {
        m_panel->close();
        return;
    }
    // The icon's own rectangle, where the tray tells it, keeps the panel
    // off the icon and off the tray bar.
    if (m_menuMayPop)
        PopUpControlPanel(at, m_tray ? m_tray->geometry() : QRect());
}

void TDudodiRedurMainForm::TrayIconRightPressed(const QPoint &at)
{
    TrayIconClicked(at);
}

void TDudodiRedurMainForm::TrayIconDoubleClicked()
{
    TrayDoubleClickAction();
}

void TDudodiRedurMainForm::TrayDoubleClickAction()
{
    if (m_data.run().ShowingNotes || m_data.run().Closing || m_data.run().HidingNotes)
        return;
    const auto action = trayDoubleClickAction(m_data.GeneralSettings.TrayIconDblClickAction);
    if (!action)
        return;
    switch (*action) {
    case TTrayDoubleClickAction::NewNote:
        // A note window still being created: the double click is not doubled.
        if (!m_data.run().NoteCreationDone())
            return;
        NewNote(currentGroup());
        break;
    case TTrayDoubleClickAction::ShowCurrentGroup:
        ShowNotes(QString::number(currentGroup()));
        break;
    }
}

void TDudodiRedurMainForm::CurrentGroupChanged(int)
{
    updateTrayIcon();
}

void TDudodiRedurMainForm::PanelShown()
{
    m_panelShownOnce = true;
    updateTrayHint();
    // The panel's opening hides the formatting toolbar of the active note.
    if (INoteWindow *note = NoteRegistry::find(m_data.run().ActiveNoteWindow))
        note->NoteNotify(TNoteNotify::HideToolbar);
}

void TDudodiRedurMainForm::PanelClosed()
{
    m_trayPopTimer.start();
}

int TDudodiRedurMainForm::NoteCount() const
{
    return m_records.NoteCount();
}

bool TDudodiRedurMainForm::SearchAvailable() const
{
    return m_windows.isOpen(TWindowKind::Search);
}

void TDudodiRedurMainForm::SearchNotes()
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

void TDudodiRedurMainForm::ImportNotesFromDialog()
{
    if (!m_fileDialogs)
        return;
    const QString xpad = TXpadImporter::defaultFolder();
    const QString start = QDir(xpad).exists() ? xpad : StartFolders::start();
    const QString folder = m_fileDialogs->existingFolder(nullptr,
                                                         LangText(QStringLiteral("captions"),
                                                                  QStringLiteral("CPT_IMPORTNOTES"),
                                                                  QStringLiteral("Import notes")),
                                                         start);
    if (folder.isEmpty())
        return;
    StartFolders::remember(folder);
    ImportNotes(NoteImport::looksLikeXpadFolder(folder) ? QStringLiteral("xpad")
                                                        : QStringLiteral("text"),
                folder);
}

TImportSummary TDudodiRedurMainForm::ImportFolder(const QString &kind, const QString &dir)
{
    const bool xpad = kind.compare(QStringLiteral("xpad"), Qt::CaseInsensitive) == 0;
    const QString folder = xpad && dir.isEmpty() ? TXpadImporter::defaultFolder() : dir;

    TImportOptions options;
    options.groupId = currentGroup();
    options.now = m_clock.now();
    if (QScreen *primary = QGuiApplication::primaryScreen())
        options.screens << primary->availableGeometry();
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            options.screens << screen->availableGeometry();
    }
    const std::optional<TGroupRecord> group = m_skins.groups().groupById(options.groupId);
    options.defaultSize =
            QSize(NoteGeometry::GroupWidth(group ? group->Width : NoteGeometry::DefaultSide),
                  NoteGeometry::GroupHeight(group ? group->Height : NoteGeometry::DefaultSide));

    TImportSummary summary;
    {
        // No reminder fires while notes are being added.
        const TRemindersHold hold = m_data.run().holdReminders();
        summary = xpad ? TXpadImporter(m_data.connection(), options).importFolder(folder)
                       : TTextImporter(m_data.connection(), options).importFolder(folder);
    }
    if (summary.imported > 0)
        emit m_records.groupCountsChanged();
    for (const QString &id : std::as_const(summary.shownIds))
        NoteWindows::openRestored(m_noteContext, id);
    return summary;
}

QString TDudodiRedurMainForm::ImportSummaryText(const TImportSummary &summary)
{
    QString text = LangText(QStringLiteral("messages"), QStringLiteral("MSG_IMPORTSUMMARY"),
                            QStringLiteral("%1 notes imported, %2 skipped."))
                           .arg(summary.imported)
                           .arg(summary.skipped);
    if (summary.alreadyImported > 0)
        text += u' '
                + LangText(QStringLiteral("messages"), QStringLiteral("MSG_IMPORTALREADY"),
                           QStringLiteral("%1 had been imported before."))
                          .arg(summary.alreadyImported);
    if (summary.error != TStoreError::None)
        text = LangText(QStringLiteral("messages"), QStringLiteral("MSG_IMPORTFAILED"),
                        QStringLiteral("The notes database refused the notes; the import stopped."))
                + u' ' + text;
    return text;
}

QString TDudodiRedurMainForm::MissingImportFolderText(const QString &kind, const QString &dir)
{
    const bool xpad = kind.compare(QStringLiteral("xpad"), Qt::CaseInsensitive) == 0;
    const QString folder = xpad && dir.isEmpty() ? TXpadImporter::defaultFolder() : dir;
    return LangText(QStringLiteral("messages"), QStringLiteral("MSG_IMPORTNOFOLDER"),
                    QStringLiteral("The folder \"%1\" does not exist."))
            .arg(QDir::toNativeSeparators(folder));
}

TImportSummary TDudodiRedurMainForm::ImportNotes(const QString &kind, const QString &dir)
{
    const TImportSummary summary = ImportFolder(kind, dir);
    if (summary.folderMissing) {
        m_prompt.warning(nullptr,
                         LangText(QStringLiteral("captions"), QStringLiteral("CPT_WARNING"),
                                  QStringLiteral("Warning")),
                         MissingImportFolderText(kind, dir));
    } else if (summary.error != TStoreError::None) {
        m_prompt.error(nullptr,
                       LangText(QStringLiteral("captions"), QStringLiteral("CPT_ERROR"),
                                QStringLiteral("Error")),
                       ImportSummaryText(summary));
    } else {
        m_prompt.notice(nullptr,
                        LangText(QStringLiteral("captions"), QStringLiteral("CPT_INFO"),
                                 QStringLiteral("Information")),
                        ImportSummaryText(summary));
    }
    return summary;
}

void TDudodiRedurMainForm::RecycleBin()
{
    m_windows.bringUp(TWindowKind::RecycleBin,
                      [this] { return new TfrmRecycleBin(m_data, m_records, m_skins, m_prompt); });
}

void TDudodiRedurMainForm::About()
{
    m_windows.bringUp(TWindowKind::About, [this] { return new TfrmAbout(m_data, m_prompt); });
}

namespace {
// The main form's side of the settings dialog.
class TMainSettingsHost : public ISettingsHost
{
public:
    TMainSettingsHost(TDudodiRedurMainForm &main, IPrompt &prompt,
                      std::function<void()> groupsReordered)
        : m_main(main), m_prompt(prompt), m_groupsReordered(std::move(groupsReordered))
    {
    }
    void UnRegisterGlobalHotKeys() override { m_main.UnRegisterGlobalHotKeys(); }
    void RegisterGlobalHotKeys() override { m_main.RegisterGlobalHotKeys(); }
    void ShowRegisterGlobalHotKeysResults(QWidget *owner) override
    {
        m_main.ShowRegisterGlobalHotKeysResults(owner);
    }
    void GroupsReordered() override { m_groupsReordered(); }
    TBackupCommands *backupCommands() override { return m_main.backupCommands(); }
    void HideAllNotes() override { m_main.HideNotes(QStringLiteral("ALL"), nullptr); }
    IPrompt &prompt() override { return m_prompt; }
    void LanguageSwitched() override { m_main.LanguageSwitched(); }
    void TranslateEditorChanged(QWidget *editor) override
    {
        m_main.windows().setWindow(TWindowKind::Translate, editor);
    }

private:
    TDudodiRedurMainForm &m_main;
    IPrompt &m_prompt;
    std::function<void()> m_groupsReordered;
};
} // namespace

void TDudodiRedurMainForm::ProgramSettings()
{
    if (!m_settingsHost) {
        m_settingsHost = std::make_unique<TMainSettingsHost>(*this, m_prompt, [this] {
            if (m_panel)
                m_panel->RebuildGroupIcons();
            if (auto *search = qobject_cast<TfrmSearch *>(m_windows.window(TWindowKind::Search)))
                search->markScopesStale();
            updateTrayIcon();
        });
    }
    m_windows.bringUp(TWindowKind::Settings,
                      [this] { return new TfrmProgramSettings(m_data, m_skins, *m_settingsHost); });
}

void TDudodiRedurMainForm::LanguageSwitched()
{
    // The windows that live until the end take the new texts now; every
    // other one takes them when it is next made.
    if (m_panel) {
        m_panel->ApplyTexts();
        m_panel->RebuildGroupIcons();
    }
    if (auto *search = qobject_cast<TfrmSearch *>(m_windows.window(TWindowKind::Search)))
        search->ApplyTexts();
    if (TfrmFindOnNoteDialog *find = TfrmFindOnNoteDialog::existing())
        find->ApplyTexts();
    updateTrayHint();
}

void TDudodiRedurMainForm::QuickStartGuide()
{
    m_windows.bringUp(TWindowKind::QuickStartGuide,
                      [this] { return new TfrmQuickStartGuide(m_data.settings()); });
}

QRect TDudodiRedurMainForm::ControlPanelScreen() const
{
    if (!m_panel)
        return {};
    QScreen *screen = QGuiApplication::screenAt(m_panel->geometry().center());
    return screen ? screen->geometry() : QRect();
}

void TDudodiRedurMainForm::OnHandOver()
{
    ++m_handOvers;
    m_tray->show();
    if (m_menuMayPop)
        PopUpControlPanel(QCursor::pos());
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

void TDudodiRedurMainForm::NoteSaveFailed(TStoreError error)
{
    m_failures.noteSaveFailed(error);
    if (m_failures.quiet() && !m_savedAgainWatch.isActive())
        m_savedAgainWatch.start();
}

void TDudodiRedurMainForm::NoteCreateFailed(TStoreError error)
{
    // The window that failed is gone, and its creation ended with it: the
    // next double click on the tray icon may try again.
    m_failures.noteCreateFailed(error);
}

void TDudodiRedurMainForm::NoteLockDialogChanged(QWidget *dialog)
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

void TDudodiRedurMainForm::NoteTextChanged()
{
    if (!m_idleTimer.isActive())
        m_idleTimer.start();
}

void TDudodiRedurMainForm::IdleTimerTimer()
{
    if (m_data.run().TaskFiring)
        return;
    if (m_data.run().Closing) {
        m_idleTimer.stop();
        return;
    }
    if (m_windows.databaseDialogOpen())
        return;
    const qint64 idleSeconds = m_idleMs() / 1000;
    if (idleSeconds <= IdleSaveAfterSeconds)
        return;
    const TRemindersHold hold = m_data.run().holdReminders();
    m_idleTimer.stop();
    runPass([&] { m_passes.SaveNotes(); });
}

void TDudodiRedurMainForm::PopupRemindedNote(const QString &uniqueId)
{
    if (m_data.settings().general().BeepSound && m_reminderSound)
        m_reminderSound();
    if (INoteWindow *note = NoteRegistry::findNote(uniqueId)) {
        note->NoteNotify(TNoteNotify::HideReminderIcon);
        note->activate();
        return;
    }
    NoteWindows::openRestored(m_noteContext, uniqueId);
}

void TDudodiRedurMainForm::ReminderFired(const QString &uniqueId)
{
    if (INoteWindow *note = NoteRegistry::findNote(uniqueId))
        note->NoteNotify(TNoteNotify::HideReminderIcon);
    if (auto *search = qobject_cast<TfrmSearch *>(m_windows.window(TWindowKind::Search)))
        search->refreshScopeCounts();
}

void TDudodiRedurMainForm::OpenReminderDialog(QWidget *note, const QString &uniqueId,
                                              const QString &subject)
{
    const QPointer<TfrmReminderDialog> dialog =
            new TfrmReminderDialog(m_data, m_clock, uniqueId, subject, note, &m_prompt);
    m_windows.setWindow(TWindowKind::ReminderDialog, dialog);
    const int result = dialog->exec();
    // "With reminder (n)" of the search window counts the saved reminder.
    if (result == QDialog::Accepted) {
        if (auto *search = qobject_cast<TfrmSearch *>(m_windows.window(TWindowKind::Search)))
            search->refreshScopeCounts();
    }
    // Gone already when its note was closed meanwhile.
    delete dialog.data();
}

void TDudodiRedurMainForm::OnWMTimeChange()
{
    if (m_records.HasTasks())
        m_data.run().TasksChanged = true;
}

void TDudodiRedurMainForm::OnWMPower(bool suspending)
{
    m_idleTimer.stop();
    if (suspending) {
        SaveNotes();
        m_standbyHold = m_data.run().holdReminders();
    } else {
        m_standbyHold.release();
        m_data.run().TasksChanged = true;
    }
}

// --- Hotkeys ----------------------------------------------------------------

void TDudodiRedurMainForm::RegisterGlobalHotKeys()
{
    if (!m_hotKeys)
        return;
    for (int i = 0; i < 4; ++i) {
        THotKeyHolder &h = m_data.HotKeys[size_t(i)];
        h.ErrorText.clear();
        if (h.ShortCut == 0)
            continue;
        if (!m_hotKeys->registerHotKey(i + 1, h.Key, h.Modifiers)) {
            h.ShortCut = 0;
            h.ErrorText =
                    LangText(QStringLiteral("messages"), QStringLiteral("MSG_UNABLETOASSIGNHOTKEY"),
                             QStringLiteral("Unable to assgn hotkey:"))
                    + QStringLiteral(" (") + h.ShortCutText + u')';
        }
    }
}

void TDudodiRedurMainForm::UnRegisterGlobalHotKeys()
{
    if (m_hotKeys)
        m_hotKeys->unregisterAll();
}

void TDudodiRedurMainForm::ShowRegisterGlobalHotKeysResults(QWidget *owner)
{
    const QString caption = QStringLiteral("QZ7 DudodiRedur ")
            + LangText(QStringLiteral("captions"), QStringLiteral("CPT_INFO"),
                       QStringLiteral("Information"));
    for (const THotKeyHolder &h : m_data.HotKeys) {
        if (!h.ErrorText.isEmpty())
            m_prompt.notice(owner, caption, h.ErrorText);
    }
}

void TDudodiRedurMainForm::OnHotKey(int id)
{
    if (id >= int(THotKeyCommand::NewNote) && id <= int(THotKeyCommand::HideAllNotes))
        RunHotKeyCommand(THotKeyCommand(id));
}

void TDudodiRedurMainForm::RunHotKeyCommand(THotKeyCommand command)
{
    switch (command) {
    case THotKeyCommand::NewNote:
        if (m_data.run().ShowingNotes)
            return;
        NewNote(currentGroup());
        break;
    case THotKeyCommand::SearchNotes:
        // As the Control Panel's menu item: only where it would be offered.
        if (NoteCount() > 0)
            SearchNotes();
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
    Shutdown(TShutdownReason::UserExit);
}

bool TDudodiRedurMainForm::Shutdown(TShutdownReason reason)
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
    m_data.run().StopShowing = true;
    m_data.run().Closing = true;
    // Held until the program ends, or given back when the user keeps it.
    m_shutdownHold = m_data.run().holdReminders();
    m_data.run().TasksChanged = false;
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
            m_data.run().Closing = false;
            m_data.run().StopShowing = false;
            m_shutdownHold.release();
            m_data.run().TasksChanged = true;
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

void TDudodiRedurMainForm::OnCommitDataRequest()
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
    event->setAccepted(Shutdown(TShutdownReason::UserExit));
}
