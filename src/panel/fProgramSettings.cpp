#include "fProgramSettings.h"

#include "uAutoRun.h"
#include "uBackupCommands.h"
#include "uColourThemes.h"
#include "uData.h"
#include "uHotKeyEdit.h"
#include "fNewLangDlg.h"
#include "fTranslate.h"
#include "uLanguage.h"
#include "uLanguagesStore.h"
#include "uNewLanguage.h"
#include "uMailPassword.h"
#include "uNotesStore.h"
#include "uPrompt.h"
#include "uSettings.h"
#include "uShortCut.h"
#include "uSkinsAndGroupsData.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QPointer>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString text(const char *section, const char *key, const char *englishDefault)
{
    return LangText(QLatin1String(section), QLatin1String(key), QLatin1String(englishDefault));
}

constexpr auto DefaultPort = "25";
constexpr int MaxTransparency = 60;
constexpr int MaxTextLength = 256;
constexpr int MaxPasswordLength = 128;
constexpr int MaxPortLength = 5;
constexpr int MaxSizeDigits = 4;
// Ctrl+Alt+N, Ctrl+Alt+F, Ctrl+Alt+S, Ctrl+Alt+H.
constexpr quint16 DefaultNewNote = 49230;
constexpr quint16 DefaultSearch = 49222;
constexpr quint16 DefaultShowNotes = 49235;
constexpr quint16 DefaultHideNotes = 49224;

QColor fromWindowsColor(int bgr)
{
    return QColor::fromRgb(RgbFromWindowsColor(quint32(bgr)));
}

int toWindowsColor(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// A port the SMTP client can use; anything else counts as empty.
bool validPort(const QString &port)
{
    bool ok = false;
    const int n = port.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= 65535;
}

QLabel *label(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

} // namespace

TfrmProgramSettings::TfrmProgramSettings(TData &data, TSkinsAndGroupsData &skins,
                                         ISettingsHost &host, IPasswordKeyring *keyring,
                                         QWidget *parent)
    : QDialog(parent)
    , m_data(data)
    , m_skins(skins)
    , m_host(host)
    , m_keyring(keyring)
    , m_hold(data.run().holdReminders())
    , m_themeAtOpen(data.GeneralSettings.ProgramColorTheme)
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
    static constexpr const char *ButtonNames[PageCount] = { "btnGeneral", "btnGroups", "btnHotkeys",
                                                            "btnEMail", "btnAdvanced" };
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
    m_pages->addWidget(createGeneralPage());
    m_pages->addWidget(createGroupsPage());
    m_pages->addWidget(createHotKeysPage());
    m_pages->addWidget(createEMailPage());
    m_pages->addWidget(createAdvancedPage());
    layout->addWidget(m_pages, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);
    connect(btnClose, &QPushButton::clicked, this, &TfrmProgramSettings::CloseClick);

    connect(m_pageGroup, &QButtonGroup::idClicked, this, [this](int id) {
        showPage(Page(id));
        if (id == Groups && NoteGroupsListView->count() > 0)
            NoteGroupsListView->setCurrentRow(0);
    });

    general_chkAutoRun->setEnabled(AutoRun::CanWriteAutoRun());
    showPage(General);
    fillGroupList();
    // A restore from the Advanced page puts other groups in place: the page
    // shows them, and its edits and Close write into them, never the old
    // records over them.
    connect(&m_data, &TData::databaseReplaced, this, &TfrmProgramSettings::groupsReplaced);
    fillLanguageList();
    m_developer = QFileInfo::exists(m_data.FilesAndPaths.ProgramFolder
                                    + QStringLiteral("development.txt"));
    applyTexts();
}

TfrmProgramSettings::~TfrmProgramSettings() = default;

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

// --- Pages ------------------------------------------------------------------

QWidget *TfrmProgramSettings::createGeneralPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabGeneral"));
    auto *l = new QVBoxLayout(page);
    auto check = [page, l](const char *name) {
        auto *c = new QCheckBox(page);
        c->setObjectName(QLatin1String(name));
        l->addWidget(c);
        return c;
    };
    general_chkAutoRun = check("general_chkAutoRun");
    general_chkDeleteOnClose = check("general_chkDeleteOnClose");
    general_chkConfirmDelete = check("general_chkConfirmDelete");
    general_chkHideOthers = check("general_chkHideOthers");
    general_chkBeepSound = check("general_chkBeepSound");
    // Deleting on close without being asked loses notes too easily.
    connect(general_chkDeleteOnClose, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked)
            general_chkConfirmDelete->setChecked(true);
    });

    auto *form = new QFormLayout;
    general_TrayIconDblClickAction = new QComboBox(page);
    general_TrayIconDblClickAction->setObjectName(QStringLiteral("general_TrayIconDblClickAction"));
    general_TrayIconDblClickAction->addItem(QString(), 1);
    general_TrayIconDblClickAction->addItem(QString(), 2);
    form->addRow(label(QStringLiteral("lblDblClickAction"), page), general_TrayIconDblClickAction);
    appearance_ProgramColorTheme = new QComboBox(page);
    appearance_ProgramColorTheme->setObjectName(QStringLiteral("appearance_ProgramColorTheme"));
    appearance_ProgramColorTheme->setMaxVisibleItems(10);
    for (int i = 0; i < ColourThemes::Count; ++i)
        appearance_ProgramColorTheme->addItem(QString());
    form->addRow(label(QStringLiteral("lblProgramTheme"), page), appearance_ProgramColorTheme);
    l->addSpacing(8);
    l->addLayout(form);
    // The chosen theme is the program's at once; the dialog shows it.
    connect(appearance_ProgramColorTheme, &QComboBox::activated, this, [this](int index) {
        m_data.GeneralSettings.ProgramColorTheme = index;
        applyTheme(index);
    });
    appearance_chkMatchColor = check("appearance_chkMatchColor");
    l->addStretch(1);
    return page;
}

