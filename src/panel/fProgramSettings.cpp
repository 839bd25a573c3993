/*
 * Runs the settings dialog, whose pages trade their values with m_model. On a fresh show the
 * values go from the settings service into the model and on into the pages; Close takes them back,
 * validates them and writes them. The group order goes its own way, straight from its page to the
 * store, and a picked theme reaches the running program at once. Hotkeys and reminders are
 * suspended from the constructor on. done() ends the hold and undoes what an abandoned dialog
 * changed, so a new way out has to lead through it.
 */
#include "panel/fProgramSettings.h"

#include "appearance/uColourThemes.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "files/uSettings.h"
#include "files/uShortCut.h"
#include "i18n/uLanguage.h"
#include "panel/fSettingsAdvancedPage.h"
#include "panel/fSettingsEMailPage.h"
#include "panel/fSettingsGeneralPage.h"
#include "panel/fSettingsGroupsPage.h"
#include "panel/fSettingsHotKeysPage.h"
#include "panel/fSettingsSyncPage.h"
#include "panel/fTranslate.h"
#include "panel/uHotKeyEdit.h"
#include "panel/uNoteCascade.h"
#include "platform/uAutoRun.h"
#include "platform/uPrompt.h"
#include "store/uLanguagesStore.h"
#include "store/uNotesStore.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString text(const char *section, const char *key, const char *englishDefault)
{
    // All three strings are taken as Latin-1: an English default with a character outside it, such
    // as a typographic quote, would come out garbled.
    return LangText(QLatin1String(section), QLatin1String(key), QLatin1String(englishDefault));
}

} // namespace

TfrmProgramSettings::TfrmProgramSettings(const TDialogContext &context, const TFilesAndPaths &paths,
                                         TSkinsAndGroupsData &skins, ISettingsHost &host,
                                         IPasswordKeyring *keyring, QWidget *parent,
                                         IPasswordKeyring *syncKeyring)
    : QDialog(parent)
    , m_context(context)
    , m_paths(paths)
    , m_skins(skins)
    , m_host(host)
    , m_model(keyring, syncKeyring)
    , m_hold(context.run.holdReminders())
    , m_themeAtOpen(context.settings.current().general.ProgramColorTheme)
{
    setObjectName(QLatin1String(WindowName));
    setAttribute(Qt::WA_DeleteOnClose);
    // A dialog border without the title bar's buttons: Close is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(ClientWidth, ClientHeight);

    // While the dialog is open the hotkey editors receive the combinations.
    m_host.UnRegisterGlobalHotKeys();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(4);
    m_pageGroup = new QButtonGroup(this);
    m_pageGroup->setExclusive(true);
    // The position in this list is the button's id and the page number at once. A new page needs
    // the same place here, in Page and in the order of createPages(), or a button opens its
    // neighbour's page.
    static constexpr const char *ButtonNames[PageCount] = {
        "btnGeneral", "btnGroups", "btnHotkeys", "btnEMail", "btnSync", "btnAdvanced"
    };
    for (int i = 0; i < PageCount; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(ButtonNames[i]));
        b->setCheckable(true);
        b->setMinimumHeight(44);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_pageGroup->addButton(b, i);
        toolbar->addWidget(b);
        m_pageButtons[size_t(i)] = b;
    }
    layout->addLayout(toolbar);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    createPages();
    layout->addWidget(m_pages, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    connect(btnClose, &QPushButton::clicked, this, &TfrmProgramSettings::closeClick);

    // idClicked comes from clicks only, not from setChecked(), so showPage() can check the button
    // without calling itself again. It also means that the first group is selected here when the
    // user opens the page, but not when code calls showPage(Groups).
    connect(m_pageGroup, &QButtonGroup::idClicked, this, [this](int id) {
        showPage(Page(id));
        if (id == Groups)
            m_groupsPage->selectFirstGroup();
    });

    // The enabled state doubles as the record of whether the autorun entry can be written:
    // showEvent() and closeClick() both test it and leave the entry alone when the box is
    // disabled.
    general_chkAutoRun->setEnabled(AutoRun::CanWriteAutoRun());
    // Needs the buttons and the filled stack, so it comes after createPages().
    showPage(General);
    // A restore from the Advanced page puts other groups in place: the page
    // shows them, and its edits and Close write into them, never the old
    // records over them.
    connect(&m_context.events, &TAppEvents::databaseReplaced, this,
            &TfrmProgramSettings::groupsReplaced);
    applyTexts();
}

