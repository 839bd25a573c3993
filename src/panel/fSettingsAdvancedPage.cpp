/*
 * Builds the settings page for backups, program language and note positions, and turns the
 * language buttons into requests to edit or create a language file. Plain settings travel through
 * load and store, while the language list is read from the database at construction and again
 * after a language is created. The chosen language is kept as text in the hidden lblLanguageID,
 * which load and languagePicked write and store reads. A change of the list's current row counts
 * as a choice only while the connection made by followLanguagePicks exists, so code that fills or
 * selects must run without it.
 */
#include "panel/fSettingsAdvancedPage.h"

#include "files/uFilesAndPaths.h"
#include "i18n/uLanguage.h"
#include "i18n/uNewLanguage.h"
#include "panel/fNewLangDlg.h"
#include "panel/uBackupCommands.h"
#include "panel/uProgramSettingsModel.h"
#include "panel/uSettingsHost.h"
#include "panel/uSettingsPage.h"
#include "platform/uPrompt.h"
#include "store/uLanguagesStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using SettingsPage::label;
using SettingsPage::text;

// The languages folder is copied, but askNewLanguageName is held by reference: the caller's
// function object must outlive the page, so a temporary must not be passed.
TSettingsAdvancedPage::TSettingsAdvancedPage(const TStoreConnection &connection,
                                             const TFilesAndPaths &paths, ISettingsHost &host,
                                             const AskLanguageName &askNewLanguageName,
                                             QWidget *parent)
    : QWidget(parent)
    , m_connection(connection)
    , m_languagesFolder(paths.LanguagesFolder)
    , m_host(host)
    , m_askNewLanguageName(askNewLanguageName)
{
    setObjectName(QStringLiteral("tabAdvanced"));
    auto *l = new QVBoxLayout(this);
    m_lblNotesBackup = label(QStringLiteral("lblNotesBackup"), this);
    l->addWidget(m_lblNotesBackup);
    auto *row = new QHBoxLayout;
    btnCreateBackup = new QPushButton(this);
    btnCreateBackup->setObjectName(QStringLiteral("btnCreateBackup"));
    btnRestoreBackup = new QPushButton(this);
    btnRestoreBackup->setObjectName(QStringLiteral("btnRestoreBackup"));
    row->addWidget(btnCreateBackup);
    row->addWidget(btnRestoreBackup);
    row->addStretch(1);
    l->addLayout(row);
    advanced_chkAutoBackup = new QCheckBox(this);
    advanced_chkAutoBackup->setObjectName(QStringLiteral("advanced_chkAutoBackup"));
    l->addWidget(advanced_chkAutoBackup);
    l->addSpacing(12);

    m_lblProgramLanguage = label(QStringLiteral("lblProgramLanguage"), this);
    l->addWidget(m_lblProgramLanguage);
    auto *languageRow = new QHBoxLayout;
    cbLanguages = new QComboBox(this);
    cbLanguages->setObjectName(QStringLiteral("cbLanguages"));
    cbLanguages->setMinimumWidth(180);
    cbLanguages->setMaxVisibleItems(12);
    btnNewLanguage = new QPushButton(this);
    btnNewLanguage->setObjectName(QStringLiteral("btnNewLanguage"));
    btnEditLanguage = new QPushButton(this);
    btnEditLanguage->setObjectName(QStringLiteral("btnEditLanguage"));
    lblLanguageID = label(QStringLiteral("lblLanguageID"), this);
    // The same fallback as in languagePicked, so store returns a number even if load has not run
    // yet.
    lblLanguageID->setText(QStringLiteral("1"));
    lblLanguageID->hide();
    languageRow->addWidget(cbLanguages);
    languageRow->addWidget(btnNewLanguage);
    languageRow->addWidget(btnEditLanguage);
    languageRow->addStretch(1);
    l->addLayout(languageRow);
    connect(btnNewLanguage, &QPushButton::clicked, this, &TSettingsAdvancedPage::newLanguage);
    connect(btnEditLanguage, &QPushButton::clicked, this, &TSettingsAdvancedPage::editLanguage);
    l->addSpacing(12);
    auto *resetRow = new QHBoxLayout;
    btnResetPositions = new QPushButton(this);
    btnResetPositions->setObjectName(QStringLiteral("btnResetPositions"));
    resetRow->addWidget(btnResetPositions);
    resetRow->addStretch(1);
    l->addLayout(resetRow);
    l->addStretch(1);

    // The buttons are enabled or disabled once, here. The click handlers ask the host again and do
    // nothing on null, so they depend on what it returns at that moment.
    const bool fileWork = m_host.backupCommands() != nullptr;
    btnCreateBackup->setEnabled(fileWork);
    btnRestoreBackup->setEnabled(fileWork);
    connect(btnCreateBackup, &QPushButton::clicked, this, [this] {
        if (TBackupCommands *commands = m_host.backupCommands())
            commands->createBackup(window());
    });
    connect(btnRestoreBackup, &QPushButton::clicked, this, [this] {
        if (TBackupCommands *commands = m_host.backupCommands())
            commands->restoreBackup(window());
    });

    fillLanguageList();
    // The name is appended directly, so ProgramFolder must end with a separator: "/opt/app/" gives
    // "/opt/app/development.txt", while "/opt/app" would give "/opt/appdevelopment.txt".
    m_developer = QFileInfo::exists(paths.ProgramFolder + QStringLiteral("development.txt"));
}