QWidget *TfrmProgramSettings::createGroupsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabGroups"));
    auto *l = new QHBoxLayout(page);

    auto *left = new QVBoxLayout;
    NoteGroupsListView = new QListWidget(page);
    NoteGroupsListView->setObjectName(QStringLiteral("NoteGroupsListView"));
    NoteGroupsListView->setSelectionMode(QAbstractItemView::SingleSelection);
    NoteGroupsListView->setIconSize(QSize(16, 16));
    NoteGroupsListView->setFixedWidth(150);
    left->addWidget(NoteGroupsListView, 1);
    auto *moves = new QHBoxLayout;
    btnMoveGroupUp = new QToolButton(page);
    btnMoveGroupUp->setObjectName(QStringLiteral("btnMoveGroupUp"));
    btnMoveGroupUp->setArrowType(Qt::UpArrow);
    btnMoveGroupDown = new QToolButton(page);
    btnMoveGroupDown->setObjectName(QStringLiteral("btnMoveGroupDown"));
    btnMoveGroupDown->setArrowType(Qt::DownArrow);
    moves->addWidget(btnMoveGroupUp);
    moves->addWidget(btnMoveGroupDown);
    moves->addStretch(1);
    left->addLayout(moves);
    l->addLayout(left);
    connect(btnMoveGroupUp, &QToolButton::clicked, this, [this] { moveGroup(-1); });
    connect(btnMoveGroupDown, &QToolButton::clicked, this, [this] { moveGroup(1); });
    connect(NoteGroupsListView, &QListWidget::currentRowChanged, this,
            &TfrmProgramSettings::groupSelected);

    auto *right = new QVBoxLayout;
    auto *form = new QFormLayout;
    edtGroupName = new QLineEdit(page);
    edtGroupName->setObjectName(QStringLiteral("edtGroupName"));
    edtGroupName->setMaxLength(TGroupsStore::MaxCustomNameLength);
    form->addRow(label(QStringLiteral("lblGroupName"), page), edtGroupName);
    connect(edtGroupName, &QLineEdit::editingFinished, this,
            &TfrmProgramSettings::groupNameValidated);
    chkShowOnStartup = new QCheckBox(page);
    chkShowOnStartup->setObjectName(QStringLiteral("chkShowOnStartup"));
    form->addRow(chkShowOnStartup);
    edtTransparency = new QSpinBox(page);
    edtTransparency->setObjectName(QStringLiteral("edtTransparency"));
    edtTransparency->setRange(0, MaxTransparency);
    form->addRow(label(QStringLiteral("lblNoteTransparency"), page), edtTransparency);
    right->addLayout(form);

    auto *box = new QGroupBox(page);
    box->setObjectName(QStringLiteral("NoteSettingsGroupBox"));
    auto *boxForm = new QFormLayout(box);
    cbFontName = new QFontComboBox(box);
    cbFontName->setObjectName(QStringLiteral("cbFontName"));
    // A typed name that is no font here is not added to the list.
    cbFontName->setInsertPolicy(QComboBox::NoInsert);
    boxForm->addRow(label(QStringLiteral("lblFontName"), box), cbFontName);
    cbFontSize = new QComboBox(box);
    cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
    cbFontSize->setEditable(true);
    cbFontSize->setValidator(new QIntValidator(1, 999, cbFontSize));
    for (int size : { 8, 9, 10, 11, 12, 14, 16, 18, 22, 24, 26, 28, 36, 48 })
        cbFontSize->addItem(QString::number(size));
    boxForm->addRow(label(QStringLiteral("lblFontSize"), box), cbFontSize);
    edtFontColor = new QPushButton(box);
    edtFontColor->setObjectName(QStringLiteral("edtFontColor"));
    edtFontColor->setFlat(true);
    edtFontColor->setAutoFillBackground(true);
    edtFontColor->setFixedSize(60, 20);
    boxForm->addRow(label(QStringLiteral("lblFontColor"), box), edtFontColor);
    connect(edtFontColor, &QPushButton::clicked, this, &TfrmProgramSettings::chooseFontColour);
    auto digits = [box](const char *name) {
        auto *e = new QLineEdit(box);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(MaxSizeDigits);
        e->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{1,4}")), e));
        e->setFixedWidth(60);
        return e;
    };
    edtHeight = digits("edtHeight");
    boxForm->addRow(label(QStringLiteral("lblDefaultHeight"), box), edtHeight);
    edtWidth = digits("edtWidth");
    boxForm->addRow(label(QStringLiteral("lblDefaultWidth"), box), edtWidth);
    chkStayOnTop = new QCheckBox(box);
    chkStayOnTop->setObjectName(QStringLiteral("chkStayOnTop"));
    boxForm->addRow(chkStayOnTop);
    right->addWidget(box);
    right->addStretch(1);
    l->addLayout(right, 1);

    // Every edit goes straight into the group's row.
    connect(chkShowOnStartup, &QCheckBox::toggled, this, &TfrmProgramSettings::saveGroup);
    connect(chkStayOnTop, &QCheckBox::toggled, this, &TfrmProgramSettings::saveGroup);
    connect(edtTransparency, &QSpinBox::valueChanged, this, &TfrmProgramSettings::saveGroup);
    // Only a font the user picks changes the stored name: the list shows a
    // font that is not installed as its substitute, which must not be
    // written over the group's own name when another field is saved.
    connect(cbFontName, &QComboBox::activated, this, &TfrmProgramSettings::fontPicked);
    connect(cbFontSize, &QComboBox::currentTextChanged, this, &TfrmProgramSettings::saveGroup);
    connect(edtHeight, &QLineEdit::editingFinished, this, &TfrmProgramSettings::saveGroup);
    connect(edtWidth, &QLineEdit::editingFinished, this, &TfrmProgramSettings::saveGroup);
    return page;
}

QWidget *TfrmProgramSettings::createHotKeysPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabHotkeys"));
    auto *l = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    lblHotKeyHint = label(QStringLiteral("lblHotKeyHint"), page);
    lblHotKeyHint->setWordWrap(true);
    auto edit = [this, page, form](const char *name, const char *labelName) {
        auto *e = new THotKeyEdit(page);
        e->setObjectName(QLatin1String(name));
        connect(e, &THotKeyEdit::shortCutEdited, lblHotKeyHint, &QLabel::clear);
        connect(e, &THotKeyEdit::refused, this, [this](THotKeyEdit::Refusal why) {
            switch (why) {
            case THotKeyEdit::Refusal::NeedsCtrlOrAlt:
                lblHotKeyHint->setText(
                        text("messages", "MSG_HOTKEYNEEDSCTRLALT",
                             "A hotkey needs Ctrl or Alt. Backspace empties the box."));
                break;
            case THotKeyEdit::Refusal::SuperKey:
                lblHotKeyHint->setText(text("messages", "MSG_HOTKEYNOSUPER",
                                            "The Super key cannot be part of a hotkey."));
                break;
            case THotKeyEdit::Refusal::UnknownKey:
                lblHotKeyHint->setText(text("messages", "MSG_HOTKEYUNKNOWNKEY",
                                            "This key cannot be part of a hotkey."));
                break;
            }
        });
        form->addRow(label(QLatin1String(labelName), page), e);
        return e;
    };
    hotkeys_hkNewNote = edit("hotkeys_hkNewNote", "lblCreateNewNote");
    hotkeys_hkShowNotes = edit("hotkeys_hkShowNotes", "lblShowNotes");
    hotkeys_hkHideNotes = edit("hotkeys_hkHideNotes", "lblHideNotes");
    hotkeys_hkSearch = edit("hotkeys_hkSearch", "lblSearchNotes");
    l->addLayout(form);
    btnSetDefaults = new QPushButton(page);
    btnSetDefaults->setObjectName(QStringLiteral("btnSetDefaults"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnSetDefaults);
    l->addLayout(row);
    l->addWidget(lblHotKeyHint);
    l->addStretch(1);
    connect(btnSetDefaults, &QPushButton::clicked, this, [this] {
        hotkeys_hkNewNote->setShortCut(DefaultNewNote);
        hotkeys_hkSearch->setShortCut(DefaultSearch);
        hotkeys_hkShowNotes->setShortCut(DefaultShowNotes);
        hotkeys_hkHideNotes->setShortCut(DefaultHideNotes);
        lblHotKeyHint->clear();
    });
    return page;
}

