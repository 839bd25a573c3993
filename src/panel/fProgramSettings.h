#pragma once

#include "core/uRunState.h"
#include "panel/uProgramSettingsModel.h"
#include "panel/uSettingsHost.h"
#include "store/uDialogContext.h"

#include <QDialog>

#include <array>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QKeySequence;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class IPasswordKeyring;
struct TFilesAndPaths;
class TSkinsAndGroupsData;
class THotKeyEdit;
class TfrmTranslate;
class TSettingsAdvancedPage;
class TSettingsEMailPage;
class TSettingsGeneralPage;
class TSettingsGroupsPage;
class TSettingsHotKeysPage;
class TSettingsSyncPage;

// The Program Settings dialog: every user setting in one window, on five
// pages chosen from a toolbar. The plain settings are written to the
// settings file on Close; the group settings go straight into the Groups
// table as they are edited. Each page is a class of its own; what is decided
// about the plain settings is TProgramSettingsModel's, and this window takes
// them from the file to the pages and back.
class TfrmProgramSettings : public QDialog
{
    Q_OBJECT
public:
    static constexpr auto WindowName = "frmSettings";
    static constexpr int ClientWidth = 497;
    static constexpr int ClientHeight = 447;
    enum Page { General, Groups, HotKeys, EMail, Sync, Advanced, PageCount };

    // keyring, syncKeyring: where the SMTP and the sync passwords are kept
    // (nullptr: the desktop's entries).
    TfrmProgramSettings(const TDialogContext &context, const TFilesAndPaths &paths,
                        TSkinsAndGroupsData &skins, ISettingsHost &host,
                        IPasswordKeyring *keyring = nullptr, QWidget *parent = nullptr,
                        IPasswordKeyring *syncKeyring = nullptr);
    ~TfrmProgramSettings() override;

    void showPage(Page page);
    Page currentPage() const;

    // Stored shortcut value of a key sequence (its first combination), and
    // back; 0 and the empty sequence stand for "no hotkey".
    static quint16 ShortCutOfSequence(const QKeySequence &sequence);
    static QKeySequence sequenceOfShortCut(quint16 shortCut);

    // The Close button: writes everything and closes. When the settings file
    // cannot be written the user is told and the dialog stays open with the
    // values as they are.
    void closeClick();
    // Puts every note back on the screen after asking.
    void resetPositionsClick();
    // Sync now: the Sync page's values are stored (a new server or password
    // is what the user wants tried) and the running program asked for a run.
    void syncNowClick();

    // Controls, named as their stored properties; they live on the pages.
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

    THotKeyEdit *hotkeys_hkNewNote = nullptr;
    THotKeyEdit *hotkeys_hkShowNotes = nullptr;
    THotKeyEdit *hotkeys_hkHideNotes = nullptr;
    THotKeyEdit *hotkeys_hkSearch = nullptr;
    QPushButton *btnSetDefaults = nullptr;
    // Says why a key pressed in a hotkey box was not taken.
    QLabel *lblHotKeyHint = nullptr;

    QLineEdit *email_edtFromName = nullptr;
    QLineEdit *email_edtFromAddress = nullptr;
    QLineEdit *email_edtSMTPServer = nullptr;
    QLineEdit *email_edtSMTPPort = nullptr;
    QCheckBox *email_chkSMTPdefaultPort = nullptr;
    QCheckBox *email_chkSMTPAuth = nullptr;
    QLineEdit *email_edtSMTPUserName = nullptr;
    QLineEdit *email_edtSMTPPassword = nullptr;
    QComboBox *email_cbSMTPSecurity = nullptr;

    QCheckBox *sync_chkEnabled = nullptr;
    QLineEdit *sync_edtServerUrl = nullptr;
    QLineEdit *sync_edtUser = nullptr;
    QLineEdit *sync_edtPassword = nullptr;
    QLineEdit *sync_edtFolder = nullptr;
    QSpinBox *sync_edtInterval = nullptr;
    QPushButton *btnSyncNow = nullptr;
    QLabel *lblSyncCheck = nullptr;
    QLabel *lblSyncLastResult = nullptr;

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
    bool languageChanged() const;
    // "development.txt" in the program folder: English may be edited too.
    bool developerMode() const;

    // How the new language's name is asked and the translation editor is
    // run; tests put their own here (default: the modal dialogs).
    std::function<std::optional<QString>(QWidget *parent)> askNewLanguageName;
    std::function<void(TfrmTranslate &editor)> runTranslateEditor;

    // The theme the open dialog shows.
    int appliedTheme() const { return m_appliedTheme; }

    // Every way out (Close, Esc, the window's close button, the program's
    // end) passes here: what Close did not save is put back, the hotkeys are
    // registered again and the reminders released.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createPages();
    void applyTexts();
    void applyTheme(int index);
    void themePicked(int index);
    void groupsReplaced();
    void openTranslateEditor(const QString &editedFile, int languageId, const QString &name);
    void loadPages();
    void storePages();
    void tellSyncProblems();
    void tellSyncPasswordLost();

    TDialogContext m_context;
    const TFilesAndPaths &m_paths;
    TSkinsAndGroupsData &m_skins;
    ISettingsHost &m_host;
    TProgramSettingsModel m_model;
    TRemindersHold m_hold;
    QStackedWidget *m_pages = nullptr;
    QButtonGroup *m_pageGroup = nullptr;
    std::array<QToolButton *, PageCount> m_pageButtons {};
    TSettingsGeneralPage *m_generalPage = nullptr;
    TSettingsGroupsPage *m_groupsPage = nullptr;
    TSettingsHotKeysPage *m_hotKeysPage = nullptr;
    TSettingsEMailPage *m_emailPage = nullptr;
    TSettingsSyncPage *m_syncPage = nullptr;
    TSettingsAdvancedPage *m_advancedPage = nullptr;
    // The groups were looked at or edited: Close writes their order.
    bool m_groupsPageEntered = false;
    bool m_emailPageEntered = false;
    bool m_closing = false;
    bool m_finished = false;
    // The settings write of a Close failed: the settings service holds values
    // the file does not.
    bool m_writeFailed = false;
    // The program's colour theme when the dialog opened; the theme list
    // changes the running program's at once.
    int m_themeAtOpen = 0;
    int m_appliedTheme = -1;
};