TfrmProgramSettings::~TfrmProgramSettings() = default;

// Each page builds and owns its controls; the window's pointers are the
// pages' own, so whoever drives the dialog reaches every control through it.
void TfrmProgramSettings::createPages()
{
    m_generalPage = new TSettingsGeneralPage;
    general_chkAutoRun = m_generalPage->general_chkAutoRun;
    general_chkDeleteOnClose = m_generalPage->general_chkDeleteOnClose;
    general_chkConfirmDelete = m_generalPage->general_chkConfirmDelete;
    general_chkHideOthers = m_generalPage->general_chkHideOthers;
    general_chkBeepSound = m_generalPage->general_chkBeepSound;
    general_TrayIconDblClickAction = m_generalPage->general_TrayIconDblClickAction;
    appearance_ProgramColorTheme = m_generalPage->appearance_ProgramColorTheme;
    appearance_chkMatchColor = m_generalPage->appearance_chkMatchColor;
    connect(m_generalPage, &TSettingsGeneralPage::themePicked, this,
            &TfrmProgramSettings::themePicked);
    // The page was made without a parent; the stack becomes its owner here. The pages are added in
    // the order of Page, because showPage() uses the enum value as the stack's index.
    m_pages->addWidget(m_generalPage);

    m_groupsPage = new TSettingsGroupsPage(m_skins);
    NoteGroupsListView = m_groupsPage->NoteGroupsListView;
    btnMoveGroupUp = m_groupsPage->btnMoveGroupUp;
    btnMoveGroupDown = m_groupsPage->btnMoveGroupDown;
    edtGroupName = m_groupsPage->edtGroupName;
    chkShowOnStartup = m_groupsPage->chkShowOnStartup;
    edtTransparency = m_groupsPage->edtTransparency;
    cbFontName = m_groupsPage->cbFontName;
    cbFontSize = m_groupsPage->cbFontSize;
    edtFontColor = m_groupsPage->edtFontColor;
    edtHeight = m_groupsPage->edtHeight;
    edtWidth = m_groupsPage->edtWidth;
    chkStayOnTop = m_groupsPage->chkStayOnTop;
    // An edit of the list counts as a visit to the page. Without this, an order changed after
    // groupsReplaced() or showEvent() had cleared the flag could be left out when Close writes.
    connect(m_groupsPage, &TSettingsGroupsPage::listEdited, this,
            [this] { m_groupsPageEntered = true; });
    m_pages->addWidget(m_groupsPage);

    m_hotKeysPage = new TSettingsHotKeysPage;
    hotkeys_hkNewNote = m_hotKeysPage->hotkeys_hkNewNote;
    hotkeys_hkShowNotes = m_hotKeysPage->hotkeys_hkShowNotes;
    hotkeys_hkHideNotes = m_hotKeysPage->hotkeys_hkHideNotes;
    hotkeys_hkSearch = m_hotKeysPage->hotkeys_hkSearch;
    btnSetDefaults = m_hotKeysPage->btnSetDefaults;
    lblHotKeyHint = m_hotKeysPage->lblHotKeyHint;
    m_pages->addWidget(m_hotKeysPage);
    connect(m_hotKeysPage, &TSettingsHotKeysPage::askDesktopRequested, this,
            [this] { m_host.askDesktopForHotKeys(); });
    m_host.watchDesktopHotKeys(
            this, [this] { m_hotKeysPage->showDesktopHotKeys(m_host.desktopHotKeys()); });
    // The callback above answers later changes; this call fills the page with the state that
    // already holds as the dialog opens.
    m_hotKeysPage->showDesktopHotKeys(m_host.desktopHotKeys());

    m_emailPage = new TSettingsEMailPage(m_model);
    email_edtFromName = m_emailPage->email_edtFromName;
    email_edtFromAddress = m_emailPage->email_edtFromAddress;
    email_edtSMTPServer = m_emailPage->email_edtSMTPServer;
    email_edtSMTPPort = m_emailPage->email_edtSMTPPort;
    email_chkSMTPdefaultPort = m_emailPage->email_chkSMTPdefaultPort;
    email_chkSMTPAuth = m_emailPage->email_chkSMTPAuth;
    email_edtSMTPUserName = m_emailPage->email_edtSMTPUserName;
    email_edtSMTPPassword = m_emailPage->email_edtSMTPPassword;
    email_cbSMTPSecurity = m_emailPage->email_cbSMTPSecurity;
    m_pages->addWidget(m_emailPage);

    m_syncPage = new TSettingsSyncPage;
    sync_chkEnabled = m_syncPage->sync_chkEnabled;
    sync_edtServerUrl = m_syncPage->sync_edtServerUrl;
    sync_edtUser = m_syncPage->sync_edtUser;
    sync_edtPassword = m_syncPage->sync_edtPassword;
    sync_edtFolder = m_syncPage->sync_edtFolder;
    sync_edtInterval = m_syncPage->sync_edtInterval;
    btnSyncNow = m_syncPage->btnSyncNow;
    lblSyncCheck = m_syncPage->lblSyncCheck;
    lblSyncLastResult = m_syncPage->lblSyncLastResult;
    connect(m_syncPage, &TSettingsSyncPage::syncNowRequested, this,
            &TfrmProgramSettings::syncNowClick);
    // A run that ends while the dialog is open shows its result here.
    connect(&m_context.settings, &TSettingsService::changed, this,
            [this](TSettingsRecords records) {
                // Only the result line is refreshed, not the whole page through load(), so that a
                // run ending now doesn't overwrite server data the user is typing.
                if (records & TSettingsRecord::Sync)
                    m_syncPage->showLastResult(m_context.settings.current().sync);
            });
    m_pages->addWidget(m_syncPage);

    m_advancedPage =
            new TSettingsAdvancedPage(m_context.connection, m_paths, m_host, askNewLanguageName);
    btnCreateBackup = m_advancedPage->btnCreateBackup;
    btnRestoreBackup = m_advancedPage->btnRestoreBackup;
    advanced_chkAutoBackup = m_advancedPage->advanced_chkAutoBackup;
    btnResetPositions = m_advancedPage->btnResetPositions;
    cbLanguages = m_advancedPage->cbLanguages;
    btnNewLanguage = m_advancedPage->btnNewLanguage;
    btnEditLanguage = m_advancedPage->btnEditLanguage;
    lblLanguageID = m_advancedPage->lblLanguageID;
    connect(btnResetPositions, &QPushButton::clicked, this,
            &TfrmProgramSettings::resetPositionsClick);
    connect(m_advancedPage, &TSettingsAdvancedPage::translationRequested, this,
            &TfrmProgramSettings::openTranslateEditor);
    m_pages->addWidget(m_advancedPage);
}