// The buttons and the check box have no caption until this runs. It sets captions only, so it can
// run again after a language change without disturbing ticks or selections.
void TSettingsAdvancedPage::applyTexts()
{
    m_lblNotesBackup->setText(text("labels", "LBL_NOTESBACKUP", "Notes database backup:"));
    btnCreateBackup->setText(text("buttons", "BTN_CREATE", "Create"));
    btnRestoreBackup->setText(text("buttons", "BTN_RESTORE", "Restore"));
    btnResetPositions->setText(text("buttons", "BTN_RESETPOSITIONS", "Reset note positions"));
    advanced_chkAutoBackup->setText(
            text("labels", "LBL_AUTOBACKUP", "Back up the notes automatically once a day"));
    m_lblProgramLanguage->setText(text("labels", "LBL_PROGRAMLANGUAGE", "Program language:"));
    btnNewLanguage->setText(text("buttons", "BTN_CREATENEWLANGUAGE", "Create new"));
    btnEditLanguage->setText(text("buttons", "BTN_EDITLANGUAGE", "Edit"));
}

// Sets the stored ID but not the row shown in cbLanguages; that needs showLanguageInUse as well.
void TSettingsAdvancedPage::load(const TProgramSettingsValues &values)
{
    advanced_chkAutoBackup->setChecked(values.autoBackup);
    lblLanguageID->setText(values.languageId);
}

void TSettingsAdvancedPage::store(TProgramSettingsValues &values) const
{
    values.autoBackup = advanced_chkAutoBackup->isChecked();
    values.languageId = lblLanguageID->text();
}

// --- Language list ----------------------------------------------------------

void TSettingsAdvancedPage::fillLanguageList()
{
    // Disabled first, so that the early return for an empty list leaves all three controls off.
    cbLanguages->setEnabled(false);
    btnNewLanguage->setEnabled(false);
    btnEditLanguage->setEnabled(false);
    const QList<TLanguagesStore::Entry> languages = TLanguagesStore(m_connection).all();
    if (languages.isEmpty()) {
        cbLanguages->setCurrentIndex(-1);
        return;
    }
    cbLanguages->clear();
    // The first item added to the cleared box becomes current and Edit ends up enabled whatever
    // that language is. selectLanguage has to follow to set the row and the button properly.
    for (const TLanguagesStore::Entry &language : languages)
        cbLanguages->addItem(language.name, language.id);
    cbLanguages->setEnabled(true);
    btnNewLanguage->setEnabled(true);
    btnEditLanguage->setEnabled(true);
}

