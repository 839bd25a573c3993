#pragma once

#include "uGroupsStore.h"
#include "uRunState.h"

#include <QDialog>
#include <QList>

#include <array>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QFontComboBox;
class QLabel;
class TfrmTranslate;
class IPasswordKeyring;
class IPrompt;
class TData;
class TSkinsAndGroupsData;
class TBackupCommands;

// What the settings dialog asks of the running program.
class ISettingsHost
{
public:
    virtual ~ISettingsHost() = default;
    virtual void UnRegisterGlobalHotKeys() = 0;
    virtual void RegisterGlobalHotKeys() = 0;
    virtual void ShowRegisterGlobalHotKeysResults(QWidget *owner) = 0;
    // The groups were put in a new order: the Control Panel's icons, the
    // search window's group list and the tray icon follow it.
    virtual void GroupsReordered() = 0;
    // nullptr when the program has no file work (backup and restore off).
    virtual TBackupCommands *backupCommands() = 0;
    // Every note window closed and saved ("Hide All").
    virtual void HideAllNotes() = 0;
    virtual IPrompt &prompt() = 0;
    // The active language was switched: the long-lived windows take its
    // texts.
    virtual void LanguageSwitched() { }
    // The translation editor opened (nullptr: it closed).
    virtual void TranslateEditorChanged(QWidget *editor) { Q_UNUSED(editor); }
};

struct TNotePosition;
// Places the notes in a cascade from the middle of a screen of the given
// size, 20 pixels apart and starting over after 100; a note too small or as
// large as the screen becomes 200 by 200.
void CascadeNotePositions(QList<TNotePosition> &positions, const QSize &screen);

// The Program Settings dialog: every user setting in one window, on five
// pages chosen from a toolbar. The plain settings are written to the
// settings file on Close; the group settings go straight into the Groups
// table as they are edited.
class TfrmProgramSettings : public QDialog
{
    Q_OBJECT
public:
    static constexpr auto WindowName = "frmSettings";
    static constexpr int ClientWidth = 497;
    static constexpr int ClientHeight = 447;
    enum Page { General, Groups, HotKeys, EMail, Advanced, PageCount };

    // keyring: where the SMTP password is kept (nullptr: the desktop's).
    TfrmProgramSettings(TData &data, TSkinsAndGroupsData &skins, ISettingsHost &host,
                        IPasswordKeyring *keyring = nullptr, QWidget *parent = nullptr);
    ~TfrmProgramSettings() override;

    void showPage(Page page);
    Page currentPage() const;

    // Stored shortcut value of a key sequence (its first combination), and
    // back; 0 and the empty sequence stand for "no hotkey".
    static quint16 ShortCutOfSequence(const QKeySequence &sequence);
    static QKeySequence SequenceOfShortCut(quint16 shortCut);

    // The Close button: writes everything and closes.
    void CloseClick();
    // Puts every note back on the screen after asking.
    void ResetPositionsClick();

    // Controls, named as their stored properties.
    QToolButton *pageButton(Page page) const { return m_pageButtons[page]; }
    QCheckBox *general_chkAutoRun = nullptr;
    QCheckBox *general_chkDeleteOnClose = nullptr;
    QCheckBox *general_chkConfirmDelete = nullptr;
    QCheckBox *general_chkHideOthers = nullptr;
    QCheckBox *general_chkBeepSound = nullptr;
    QComboBox *general_TrayIconDblClickAction = nullptr;
    QComboBox *appearance_ProgramColorTheme = nullptr;
    QCheckBox *appearance_chkMatchColor = nullptr;

    QListWidget *NoteGroupsListView = nullptr;
    QToolButton *btnMoveGroupUp = nullptr;
    QToolButton *btnMoveGroupDown = nullptr;
    QLineEdit *edtGroupName = nullptr;
    QCheckBox *chkShowOnStartup = nullptr;
    QSpinBox *edtTransparency = nullptr;
    QFontComboBox *cbFontName = nullptr;
    QComboBox *cbFontSize = nullptr;
    QPushButton *edtFontColor = nullptr;
    QLineEdit *edtHeight = nullptr;
    QLineEdit *edtWidth = nullptr;
    QCheckBox *chkStayOnTop = nullptr;