// Brings a page to the front and remembers the visit. The two flags stay set when the user moves
// on to another page: closeClick() writes the group order only after a visit to Groups, and hands
// the E-Mail flag to the model, which decides on the warning about an unencrypted login.
void TfrmProgramSettings::showPage(Page page)
{
    m_pageButtons[size_t(page)]->setChecked(true);
    m_pages->setCurrentIndex(page);
    if (page == Groups)
        m_groupsPageEntered = true;
    if (page == EMail)
        m_emailPageEntered = true;
}

TfrmProgramSettings::Page TfrmProgramSettings::currentPage() const
{
    return Page(m_pages->currentIndex());
}

void TfrmProgramSettings::applyTexts()
{
    setWindowTitle(text("captions", "CPT_SETTINGS", "Settings"));
    m_pageButtons[General]->setText(text("captions", "CPT_GENERAL", "General"));
    m_pageButtons[Groups]->setText(text("captions", "CPT_GROUPS", "Groups"));
    m_pageButtons[HotKeys]->setText(text("captions", "CPT_HOTKEYS", "Hotkeys"));
    m_pageButtons[EMail]->setText(text("captions", "CPT_EMAIL", "E-Mail"));
    m_pageButtons[Sync]->setText(text("captions", "CPT_SYNC", "Sync"));
    m_pageButtons[Advanced]->setText(text("captions", "CPT_ADVANCED", "Advanced"));
    btnClose->setText(text("buttons", "BTN_CLOSE", "Close"));
    m_generalPage->applyTexts();
    m_groupsPage->applyTexts();
    m_hotKeysPage->applyTexts();
    m_emailPage->applyTexts();
    m_syncPage->applyTexts();
    m_advancedPage->applyTexts();
}

