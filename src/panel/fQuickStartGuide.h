#pragma once

#include "panel/uQuickStartGuide.h"

#include <QList>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class TSettingsService;

// The quick start guide: a tour of seven pages (a welcome, five steps and a
// closing page) with Back/Next buttons. Finishing or skipping it turns its
// opening at start-up off for good. It frees itself when closed.
class TfrmQuickStartGuide : public QWidget
{
    Q_OBJECT
public:
    static constexpr auto WindowName = "frmQuickStartGuide";
    static constexpr int ClientWidth = 550;
    static constexpr int ClientHeight = 406;

    explicit TfrmQuickStartGuide(TSettingsService &settings, QWidget *parent = nullptr);

    // Sets every text from the active language.
    void ApplyTexts();

    int shownPage() const;
    QPushButton *leftButton() const { return btnLeft; }
    QPushButton *rightButton() const { return btnRight; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct TTextBox
    {
        QTextEdit *edit;
        // One entry a line: keys of the "tutorial" section joined by a space
        // on that line; an empty entry is an empty line.
        QList<QList<const char *>> lines;
    };
    // A text box or picture of a page where the page's design puts it.
    struct TPlaced
    {
        QWidget *widget;
        QRect designed;
    };

    void createPages();
    QWidget *addPage(QLabel *&title, int counter);
    QTextEdit *addTextBox(QWidget *page, const char *name, const QRect &rect,
                          QList<QList<const char *>> lines);
    void addPicture(QWidget *page, int pageIndex, const QRect &rect);
    void btnLeftClick();
    void btnRightClick();
    void showNavigation();
    void placeButtons();
    void fitPagesToTexts();
    void finish();

    TSettingsService &m_settings;
    TGuideNavigation m_navigation;
    QList<TTextBox> m_textBoxes;
    QList<TPlaced> m_placed;
    int m_pageHeight = 0;
    bool m_centred = false;

    QStackedWidget *m_pages = nullptr;
    QLabel *lblWelcome = nullptr;
    QLabel *lblStep1 = nullptr;
    QLabel *lblStep2 = nullptr;
    QLabel *lblStep3 = nullptr;
    QLabel *lblStep4 = nullptr;
    QLabel *lblStep5 = nullptr;
    QLabel *lblStep6 = nullptr;
    QFrame *m_bottomLine = nullptr;
    QPushButton *btnLeft = nullptr;
    QPushButton *btnRight = nullptr;
};