QWidget *TfrmProgramSettings::createEMailPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabEmail"));
    auto *l = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    auto line = [page](const char *name, int maxLength) {
        auto *e = new QLineEdit(page);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    email_edtFromName = line("email_edtFromName", MaxTextLength);
    form->addRow(label(QStringLiteral("lblYourName"), page), email_edtFromName);
    email_edtFromAddress = line("email_edtFromAddress", MaxTextLength);
    form->addRow(label(QStringLiteral("lblEMailAddress"), page), email_edtFromAddress);
    email_edtSMTPServer = line("email_edtSMTPServer", MaxTextLength);
    // A server name has no spaces; typed ones are dropped.
    email_edtSMTPServer->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^ ]*")), page));
    form->addRow(label(QStringLiteral("lblSMTP"), page), email_edtSMTPServer);

    auto *portRow = new QHBoxLayout;
    email_edtSMTPPort = line("email_edtSMTPPort", MaxPortLength);
    email_edtSMTPPort->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral(" *[0-9]{0,5} *")), page));
    email_edtSMTPPort->setFixedWidth(60);
    email_edtSMTPPort->setText(QLatin1String(DefaultPort));
    email_chkSMTPdefaultPort = new QCheckBox(page);
    email_chkSMTPdefaultPort->setObjectName(QStringLiteral("email_chkSMTPdefaultPort"));
    portRow->addWidget(email_edtSMTPPort);
    portRow->addWidget(email_chkSMTPdefaultPort);
    portRow->addStretch(1);
    form->addRow(label(QStringLiteral("lblPort"), page), portRow);
    connect(email_edtSMTPPort, &QLineEdit::editingFinished, this, [this] {
        if (email_edtSMTPPort->isEnabled())
            m_lastPortTyped = email_edtSMTPPort->text().trimmed();
    });
    connect(email_chkSMTPdefaultPort, &QCheckBox::toggled, this,
            &TfrmProgramSettings::defaultPortToggled);
    connect(email_chkSMTPdefaultPort, &QCheckBox::clicked, this, [this](bool checked) {
        if (!checked)
            email_edtSMTPPort->setFocus();
    });

    email_chkSMTPAuth = new QCheckBox(page);
    email_chkSMTPAuth->setObjectName(QStringLiteral("email_chkSMTPAuth"));
    form->addRow(email_chkSMTPAuth);
    email_edtSMTPUserName = line("email_edtSMTPUserName", MaxTextLength);
    form->addRow(label(QStringLiteral("lblUserName"), page), email_edtSMTPUserName);
    email_edtSMTPPassword = line("email_edtSMTPPassword", MaxPasswordLength);
    email_edtSMTPPassword->setEchoMode(QLineEdit::Password);
    form->addRow(label(QStringLiteral("lblPassword"), page), email_edtSMTPPassword);
    email_cbSMTPSecurity = new QComboBox(page);
    email_cbSMTPSecurity->setObjectName(QStringLiteral("email_cbSMTPSecurity"));
    email_cbSMTPSecurity->setPlaceholderText(QStringLiteral("NA"));
    for (int value = 1; value <= 4; ++value)
        email_cbSMTPSecurity->addItem(QString(), value);
    form->addRow(label(QStringLiteral("lblSMTPSecurity"), page), email_cbSMTPSecurity);
    l->addLayout(form);
    l->addStretch(1);
    return page;
}

QWidget *TfrmProgramSettings::createAdvancedPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabAdvanced"));
    auto *l = new QVBoxLayout(page);
    l->addWidget(label(QStringLiteral("lblNotesBackup"), page));
    auto *row = new QHBoxLayout;
    btnCreateBackup = new QPushButton(page);
    btnCreateBackup->setObjectName(QStringLiteral("btnCreateBackup"));
    btnRestoreBackup = new QPushButton(page);
    btnRestoreBackup->setObjectName(QStringLiteral("btnRestoreBackup"));
    row->addWidget(btnCreateBackup);
    row->addWidget(btnRestoreBackup);
    row->addStretch(1);
    l->addLayout(row);
    advanced_chkAutoBackup = new QCheckBox(page);
    advanced_chkAutoBackup->setObjectName(QStringLiteral("advanced_chkAutoBackup"));
    l->addWidget(advanced_chkAutoBackup);
    l->addSpacing(12);

    l->addWidget(label(QStringLiteral("lblProgramLanguage"), page));
    auto *languageRow = new QHBoxLayout;
    cbLanguages = new QComboBox(page);
    cbLanguages->setObjectName(QStringLiteral("cbLanguages"));
    cbLanguages->setMinimumWidth(180);
    cbLanguages->setMaxVisibleItems(12);
    btnNewLanguage = new QPushButton(page);
    btnNewLanguage->setObjectName(QStringLiteral("btnNewLanguage"));
    btnEditLanguage = new QPushButton(page);
    btnEditLanguage->setObjectName(QStringLiteral("btnEditLanguage"));
    lblLanguageID = label(QStringLiteral("lblLanguageID"), page);
    lblLanguageID->setText(QStringLiteral("1"));
    lblLanguageID->hide();
    languageRow->addWidget(cbLanguages);
    languageRow->addWidget(btnNewLanguage);
    languageRow->addWidget(btnEditLanguage);
    languageRow->addStretch(1);
    l->addLayout(languageRow);
    connect(btnNewLanguage, &QPushButton::clicked, this, &TfrmProgramSettings::btnNewLanguageClick);
    connect(btnEditLanguage, &QPushButton::clicked, this,
            &TfrmProgramSettings::btnEditLanguageClick);
    l->addSpacing(12);
    auto *resetRow = new QHBoxLayout;
    btnResetPositions = new QPushButton(page);
    btnResetPositions->setObjectName(QStringLiteral("btnResetPositions"));
    resetRow->addWidget(btnResetPositions);
    resetRow->addStretch(1);
    l->addLayout(resetRow);
    connect(btnResetPositions, &QPushButton::clicked, this,
            &TfrmProgramSettings::ResetPositionsClick);
    l->addStretch(1);

    const bool fileWork = m_host.backupCommands() != nullptr;
    btnCreateBackup->setEnabled(fileWork);
    btnRestoreBackup->setEnabled(fileWork);
    connect(btnCreateBackup, &QPushButton::clicked, this, [this] {
        if (TBackupCommands *commands = m_host.backupCommands())
            commands->CreateBackup(this);
    });
    connect(btnRestoreBackup, &QPushButton::clicked, this, [this] {
        if (TBackupCommands *commands = m_host.backupCommands())
            commands->RestoreBackup(this);
    });
    return page;
}