// Fills the pages from the model, so the model has to be loaded first. The Groups page is absent
// because its data doesn't pass through the model, and the last sync result comes from the
// service, since it is no value the user edits.
void TfrmProgramSettings::loadPages()
{
    const TProgramSettingsValues &values = m_model.values();
    m_generalPage->load(values);
    m_hotKeysPage->load(values);
    m_emailPage->load(values);
    m_syncPage->load(values);
    m_syncPage->showLastResult(m_context.settings.current().sync);
    m_advancedPage->load(values);
}

// The way back from loadPages(). The values arrive in the model as typed; validate() has to follow
// before they are written.
void TfrmProgramSettings::storePages()
{
    TProgramSettingsValues &values = m_model.values();
    m_generalPage->store(values);
    m_hotKeysPage->store(values);
    m_emailPage->store(values);
    m_syncPage->store(values);
    m_advancedPage->store(values);
}

void TfrmProgramSettings::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window
    // returns. Loading again then would throw away what the user has entered but not saved.
    if (event->spontaneous())
        return;
    // The order matters: load() fills the model, the autorun value is then corrected in it, and
    // only after that do the pages take their values.
    m_model.load(m_context.settings);
    // The box says what the desktop will do: the entry may have been removed
    // (or made) by the desktop's own settings since the box was last saved.
    if (general_chkAutoRun->isEnabled())
        m_model.values().autoRun = AutoRun::IsAutoRunEntryPresent();
    loadPages();
    applyTexts();
    applyTheme(-1);
    m_groupsPageEntered = currentPage() == Groups;
    m_advancedPage->showLanguageInUse(m_context.settings.current().general.LanguageID);

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        // The frame with its title bar is centred, not just the client area. With an available
        // area of 1920 x 1040 at 0,0 the centre is 959,519, and a frame of 600 x 400 gets its top
        // left corner at 660,320.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// A negative index stands for the theme in use, as showEvent() wants it; zero and up names a theme
// in the list, as themePicked() passes it.
void TfrmProgramSettings::applyTheme(int index)
{
    const TAppliedColourTheme applied = index < 0
            ? ApplyColourTheme(m_context.colourThemes, this, QLatin1String(WindowName))
            : ApplyColourThemeIndex(this, index, m_paths.SkinsFolder);
    m_appliedTheme = applied.theme;
}

void TfrmProgramSettings::themePicked(int index)
{
    // The chosen theme is the program's at once; the dialog shows it.
    m_context.settings.applyUnsaved(
            [index](TSettingsSnapshot &s) { s.general.ProgramColorTheme = index; });
    applyTheme(index);
}

