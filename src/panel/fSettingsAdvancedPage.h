#pragma once

#include "store/uStoreConnection.h"

#include <QWidget>

#include <functional>
#include <optional>

class ISettingsHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
struct TFilesAndPaths;
struct TProgramSettingsValues;

// The Advanced page of Program Settings: backups, the program's language
// (with new languages and the translation editor) and putting every note
// back on the screen.
class TSettingsAdvancedPage : public QWidget
{
    Q_OBJECT
public:
    using AskLanguageName = std::function<std::optional<QString>(QWidget *parent)>;

    // connection: the database the language list is kept in.
    // askNewLanguageName: read each time a name is asked (empty: the modal
    // dialog), so whoever owns it may set it later.
    TSettingsAdvancedPage(const TStoreConnection &connection, const TFilesAndPaths &paths,
                          ISettingsHost &host, const AskLanguageName &askNewLanguageName,
                          QWidget *parent = nullptr);

    void applyTexts();
    void load(const TProgramSettingsValues &values);
    void store(TProgramSettingsValues &values) const;

    // The list shows the language in use; only a choice made after this
    // counts as one.
    void showLanguageInUse(int languageId);
    // While Close saves, what happens to the list is no choice of the user.
    void ignoreLanguagePicks();
    void followLanguagePicks();

    // The language list's buttons.
    void newLanguage();
    void editLanguage();
    // A language was picked in the list: it becomes the program's language
    // on Close.
    bool languageChanged() const { return m_languageChanged; }
    // "development.txt" in the program folder: English may be edited too.
    bool developerMode() const { return m_developer; }

    // Controls, named as their stored properties.
    QPushButton *btnCreateBackup = nullptr;
    QPushButton *btnRestoreBackup = nullptr;
    QCheckBox *advanced_chkAutoBackup = nullptr;
    QPushButton *btnResetPositions = nullptr;
    QComboBox *cbLanguages = nullptr;
    QPushButton *btnNewLanguage = nullptr;
    QPushButton *btnEditLanguage = nullptr;
    // Hidden; holds the chosen language ID, stored as a setting.
    QLabel *lblLanguageID = nullptr;

signals:
    // A language file is to be edited in the translation editor; when the
    // emit returns the editor has closed (and the program may have ended).
    void translationRequested(const QString &editedFile, int languageId, const QString &name);

private:
    void fillLanguageList();
    void selectLanguage(int languageId);
    void languagePicked(int index);

    TStoreConnection m_connection;
    QString m_languagesFolder;
    ISettingsHost &m_host;
    const AskLanguageName &m_askNewLanguageName;
    bool m_languageChanged = false;
    bool m_developer = false;
    QMetaObject::Connection m_languageHandler;
    QLabel *m_lblNotesBackup = nullptr;
    QLabel *m_lblProgramLanguage = nullptr;
};