void TfrmProgramSettings::applyTexts()
{
    setWindowTitle(text("captions", "CPT_SETTINGS", "Settings"));
    m_pageButtons[General]->setText(text("captions", "CPT_GENERAL", "General"));
    m_pageButtons[Groups]->setText(text("captions", "CPT_GROUPS", "Groups"));
    m_pageButtons[HotKeys]->setText(text("captions", "CPT_HOTKEYS", "Hotkeys"));
    m_pageButtons[EMail]->setText(text("captions", "CPT_EMAIL", "E-Mail"));
    m_pageButtons[Advanced]->setText(text("captions", "CPT_ADVANCED", "Advanced"));
    btnClose->setText(text("buttons", "BTN_CLOSE", "Close"));

    general_chkAutoRun->setText(
            text("labels", "LBL_AUTORUN", "Run QZ7 DudodiRedur when you log in"));
    general_chkDeleteOnClose->setText(text("labels", "LBL_DELETENOTEONCLOSE",
                                           "When closing the note, delete it (do not save)"));
    general_chkConfirmDelete->setText(
            text("labels", "LBL_CONFIRMNOTEDELETE", "Ask for confirmation before deleting notes"));
    general_chkHideOthers->setText(
            text("labels", "LBL_HIDEOTHERGROUPS",
                 "Showing notes from one group will hide notes from other groups"));
    general_chkBeepSound->setText(text("labels", "LBL_BEEPSOUNDWHENREMIND",
                                       "Beep the speaker when reminded note appears"));
    findChild<QLabel *>(QStringLiteral("lblDblClickAction"))
            ->setText(text("labels", "LBL_DOUBLECLICKACTION",
                           "Double-click on the system icon will:"));
    general_TrayIconDblClickAction->setItemText(
            0, text("menus", "MNU_CREATENEWNOTE", "Create a new note"));
    general_TrayIconDblClickAction->setItemText(1, text("menus", "MNU_SHOWNOTES", "Show Notes"));
    findChild<QLabel *>(QStringLiteral("lblProgramTheme"))
            ->setText(text("labels", "LBL_PROGRAMTHEME", "Program color theme:"));
    const QStringList themes = ColourThemeNames();
    for (int i = 0; i < themes.size() && i < appearance_ProgramColorTheme->count(); ++i)
        appearance_ProgramColorTheme->setItemText(i, themes[i]);
    appearance_chkMatchColor->setText(
            text("labels", "LBL_MATCHDIALOGSCOLOR", "Match note dialogs with skin color"));

    findChild<QLabel *>(QStringLiteral("lblGroupName"))
            ->setText(text("labels", "LBL_GROUPNAME", "Name:"));
    chkShowOnStartup->setText(
            text("labels", "LBL_SHOWONPROGRAMSTARTUP", "Show on program startup"));
    findChild<QLabel *>(QStringLiteral("lblNoteTransparency"))
            ->setText(text("labels", "LBL_NOTETRANSPARENCY", "Transparency")
                      + QStringLiteral(" %:"));
    findChild<QGroupBox *>(QStringLiteral("NoteSettingsGroupBox"))
            ->setTitle(
                    text("captions", "CPT_NOTEDEFAULTSETTINGS", "Default settings for new note"));
    findChild<QLabel *>(QStringLiteral("lblFontName"))
            ->setText(text("labels", "LBL_FONTNAME", "Font:"));
    findChild<QLabel *>(QStringLiteral("lblFontSize"))
            ->setText(text("labels", "LBL_FONTSIZE", "Font size:"));
    findChild<QLabel *>(QStringLiteral("lblFontColor"))
            ->setText(text("labels", "LBL_FONTCOLOR", "Font color:"));
    findChild<QLabel *>(QStringLiteral("lblDefaultHeight"))
            ->setText(text("labels", "LBL_DEFAULTHEIGHT", "Note height:"));
    findChild<QLabel *>(QStringLiteral("lblDefaultWidth"))
            ->setText(text("labels", "LBL_DEFAULTWIDTH", "Note width:"));
    chkStayOnTop->setText(text("labels", "LBL_STAYONTOP", "Stay on top of other windows"));

    findChild<QLabel *>(QStringLiteral("lblCreateNewNote"))
            ->setText(text("labels", "LBL_HKCREATENEWNOTE", "Create new note:"));
    findChild<QLabel *>(QStringLiteral("lblShowNotes"))
            ->setText(text("labels", "LBL_HKSHOWNOTES", "Show notes:"));
    findChild<QLabel *>(QStringLiteral("lblHideNotes"))
            ->setText(text("labels", "LBL_HKHIDENOTES", "Hide notes:"));
    findChild<QLabel *>(QStringLiteral("lblSearchNotes"))
            ->setText(text("labels", "LBL_HKSEARCHNOTES", "Search notes:"));
    btnSetDefaults->setText(text("buttons", "BTN_SETDEFAULTS", "Set defaults"));

    findChild<QLabel *>(QStringLiteral("lblYourName"))
            ->setText(text("labels", "LBL_YOURNAME", "Your name:"));
    findChild<QLabel *>(QStringLiteral("lblEMailAddress"))
            ->setText(text("labels", "LBL_EMAILADDRESS", "E-mail address:"));
    findChild<QLabel *>(QStringLiteral("lblSMTP"))
            ->setText(text("labels", "LBL_SMPT", "Outgoing server (SMTP):"));
    findChild<QLabel *>(QStringLiteral("lblPort"))->setText(text("labels", "LBL_PORT", "Port:"));
    email_chkSMTPdefaultPort->setText(text("labels", "LBL_USEDEFAULTPORT", "Use default port"));
    email_chkSMTPAuth->setText(text("labels", "LBL_SMPTREQUIRESAUTH",
                                    "Outgoing server (SMTP) requires authentication"));
    findChild<QLabel *>(QStringLiteral("lblUserName"))
            ->setText(text("labels", "LBL_USERNAME", "User name:"));
    findChild<QLabel *>(QStringLiteral("lblPassword"))
            ->setText(text("labels", "LBL_PASSWORD", "Password:"));
    applyPasswordHint();
    findChild<QLabel *>(QStringLiteral("lblSMTPSecurity"))
            ->setText(text("labels", "LBL_SMTPCONNECTIONSECURITY", "Connection security:"));
    email_cbSMTPSecurity->setItemText(
            0, text("menus", "MNU_SMTPSECURITY_NOTASSIGNED", "Not Assigned"));
    email_cbSMTPSecurity->setItemText(1, QStringLiteral("TLS"));
    email_cbSMTPSecurity->setItemText(
            2, text("menus", "MNU_SMTPSECURITY_TLSIFAVAILABLE", "TLS if available"));
    email_cbSMTPSecurity->setItemText(3, QStringLiteral("SSL"));

    findChild<QLabel *>(QStringLiteral("lblNotesBackup"))
            ->setText(text("labels", "LBL_NOTESBACKUP", "Notes database backup:"));
    btnCreateBackup->setText(text("buttons", "BTN_CREATE", "Create"));
    btnRestoreBackup->setText(text("buttons", "BTN_RESTORE", "Restore"));
    btnResetPositions->setText(text("buttons", "BTN_RESETPOSITIONS", "Reset note positions"));
    advanced_chkAutoBackup->setText(
            text("labels", "LBL_AUTOBACKUP", "Back up the notes automatically once a day"));
    findChild<QLabel *>(QStringLiteral("lblProgramLanguage"))
            ->setText(text("labels", "LBL_PROGRAMLANGUAGE", "Program language:"));
    btnNewLanguage->setText(text("buttons", "BTN_CREATENEWLANGUAGE", "Create new"));
    btnEditLanguage->setText(text("buttons", "BTN_EDITLANGUAGE", "Edit"));
}