void TfrmProgramSettings::groupsReplaced()
{
    // The page is reloaded before the flag is set anew. If Groups is the page in front, the flag
    // stays on and Close writes the restored order; otherwise it goes off until the next visit or
    // edit.
    m_groupsPage->reloadGroups();
    // The list is in the restored order; an order the user set before the
    // restore belonged to the groups that were replaced.
    m_groupsPageEntered = currentPage() == Groups;
}

bool TfrmProgramSettings::languageChanged() const
{
    return m_advancedPage->languageChanged();
}

bool TfrmProgramSettings::developerMode() const
{
    return m_advancedPage->developerMode();
}

void TfrmProgramSettings::btnNewLanguageClick()
{
    m_advancedPage->newLanguage();
}

void TfrmProgramSettings::btnEditLanguageClick()
{
    m_advancedPage->editLanguage();
}

void TfrmProgramSettings::openTranslateEditor(const QString &editedFile, int languageId,
                                              const QString &name)
{
    // The editor works against the English file, so without one nothing opens and the user gets no
    // message.
    const std::optional<QString> english =
            TLanguagesStore(m_context.connection).fileOf(Language::EnglishId);
    if (!english)
        return;
    // The dialog is the editor's parent and would delete it along with itself, possibly while
    // exec() is still running. The guarded pointer turns null in that case, which the check
    // further down relies on.
    QPointer<TfrmTranslate> editor = new TfrmTranslate(m_context.colourThemes, m_host.prompt(),
                                                       TfrmTranslate::desktopFolder(), this);
    if (!editor->load(*english, editedFile, languageId, name)) {
        delete editor.data();
        return;
    }
    m_host.translateEditorChanged(editor);
    // When runTranslateEditor is set it takes the place of the modal loop, and the clean-up below
    // is the same for both.
    if (runTranslateEditor)
        runTranslateEditor(*editor);
    else
        editor->exec();
    // The program may have ended while the editor was open.
    if (editor) {
        // The host lets go of the editor before it is deleted, so that it isn't left with a
        // dangling pointer.
        m_host.translateEditorChanged(nullptr);
        delete editor.data();
    }
}