    QKeySequenceEdit *hotkeys_hkNewNote = nullptr;
    QKeySequenceEdit *hotkeys_hkShowNotes = nullptr;
    QKeySequenceEdit *hotkeys_hkHideNotes = nullptr;
    QKeySequenceEdit *hotkeys_hkSearch = nullptr;
    QPushButton *btnSetDefaults = nullptr;

    QLineEdit *email_edtFromName = nullptr;
    QLineEdit *email_edtFromAddress = nullptr;
    QLineEdit *email_edtSMTPServer = nullptr;
    QLineEdit *email_edtSMTPPort = nullptr;
    QCheckBox *email_chkSMTPdefaultPort = nullptr;
    QCheckBox *email_chkSMTPAuth = nullptr;
    QLineEdit *email_edtSMTPUserName = nullptr;
    QLineEdit *email_edtSMTPPassword = nullptr;
    QComboBox *email_cbSMTPSecurity = nullptr;

    QPushButton *btnCreateBackup = nullptr;
    QPushButton *btnRestoreBackup = nullptr;
    QCheckBox *advanced_chkAutoBackup = nullptr;
    QPushButton *btnResetPositions = nullptr;
    QComboBox *cbLanguages = nullptr;
    QPushButton *btnNewLanguage = nullptr;
    QPushButton *btnEditLanguage = nullptr;
    // Hidden; holds the chosen language ID, stored as a setting.
    QLabel *lblLanguageID = nullptr;
    QPushButton *btnClose = nullptr;

    // The language list's buttons.
    void btnNewLanguageClick();
    void btnEditLanguageClick();
    // A language was picked in the list: it becomes the program's language
    // on Close.
    bool languageChanged() const { return m_languageChanged; }
    // "development.txt" in the program folder: English may be edited too.
    bool developerMode() const { return m_developer; }

    // How the new language's name is asked and the translation editor is
    // run; tests put their own here (default: the modal dialogs).
    std::function<std::optional<QString>(QWidget *parent)> askNewLanguageName;
    std::function<void(TfrmTranslate &editor)> runTranslateEditor;

    // The theme the open dialog shows.
    int appliedTheme() const { return m_appliedTheme; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *createGeneralPage();
    QWidget *createGroupsPage();
    QWidget *createHotKeysPage();
    QWidget *createEMailPage();
    QWidget *createAdvancedPage();
    void applyTexts();
    void restoreStoredProperties();
    void applyPasswordHint();
    void applyTheme(int index);

    // Port rules.
    void defaultPortToggled(bool checked);

    // Language list.
    void fillLanguageList();
    void selectLanguage(int languageId);
    void languagePicked(int index);
    void attachLanguageHandler();
    void detachLanguageHandler();
    void openTranslateEditor(const QString &editedFile, int languageId, const QString &name);

    // Groups page.
    void fillGroupList();
    // Another database is in use: the list and the selected group read again.
    void groupsReplaced();
    void groupSelected();
    void moveGroup(int step);
    void saveGroup();
    void groupNameValidated();
    void chooseFontColour();
    TGroupRecord *selectedGroup();

    TData &m_data;
    TSkinsAndGroupsData &m_skins;
    ISettingsHost &m_host;
    IPasswordKeyring *m_keyring;
    TRemindersHold m_hold;
    QStackedWidget *m_pages = nullptr;
    QButtonGroup *m_pageGroup = nullptr;
    std::array<QToolButton *, PageCount> m_pageButtons {};
    QList<TGroupRecord> m_groups;
    bool m_groupsPageEntered = false;
    bool m_emailPageEntered = false;
    // False while the keyring has not given the stored password.
    bool m_passwordRead = true;
    bool m_loadingGroup = false;
    bool m_closing = false;
    QString m_lastPortTyped;
    int m_appliedTheme = -1;
    bool m_languageChanged = false;
    bool m_developer = false;
    QMetaObject::Connection m_languageHandler;
};