// --- Stored properties ------------------------------------------------------

void TfrmProgramSettings::restoreStoredProperties()
{
    const TSettingsService &s = m_data.settings();
    const QString section = QLatin1String(Settings::Section);
    // A missing or damaged entry leaves the control at its initial state.
    auto flag = [&](QCheckBox *box, TSetting id, bool initial) {
        const QString v = s.text(section, QLatin1String(Settings::key(id).key));
        if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            box->setChecked(true);
        else if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            box->setChecked(false);
        else
            box->setChecked(initial);
    };
    auto index = [&](QComboBox *combo, TSetting id) {
        bool ok = false;
        const int i = s.text(section, QLatin1String(Settings::key(id).key)).toInt(&ok);
        combo->setCurrentIndex(ok && i >= 0 && i < combo->count() ? i : 0);
    };
    // The stored value goes into the box as it is: opening and closing the
    // dialog must not change a hotkey.
    auto hotKey = [&](THotKeyEdit *edit, TSetting id) {
        bool ok = false;
        const uint v = s.text(section, QLatin1String(Settings::key(id).key)).toUInt(&ok);
        edit->setShortCut(ok && v <= 0xFFFF ? quint16(v) : 0);
    };
    auto line = [&](QLineEdit *edit, TSetting id, const QString &initial) {
        const QString v = s.text(section, QLatin1String(Settings::key(id).key), initial);
        edit->setText(v.left(edit->maxLength()));
    };

    flag(general_chkAutoRun, TSetting::AutoRun, false);
    flag(general_chkBeepSound, TSetting::BeepSound, false);
    flag(general_chkConfirmDelete, TSetting::ConfirmDelete, false);
    flag(general_chkDeleteOnClose, TSetting::DeleteOnClose, false);
    flag(general_chkHideOthers, TSetting::HideOthers, false);
    index(general_TrayIconDblClickAction, TSetting::TrayIconDblClickAction);
    flag(appearance_chkMatchColor, TSetting::MatchColor, true);
    index(appearance_ProgramColorTheme, TSetting::ProgramColorTheme);
    hotKey(hotkeys_hkHideNotes, TSetting::HotKeyHideNotes);
    hotKey(hotkeys_hkNewNote, TSetting::HotKeyNewNote);
    hotKey(hotkeys_hkSearch, TSetting::HotKeySearch);
    hotKey(hotkeys_hkShowNotes, TSetting::HotKeyShowNotes);
    flag(email_chkSMTPAuth, TSetting::SMTPAuth, false);
    flag(email_chkSMTPdefaultPort, TSetting::SMTPDefaultPort, false);
    line(email_edtFromAddress, TSetting::FromAddress, {});
    line(email_edtFromName, TSetting::FromName, {});
    line(email_edtSMTPPort, TSetting::SMTPPort, QLatin1String(DefaultPort));
    line(email_edtSMTPServer, TSetting::SMTPServer, {});
    email_edtSMTPServer->setText(email_edtSMTPServer->text().remove(u' '));
    line(email_edtSMTPUserName, TSetting::SMTPUserName, {});
    index(email_cbSMTPSecurity, TSetting::SMTPSecurity);
    flag(advanced_chkAutoBackup, TSetting::AutoBackup, true);
    lblLanguageID->setText(
            s.text(section, QLatin1String(Settings::KeyLanguageID), QStringLiteral("1")));

    // A keyring that did not answer leaves the field empty and the stored
    // password untouched on Close, unless the user types a new one.
    TMailPassword password(m_keyring);
    const std::optional<QString> stored = password.tryRead(s.text(TSetting::Password));
    m_passwordRead = stored.has_value();
    email_edtSMTPPassword->setText(stored.value_or(QString()).left(MaxPasswordLength));
    applyPasswordHint();
}

void TfrmProgramSettings::applyPasswordHint()
{
    email_edtSMTPPassword->setPlaceholderText(
            m_passwordRead ? QString()
                           : text("labels", "LBL_PASSWORDNOTREAD",
                                  "Kept in the keyring, which did not answer"));
}