void TfrmProgramSettings::closeClick()
{
    // The pages go into the model first: both warnings below judge what is typed now, not what was
    // loaded.
    storePages();
    if (m_model.plainLoginWarningDue(m_emailPageEntered))
        m_host.prompt().warning(this, text("captions", "CPT_WARNING", "Warning"),
                                text("messages", "MSG_LOGINWITHOUTENCRYPTION",
                                     "With a login and no connection security, the password "
                                     "goes to the mail server unencrypted. Choose a connection "
                                     "security unless the server runs on this computer."));

    tellSyncProblems();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Tells done() that the values are being kept, so it neither puts the old theme back nor
    // registers the hotkeys a second time. A failed write has to clear it again, or a later Cancel
    // would keep the tried theme.
    m_closing = true;
    // validate() may change values, and the E-Mail page is given its result to show. It runs
    // before changes(), so that the cleaned values are the ones written.
    m_emailPage->showCleaned(m_model.validate());
    m_advancedPage->ignoreLanguagePicks();

    // The running program follows the new values through the service.
    if (!m_context.settings.write(m_model.changes())) {
        // Nothing is read back (that would undo what the user set) and
        // nothing goes on as if saved: the dialog stays with the values.
        m_writeFailed = true;
        m_closing = false;
        m_advancedPage->followLanguagePicks();
        // Taken back before the message, which would otherwise wait for an answer under a busy
        // cursor.
        QApplication::restoreOverrideCursor();
        m_host.prompt().error(
                this, text("captions", "CPT_ERROR", "Error"),
                text("messages", "MSG_SETTINGSNOTSAVED",
                     "The settings could not be saved to \"%1\". Check that the disk is not "
                     "full and that the file and its folder may be written, then press Close "
                     "again.")
                        .arg(QDir::toNativeSeparators(m_context.settings.fileName())));
        return;
    }
    m_writeFailed = false;
    // The settings are already written at this point, so a lost password is reported but doesn't
    // stop the close. Override cursors are stacked: this one is removed for the message and set
    // again, which keeps the count right for the final restore.
    if (m_model.syncPasswordLost()) {
        QApplication::restoreOverrideCursor();
        tellSyncPasswordLost();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }

    // Skipped when the page was neither visited nor edited, so an order the user never saw isn't
    // written again.
    if (m_groupsPageEntered) {
        // An order that cannot be written leaves the old one.
        ignoreStoreResult(m_skins.groups().setOrderNumbers(m_groupsPage->groupOrder()));
        m_host.groupsReordered();
    }

    // Has to come before the language switch and the hotkeys, because LanguageID is read from
    // current() just below.
    m_context.settings.reload();

    // The chosen language takes over at once; a language whose file has
    // gone leaves the old one in place.
    if (languageChanged()
        && SwitchLanguage(m_context.connection, m_context.settings.current().general.LanguageID))
        m_host.languageSwitched();

    if (general_chkAutoRun->isEnabled())
        AutoRun::WriteAutoRun(m_model.values().autoRun, QCoreApplication::applicationFilePath());

    // Counterpart of the constructor's UnRegisterGlobalHotKeys(). It waits until the settings are
    // reloaded, so that the new combinations are registered and not the old ones. The results are
    // shown only after the busy cursor is gone.
    m_host.RegisterGlobalHotKeys();
    QApplication::restoreOverrideCursor();
    m_host.ShowRegisterGlobalHotKeysResults(this);
    accept();
}

void TfrmProgramSettings::done(int result)
{
    // accept() and reject() both end here. The flag lets the clean-up run once, so a second call
    // can't register the hotkeys again or put the old theme over a newer one.
    if (!m_finished) {
        m_finished = true;
        if (!m_closing) {
            // Left without Close: the theme tried in the list goes, and values a
            // failed Close left in the running program give way to the file's.
            if (m_writeFailed)
                m_context.settings.reload();
            // Follows the reload, so that the theme from the opening of the dialog has the last
            // word.
            m_context.settings.applyUnsaved([theme = m_themeAtOpen](TSettingsSnapshot &s) {
                s.general.ProgramColorTheme = theme;
            });
            m_host.RegisterGlobalHotKeys();
        }
        // Reached with and without a save: the reminders held since the constructor may come
        // again.
        m_hold.release();
    }
    QDialog::done(result);
}

// Speaks up only when sync is switched on and the check found something that keeps it from
// running; Ok and PlainServer both pass in silence. It reads the model, so storePages() has to run
// first, as it does in both callers. The Sync page is brought to the front because the warning
// ends with that page's own check text.
void TfrmProgramSettings::tellSyncProblems()
{
    const TSyncCheck check = m_model.syncCheck();
    if (!m_model.values().syncEnabled || check == TSyncCheck::Ok
        || check == TSyncCheck::PlainServer)
        return;
    showPage(Sync);
    m_host.prompt().warning(this, text("captions", "CPT_WARNING", "Warning"),
                            text("messages", "MSG_SYNCSTAYSOFF",
                                 "Sync stays off until the server address, user name and "
                                 "remote folder on the Sync page are right.")
                                    + QStringLiteral("\n\n") + lblSyncCheck->text());
}

void TfrmProgramSettings::tellSyncPasswordLost()
{
    m_host.prompt().warning(this, text("captions", "CPT_WARNING", "Warning"),
                            text("messages", "MSG_SYNCPASSWORDNOTKEPT",
                                 "The sync password could not be stored: no keyring answered. "
                                 "The password is never kept in the settings file; sync needs "
                                 "the desktop's keyring (GNOME Keyring, KWallet or another "
                                 "Secret Service)."));
}