// Selects before it starts to listen, so the first selection is no pick. If picks are already
// followed, call ignoreLanguagePicks first, or a changed row would pass through languagePicked and
// set m_languageChanged.
void TSettingsAdvancedPage::showLanguageInUse(int languageId)
{
    selectLanguage(languageId);
    followLanguagePicks();
}

void TSettingsAdvancedPage::selectLanguage(int languageId)
{
    // findData gives -1 for an unknown ID, which clears the selection and turns Edit off. With the
    // IDs 1, 4 and 9 in the list, 4 selects row 1 and 5 selects nothing.
    const int index = cbLanguages->findData(languageId);
    cbLanguages->setCurrentIndex(index);
    // The English file is the reference of every translation: it is only
    // edited on a developer's machine.
    btnEditLanguage->setEnabled(index >= 0 && (languageId != Language::EnglishId || m_developer));
}

void TSettingsAdvancedPage::languagePicked(int index)
{
    // A cleared selection is no choice: the stored ID and m_languageChanged stay as they are.
    if (index < 0) {
        btnEditLanguage->setEnabled(false);
        return;
    }
    bool ok = false;
    const int id = cbLanguages->itemData(index).toInt(&ok);
    btnEditLanguage->setEnabled(id != Language::EnglishId || m_developer);
    lblLanguageID->setText(ok ? QString::number(id) : QStringLiteral("1"));
    // Nothing in this class resets the flag, so going back to the former language still counts as
    // a change.
    m_languageChanged = true;
}

// The handle is tested because a second connection would run languagePicked twice for one pick.
void TSettingsAdvancedPage::followLanguagePicks()
{
    if (!m_languageHandler)
        m_languageHandler = connect(cbLanguages, &QComboBox::currentIndexChanged, this,
                                    &TSettingsAdvancedPage::languagePicked);
}

// Harmless when nothing is connected. The emptied handle lets followLanguagePicks connect again.
void TSettingsAdvancedPage::ignoreLanguagePicks()
{
    disconnect(m_languageHandler);
    m_languageHandler = {};
}

void TSettingsAdvancedPage::editLanguage()
{
    const int index = cbLanguages->currentIndex();
    if (index < 0)
        return;
    const int id = cbLanguages->itemData(index).toInt();
    const std::optional<QString> file = TLanguagesStore(m_connection).fileOf(id);
    // The signal comes last because the page may be gone when the emit returns. A language without
    // a file is passed over silently.
    if (file)
        emit translationRequested(*file, id, cbLanguages->itemText(index));
}

void TSettingsAdvancedPage::newLanguage()
{
    QWidget *owner = window();
    // An empty result means that no name was given, and nothing is created.
    const std::optional<QString> typed =
            m_askNewLanguageName ? m_askNewLanguageName(owner) : TfrmNewLangDialog::askName(owner);
    if (!typed)
        return;
    const TNewLanguageResult created = CreateNewLanguage(m_connection, m_languagesFolder, *typed);
    if (created.outcome == TNewLanguageResult::NameTaken) {
        m_host.prompt().warning(
                owner, text("captions", "CPT_WARNING", "Warning"),
                text("messages", "MSG_LANGUAGENAMETAKEN",
                     "Languages of this name exist already. Please choose another name."));
        return;
    }
    // Other failures end here without a message from this page, with the list unchanged.
    if (created.outcome != TNewLanguageResult::Created)
        return;

    // Shown and selected, but not picked: the program's language stays.
    ignoreLanguagePicks();
    // Clearing and refilling moves the current row, which would count as a pick if the handler
    // were still connected. So with "4" in use and 12 just created, the list shows 12 while store
    // still returns "4".
    fillLanguageList();
    selectLanguage(created.id);
    followLanguagePicks();

    // Turns null if the page is destroyed during the emit; members may be touched afterwards only
    // behind this check.
    QPointer<TSettingsAdvancedPage> alive(this);
    emit translationRequested(created.fileName, created.id, created.name);
    if (alive && cbLanguages->currentIndex() < 0)
        btnEditLanguage->setEnabled(false);
}
