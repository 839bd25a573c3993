#pragma once

#include <QDialog>
#include <QPointer>
#include <QTextDocument>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The one "Find Text..." dialog of the run. Whichever note starts a search
// takes it over: the dialog becomes that note's child, stands in its middle
// and sends its "Find next" to it. It also keeps the search text and options
// the notes read.
class TfrmFindOnNoteDialog : public QDialog
{
    Q_OBJECT
public:
    // The options as the system's find dialog numbers them.
    enum : int {
        FrDown = 0x1,
        FrFindNext = 0x2,
        FrMatchCase = 0x20,
        FrWholeWord = 0x800,
    };

    // Made on first use and kept until the end of the run.
    static TfrmFindOnNoteDialog *instance();
    // Only when it was made already (no dialog is made for the question).
    static TfrmFindOnNoteDialog *existing();
    // A note is going away: the dialog leaves it rather than die with it.
    static void noteClosing(QWidget *note);

    // Takes the dialog over for a note (its window and its own rectangle on
    // the screen) and shows it in the note's middle, with an empty field and
    // the colour theme given; "Find next" then runs findNext.
    void startFor(QWidget *note, const QRect &noteRect, std::function<void()> findNext,
                  int colourTheme, const QString &skinsFolder);
    QWidget *target() const { return m_target; }

    QString findText() const { return m_findText; }
    int findOptions() const { return m_findOptions; }
    // The options as the text document takes them.
    static QTextDocument::FindFlags documentFlags(int findOptions);

    QLineEdit *edtFindWhat = nullptr;
    QCheckBox *chkWholeWord = nullptr;
    QCheckBox *chkMatchCase = nullptr;
    QPushButton *btnFind = nullptr;
    QPushButton *btnClose = nullptr;

    void btnFindClick();
    // Sets every text from the active language.
    void ApplyTexts();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    TfrmFindOnNoteDialog();

    QPointer<QWidget> m_target;
    std::function<void()> m_findNext;
    QString m_findText;
    int m_findOptions = FrDown;
    QLabel *m_lblFindWhat = nullptr;
};