// Syncs with what is typed now, without closing. All pages are stored in the model, but only
// syncChanges() is written, so edits on the other pages still wait for Close.
void TfrmProgramSettings::syncNowClick()
{
    storePages();
    tellSyncProblems();
    m_model.validate();
    // Shows the user the values as validate() left them, which may differ from what was typed.
    m_syncPage->load(m_model.values());
    m_context.settings.write(m_model.syncChanges());
    if (m_model.syncPasswordLost()) {
        // No run is started without the password; the page goes back to showing the last result.
        tellSyncPasswordLost();
        m_syncPage->showLastResult(m_context.settings.current().sync);
        return;
    }
    m_syncPage->showSyncing(m_host.syncNow());
}

void TfrmProgramSettings::resetPositionsClick()
{
    if (!m_host.prompt().question(
                this, text("captions", "CPT_CONFIRM", "Confirm"),
                text("messages", "MSG_RESETCONFIRM", "Are you sure to continue with reset?")))
        return;
    TNotesStore store(m_context.connection);
    // Ends without a message when no positions are stored, when notes are being shown at this
    // moment, or when the program is closing.
    if (store.positions().isEmpty() || m_context.run.ShowingNotes || m_context.run.Closing)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The dialog takes no input while the notes are closed and moved, so a second reset or a Close
    // can't start in between.
    setEnabled(false);
    m_host.hideAllNotes();
    // A hold of its own for the rewriting; m_hold goes on until done().
    TRemindersHold hold = m_context.run.holdReminders();
    // Read again: closing the windows wrote their last positions.
    QList<TNotePosition> positions = store.positions();
    // Without a screen the cascade is worked out for 1024 x 768, so the positions are still reset.
    QScreen *screen = QGuiApplication::primaryScreen();
    CascadeNotePositions(positions, screen ? screen->geometry().size() : QSize(1024, 768));
    // A note whose place cannot be written keeps its old one.
    for (const TNotePosition &p : std::as_const(positions))
        ignoreStoreResult(store.setPosition(p));
    hold.release();
    setEnabled(true);
    QApplication::restoreOverrideCursor();
}

// --- Hotkeys ----------------------------------------------------------------

quint16 TfrmProgramSettings::ShortCutOfSequence(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return 0;
    // A QKeySequence can hold up to four combinations, a hotkey just one: of "Ctrl+K, Ctrl+C" only
    // Ctrl+K is kept. The empty case has to be handled before this, as there would be no first
    // entry to read.
    const QKeyCombination combination = sequence[0];
    return THotKeyEdit::shortCutOfKey(int(combination.key()), combination.keyboardModifiers());
}

// The reverse of ShortCutOfSequence(): 0 means no hotkey in both directions. A key without a Qt
// counterpart gives an empty sequence as well, so a caller can't tell the two apart. Flags Ctrl
// and Alt with a key that maps to Qt::Key_N give Ctrl+Alt+N.
QKeySequence TfrmProgramSettings::sequenceOfShortCut(quint16 shortCut)
{
    if (shortCut == 0)
        return {};
    const TDecodedShortCut decoded = DecodeShortCut(shortCut);
    bool keypad = false;
    const int key = VirtualKeyToQtKey(decoded.key, &keypad);
    if (key == Qt::Key_unknown)
        return {};
    Qt::KeyboardModifiers m;
    if (decoded.shift & TShiftFlag::Shift)
        m |= Qt::ShiftModifier;
    if (decoded.shift & TShiftFlag::Ctrl)
        m |= Qt::ControlModifier;
    if (decoded.shift & TShiftFlag::Alt)
        m |= Qt::AltModifier;
    // Qt uses one key code for a digit on the main row and on the keypad; only this modifier tells
    // them apart.
    if (keypad)
        m |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(m, Qt::Key(key)));
}