void TfrmProgramSettings::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    restoreStoredProperties();
    // The box says what the desktop will do: the entry may have been removed
    // (or made) by the desktop's own settings since the box was last saved.
    if (general_chkAutoRun->isEnabled())
        general_chkAutoRun->setChecked(AutoRun::IsAutoRunEntryPresent());
    applyTexts();
    // Port rules on show.
    if (!validPort(email_edtSMTPPort->text()))
        email_edtSMTPPort->setText(QString());
    if (email_edtSMTPPort->text().trimmed().isEmpty()) {
        email_chkSMTPdefaultPort->setChecked(true);
    }
    // The stored port counts as typed before: unchecking the box brings it back.
    m_lastPortTyped =
            email_chkSMTPdefaultPort->isChecked() ? QString() : email_edtSMTPPort->text().trimmed();
    defaultPortToggled(email_chkSMTPdefaultPort->isChecked());
    applyTheme(-1);
    m_groupsPageEntered = currentPage() == Groups;

    // The list shows the language in use; only a choice made after this
    // counts as one.
    selectLanguage(m_data.GeneralSettings.LanguageID);
    attachLanguageHandler();

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfrmProgramSettings::applyTheme(int index)
{
    const TAppliedColourTheme applied = index < 0
            ? ApplyColourTheme(m_data, this, QLatin1String(WindowName))
            : ApplyColourThemeIndex(this, index, m_data.FilesAndPaths.SkinsFolder);
    m_appliedTheme = applied.theme;
}

void TfrmProgramSettings::defaultPortToggled(bool checked)
{
    if (checked) {
        if (email_edtSMTPPort->isEnabled() && !email_edtSMTPPort->text().trimmed().isEmpty()
            && email_edtSMTPPort->text().trimmed() != QLatin1String(DefaultPort))
            m_lastPortTyped = email_edtSMTPPort->text().trimmed();
        email_edtSMTPPort->setText(QLatin1String(DefaultPort));
        email_edtSMTPPort->setEnabled(false);
    } else {
        email_edtSMTPPort->setEnabled(true);
        email_edtSMTPPort->setText(m_lastPortTyped.isEmpty() ? QLatin1String(DefaultPort)
                                                             : m_lastPortTyped);
    }
}

void TfrmProgramSettings::CloseClick()
{
    // A login without connection security sends the password in plain
    // text. It is allowed (a server on this computer needs nothing else),
    // but whoever has just looked at these settings is told.
    if (m_emailPageEntered && email_chkSMTPAuth->isChecked()
        && !email_edtSMTPUserName->text().trimmed().isEmpty()
        && email_cbSMTPSecurity->currentIndex() <= 0)
        m_host.prompt().warning(this, text("captions", "CPT_WARNING", "Warning"),
                                text("messages", "MSG_LOGINWITHOUTENCRYPTION",
                                     "With a login and no connection security, the password "
                                     "goes to the mail server unencrypted. Choose a connection "
                                     "security unless the server runs on this computer."));

    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_closing = true;

    email_edtFromName->setText(email_edtFromName->text().trimmed());
    email_edtFromAddress->setText(email_edtFromAddress->text().trimmed());
    email_edtSMTPServer->setText(email_edtSMTPServer->text().trimmed());
    email_edtSMTPUserName->setText(email_edtSMTPUserName->text().trimmed());
    if (email_edtSMTPUserName->text().isEmpty())
        email_chkSMTPAuth->setChecked(false);
    // Port rules on close; a port no server can have counts as none.
    const QString port = email_edtSMTPPort->text().trimmed();
    if (!validPort(port) || port == QLatin1String(DefaultPort)) {
        email_edtSMTPPort->setText(QLatin1String(DefaultPort));
        email_chkSMTPdefaultPort->setChecked(true);
    } else {
        email_edtSMTPPort->setText(QString::number(port.toInt()));
    }

    detachLanguageHandler();

    TMailPassword password(m_keyring);
    TSettingsChanges c;
    c.setFlag(TSetting::AutoRun, general_chkAutoRun->isChecked())
            .setFlag(TSetting::BeepSound, general_chkBeepSound->isChecked())
            .setFlag(TSetting::ConfirmDelete, general_chkConfirmDelete->isChecked())
            .setFlag(TSetting::DeleteOnClose, general_chkDeleteOnClose->isChecked())
            .setFlag(TSetting::HideOthers, general_chkHideOthers->isChecked())
            .setNumber(TSetting::TrayIconDblClickAction,
                       std::max(0, general_TrayIconDblClickAction->currentIndex()))
            .setFlag(TSetting::MatchColor, appearance_chkMatchColor->isChecked())
            .setNumber(TSetting::ProgramColorTheme,
                       std::max(0, appearance_ProgramColorTheme->currentIndex()))
            .setNumber(TSetting::HotKeyHideNotes, hotkeys_hkHideNotes->shortCut())
            .setNumber(TSetting::HotKeyNewNote, hotkeys_hkNewNote->shortCut())
            .setNumber(TSetting::HotKeySearch, hotkeys_hkSearch->shortCut())
            .setNumber(TSetting::HotKeyShowNotes, hotkeys_hkShowNotes->shortCut())
            .setFlag(TSetting::SMTPAuth, email_chkSMTPAuth->isChecked())
            .setFlag(TSetting::SMTPDefaultPort, email_chkSMTPdefaultPort->isChecked())
            .setText(TSetting::FromAddress, email_edtFromAddress->text())
            .setText(TSetting::FromName, email_edtFromName->text())
            .setText(TSetting::SMTPPort, email_edtSMTPPort->text())
            .setText(TSetting::SMTPServer, email_edtSMTPServer->text())
            .setText(TSetting::SMTPUserName, email_edtSMTPUserName->text())
            .setNumber(TSetting::SMTPSecurity, std::max(0, email_cbSMTPSecurity->currentIndex()))
            .setFlag(TSetting::AutoBackup, advanced_chkAutoBackup->isChecked())
            .setText(TSetting::LanguageID, lblLanguageID->text());
    if (m_passwordRead || email_edtSMTPPassword->isModified())
        c.setText(TSetting::Password, password.store(email_edtSMTPPassword->text()));
    // The running program follows the new values through the service.
    if (!m_data.settings().write(c)) {
        // Nothing is read back (that would undo what the user set) and
        // nothing goes on as if saved: the dialog stays with the values.
        m_writeFailed = true;
        m_closing = false;
        attachLanguageHandler();
        QApplication::restoreOverrideCursor();
        m_host.prompt().error(
                this, text("captions", "CPT_ERROR", "Error"),
                text("messages", "MSG_SETTINGSNOTSAVED",
                     "The settings could not be saved to \"%1\". Check that the disk is not "
                     "full and that the file and its folder may be written, then press Close "
                     "again.")
                        .arg(QDir::toNativeSeparators(m_data.settings().fileName())));
        return;
    }
    m_writeFailed = false;

    if (m_groupsPageEntered) {
        QList<int> ids;
        for (int i = 0; i < NoteGroupsListView->count(); ++i)
            ids << NoteGroupsListView->item(i)->data(Qt::UserRole).toInt();
        m_skins.groups().setOrderNumbers(ids);
        m_host.GroupsReordered();
    }

    m_data.ReadEMailSettings();
    m_data.ReadGeneralSettings();
    m_data.ReadHotKeys();

    // The chosen language takes over at once; a language whose file has
    // gone leaves the old one in place.
    if (m_languageChanged && SwitchLanguage(m_data.connection(), m_data.GeneralSettings.LanguageID))
        m_host.LanguageSwitched();

    if (general_chkAutoRun->isEnabled())
        AutoRun::WriteAutoRun(general_chkAutoRun->isChecked(),
                              QCoreApplication::applicationFilePath());

    m_host.RegisterGlobalHotKeys();
    QApplication::restoreOverrideCursor();
    m_host.ShowRegisterGlobalHotKeysResults(this);
    accept();
}

