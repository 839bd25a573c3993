#pragma once

#include "appearance/uColourThemes.h"
#include "i18n/uTranslation.h"

#include <QColor>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;
class IPrompt;
class TCategoryTableModel;
class TPhraseTableModel;

// The translation editor: the categories of the English file on the left,
// the phrases of the focused one on the right, each English phrase beside
// its translation. The user types translations into edtCustomValue, saves
// them into the language file, or saves a copy of them to the desktop.
//
// Modal, with no close box: Close is the way out and asks before unsaved
// translations are dropped. Closed any other way (the program ending) it
// keeps them: the unsaved translations are written without asking.
class TfrmTranslate : public QDialog
{
    Q_OBJECT
public:
    static constexpr auto WindowName = "frmTranslate";
    static constexpr int MinWidth = 400;
    static constexpr int MinHeight = 300;
    static inline const QColor HighlightColour { 249, 249, 190 };

    // desktopFolder: where "Save copy to desktop" writes; empty for none.
    TfrmTranslate(TColourThemeSource colourThemes, IPrompt &prompt, const QString &desktopFolder,
                  QWidget *parent = nullptr);
    ~TfrmTranslate() override;

    // The user's desktop folder, or empty when there is none (no such
    // folder, or the desktop turned off by pointing it at the home folder).
    static QString desktopFolder();

    // Reads the files and shows the first category. False when the English
    // file cannot be read.
    bool load(const QString &referenceFile, const QString &editedFile, int languageId,
              const QString &languageName);
    void ApplyTexts();

    const TTranslation &translation() const { return m_translation; }
    // The focused category and phrase, as indexes into translation().
    int focusedCategory() const { return m_category; }
    int focusedPhrase() const;
    // Focuses the category shown in the given row of the categories grid,
    // and the phrase in the given row of the phrases grid.
    void focusCategoryRow(int row);
    void focusPhraseRow(int row);
    bool hasUnsavedChanges() const;

    void btnSaveClick();
    void btnSaveToDesktopClick();
    void btnCloseClick();

    QTableView *cxGridLangSections = nullptr;
    QTableView *cxGridLangVariables = nullptr;
    QLineEdit *edtOrigvalue = nullptr;
    QLineEdit *edtCustomValue = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnSaveToDesktop = nullptr;
    QLabel *lblToDesktop = nullptr;

public slots:
    // Esc: the same as Close.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    enum class SaveFrom { SaveButton, Close };
    bool save(SaveFrom from);
    // Stores the box's text as the translation it shows, when typed into.
    void storeEditor();
    void showPhrase();
    void categoryChanged();
    void finish();

    TColourThemeSource m_colourThemes;
    IPrompt &m_prompt;
    TTranslation m_translation;
    QString m_desktopFolder;
    TCategoryTableModel *m_categories = nullptr;
    TPhraseTableModel *m_phrases = nullptr;
    QSplitter *m_splitter = nullptr;
    QLabel *m_lblOrig = nullptr;
    QLabel *m_lblCustom = nullptr;
    int m_category = -1;
    // The phrase the boxes show, as category and phrase index.
    int m_editCategory = -1;
    int m_editPhrase = -1;
    bool m_finished = false;
};