void TfrmProgramSettings::done(int result)
{
    if (!m_finished) {
        m_finished = true;
        if (!m_closing) {
            // Left without Close: the theme tried in the list goes, and values a
            // failed Close left in the running program give way to the file's.
            if (m_writeFailed) {
                m_data.ReadEMailSettings();
                m_data.ReadGeneralSettings();
                m_data.ReadHotKeys();
            }
            m_data.GeneralSettings.ProgramColorTheme = m_themeAtOpen;
            m_host.RegisterGlobalHotKeys();
        }
        m_hold.release();
    }
    QDialog::done(result);
}

// --- Note positions ---------------------------------------------------------

void CascadeNotePositions(QList<TNotePosition> &positions, const QSize &screen)
{
    constexpr int Step = 20;
    constexpr int LastOffset = 100;
    constexpr int ResetSize = 200;
    int offset = 0;
    for (TNotePosition &p : positions) {
        int width = p.right - p.left;
        int height = p.bottom - p.top;
        if (width <= 130 || height <= 60 || width >= screen.width() || height >= screen.height()) {
            width = ResetSize;
            height = ResetSize;
        }
        p.left = screen.width() / 2 + offset - width / 2;
        p.top = screen.height() / 2 + offset - height / 2;
        p.right = p.left + width;
        p.bottom = p.top + height;
        offset = offset < LastOffset ? offset + Step : 0;
    }
}

void TfrmProgramSettings::ResetPositionsClick()
{
    if (!m_host.prompt().question(
                this, text("captions", "CPT_CONFIRM", "Confirm"),
                text("messages", "MSG_RESETCONFIRM", "Are you sure to continue with reset?")))
        return;
    TNotesStore store(m_data.connection());
    if (store.positions().isEmpty() || m_data.run().ShowingNotes || m_data.run().Closing)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    m_host.HideAllNotes();
    TRemindersHold hold = m_data.run().holdReminders();
    // Read again: closing the windows wrote their last positions.
    QList<TNotePosition> positions = store.positions();
    QScreen *screen = QGuiApplication::primaryScreen();
    CascadeNotePositions(positions, screen ? screen->geometry().size() : QSize(1024, 768));
    for (const TNotePosition &p : std::as_const(positions))
        store.setPosition(p);
    hold.release();
    setEnabled(true);
    QApplication::restoreOverrideCursor();
}

// --- Hotkeys ----------------------------------------------------------------

quint16 TfrmProgramSettings::ShortCutOfSequence(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return 0;
    const QKeyCombination combination = sequence[0];
    return THotKeyEdit::shortCutOfKey(int(combination.key()), combination.keyboardModifiers());
}

QKeySequence TfrmProgramSettings::SequenceOfShortCut(quint16 shortCut)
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
    if (keypad)
        m |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(m, Qt::Key(key)));
}

// --- Groups page ------------------------------------------------------------

void TfrmProgramSettings::fillGroupList()
{
    m_groups = m_skins.groups().allGroupsInOrder();
    NoteGroupsListView->clear();
    for (const TGroupRecord &g : std::as_const(m_groups)) {
        auto *item = new QListWidgetItem(g.CustomName, NoteGroupsListView);
        item->setData(Qt::UserRole, g.ID);
        const QImage icon = m_skins.smallImage(g.ImgIdx1);
        if (!icon.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(icon)));
    }
}

void TfrmProgramSettings::groupsReplaced()
{
    const QListWidgetItem *item = NoteGroupsListView->currentItem();
    const int selected = item ? item->data(Qt::UserRole).toInt() : -1;
    fillGroupList();
    int row = NoteGroupsListView->count() > 0 ? 0 : -1;
    for (int i = 0; i < NoteGroupsListView->count(); ++i) {
        if (NoteGroupsListView->item(i)->data(Qt::UserRole).toInt() == selected)
            row = i;
    }
    NoteGroupsListView->setCurrentRow(row);
    groupSelected();
    // The list is in the restored order; an order the user set before the
    // restore belonged to the groups that were replaced.
    m_groupsPageEntered = currentPage() == Groups;
}

TGroupRecord *TfrmProgramSettings::selectedGroup()
{
    const QListWidgetItem *item = NoteGroupsListView->currentItem();
    if (!item)
        return nullptr;
    const int id = item->data(Qt::UserRole).toInt();
    for (TGroupRecord &g : m_groups) {
        if (g.ID == id)
            return &g;
    }
    return nullptr;
}

void TfrmProgramSettings::groupSelected()
{
    const TGroupRecord *g = selectedGroup();
    m_loadingGroup = true;
    edtGroupName->setText(g ? g->CustomName : QString());
    chkShowOnStartup->setChecked(g && g->ShowOnStartup);
    edtTransparency->setValue(g ? std::clamp(g->Transparency, 0, MaxTransparency) : 0);
    cbFontName->setCurrentFont(QFont(g ? g->FontName : QString()));
    // A font missing here is shown by its own name, not by its substitute's.
    if (g && cbFontName->currentText() != g->FontName)
        cbFontName->setEditText(g->FontName);
    cbFontSize->setCurrentText(g ? QString::number(g->FontSize) : QString());
    edtHeight->setText(g ? QString::number(g->Height) : QString());
    edtWidth->setText(g ? QString::number(g->Width) : QString());
    chkStayOnTop->setChecked(g && g->StayOnTop);
    edtFontColor->setStyleSheet(g ? QStringLiteral("background-color: %1; border: 1px solid gray;")
                                                .arg(fromWindowsColor(g->FontColor).name())
                                  : QString());
    m_loadingGroup = false;
}

void TfrmProgramSettings::saveGroup()
{
    TGroupRecord *g = selectedGroup();
    if (!g || m_loadingGroup)
        return;
    g->ShowOnStartup = chkShowOnStartup->isChecked();
    g->StayOnTop = chkStayOnTop->isChecked();
    g->Transparency = std::clamp(edtTransparency->value(), 0, MaxTransparency);
    bool ok = false;
    const int size = cbFontSize->currentText().toInt(&ok);
    if (ok && size > 0)
        g->FontSize = size;
    const int height = edtHeight->text().toInt(&ok);
    if (ok && height > 0)
        g->Height = height;
    const int width = edtWidth->text().toInt(&ok);
    if (ok && width > 0)
        g->Width = width;
    m_skins.groups().updateGroupDefaults(*g);
}

void TfrmProgramSettings::fontPicked()
{
    TGroupRecord *g = selectedGroup();
    if (!g || m_loadingGroup)
        return;
    const QString family = cbFontName->currentFont().family();
    if (family.isEmpty() || family == g->FontName)
        return;
    g->FontName = family;
    m_skins.groups().updateGroupDefaults(*g);
}

void TfrmProgramSettings::groupNameValidated()
{
    TGroupRecord *g = selectedGroup();
    if (!g || m_loadingGroup)
        return;
    const QString name = edtGroupName->text().trimmed();
    // A group without a name could not be told apart; the old name stays.
    if (name.isEmpty()) {
        edtGroupName->setText(g->CustomName);
        return;
    }
    if (name == g->CustomName)
        return;
    if (m_skins.groups().setCustomName(g->ID, name)) {
        g->CustomName = name;
        NoteGroupsListView->currentItem()->setText(name);
        m_groupsPageEntered = true;
    }
}

void TfrmProgramSettings::moveGroup(int step)
{
    const int row = NoteGroupsListView->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= NoteGroupsListView->count())
        return;
    m_loadingGroup = true;
    QListWidgetItem *item = NoteGroupsListView->takeItem(row);
    NoteGroupsListView->insertItem(target, item);
    m_loadingGroup = false;
    NoteGroupsListView->setCurrentRow(target);
    m_groupsPageEntered = true;
}

void TfrmProgramSettings::chooseFontColour()
{
    TGroupRecord *g = selectedGroup();
    if (!g)
        return;
    const QColor chosen = QColorDialog::getColor(fromWindowsColor(g->FontColor), this, QString(),
                                                 QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid())
        return;
    g->FontColor = toWindowsColor(chosen);
    m_skins.groups().updateGroupDefaults(*g);
    groupSelected();
}

// --- Language list ----------------------------------------------------------

void TfrmProgramSettings::fillLanguageList()
{
    cbLanguages->setEnabled(false);
    btnNewLanguage->setEnabled(false);
    btnEditLanguage->setEnabled(false);
    const QList<TLanguagesStore::Entry> languages = TLanguagesStore(m_data.connection()).all();
    if (languages.isEmpty()) {
        cbLanguages->setCurrentIndex(-1);
        return;
    }
    cbLanguages->clear();
    for (const TLanguagesStore::Entry &language : languages)
        cbLanguages->addItem(language.name, language.id);
    cbLanguages->setEnabled(true);
    btnNewLanguage->setEnabled(true);
    btnEditLanguage->setEnabled(true);
}

void TfrmProgramSettings::selectLanguage(int languageId)
{
    const int index = cbLanguages->findData(languageId);
    cbLanguages->setCurrentIndex(index);
    // The English file is the reference of every translation: it is only
    // edited on a developer's machine.
    btnEditLanguage->setEnabled(index >= 0 && (languageId != Language::EnglishId || m_developer));
}

void TfrmProgramSettings::languagePicked(int index)
{
    if (index < 0) {
        btnEditLanguage->setEnabled(false);
        return;
    }
    bool ok = false;
    const int id = cbLanguages->itemData(index).toInt(&ok);
    btnEditLanguage->setEnabled(id != Language::EnglishId || m_developer);
    lblLanguageID->setText(ok ? QString::number(id) : QStringLiteral("1"));
    m_languageChanged = true;
}

void TfrmProgramSettings::attachLanguageHandler()
{
    if (!m_languageHandler)
        m_languageHandler = connect(cbLanguages, &QComboBox::currentIndexChanged, this,
                                    &TfrmProgramSettings::languagePicked);
}

void TfrmProgramSettings::detachLanguageHandler()
{
    disconnect(m_languageHandler);
    m_languageHandler = {};
}

void TfrmProgramSettings::btnEditLanguageClick()
{
    const int index = cbLanguages->currentIndex();
    if (index < 0)
        return;
    const int id = cbLanguages->itemData(index).toInt();
    const std::optional<QString> file = TLanguagesStore(m_data.connection()).fileOf(id);
    if (file)
        openTranslateEditor(*file, id, cbLanguages->itemText(index));
}

void TfrmProgramSettings::btnNewLanguageClick()
{
    const std::optional<QString> typed =
            askNewLanguageName ? askNewLanguageName(this) : TfrmNewLangDialog::AskName(this);
    if (!typed)
        return;
    const TNewLanguageResult created =
            CreateNewLanguage(m_data.connection(), m_data.FilesAndPaths.LanguagesFolder, *typed);
    if (created.outcome == TNewLanguageResult::NameTaken) {
        m_host.prompt().warning(
                this, text("captions", "CPT_WARNING", "Warning"),
                text("messages", "MSG_LANGUAGENAMETAKEN",
                     "Languages of this name exist already. Please choose another name."));
        return;
    }
    if (created.outcome != TNewLanguageResult::Created)
        return;

    // Shown and selected, but not picked: the program's language stays.
    detachLanguageHandler();
    fillLanguageList();
    selectLanguage(created.id);
    attachLanguageHandler();

    QPointer<TfrmProgramSettings> alive(this);
    openTranslateEditor(created.fileName, created.id, created.name);
    if (alive && cbLanguages->currentIndex() < 0)
        btnEditLanguage->setEnabled(false);
}

void TfrmProgramSettings::openTranslateEditor(const QString &editedFile, int languageId,
                                              const QString &name)
{
    const std::optional<QString> english =
            TLanguagesStore(m_data.connection()).fileOf(Language::EnglishId);
    if (!english)
        return;
    QPointer<TfrmTranslate> editor =
            new TfrmTranslate(m_data, m_host.prompt(), TfrmTranslate::DesktopFolder(), this);
    if (!editor->Load(*english, editedFile, languageId, name)) {
        delete editor.data();
        return;
    }
    m_host.TranslateEditorChanged(editor);
    if (runTranslateEditor)
        runTranslateEditor(*editor);
    else
        editor->exec();
    // The program may have ended while the editor was open.
    if (editor) {
        m_host.TranslateEditorChanged(nullptr);
        delete editor.data();
    }
}
