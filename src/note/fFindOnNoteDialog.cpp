/*
 * Runs a single find dialog that moves from note to note instead of being made anew for each.
 * startFor() attaches it to a note together with a callback, and a press of "Find next" stores the
 * text and options before that callback runs. noteClosing() has to be called while the note still
 * exists, because Qt deletes child widgets with their parent. The search itself is left to the
 * callback; documentFlags() translates the stored options for QTextDocument.
 */
#include "note/fFindOnNoteDialog.h"

#include "appearance/uColourThemes.h"
#include "i18n/uLanguage.h"
#include "note/uButtonColumn.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The QPointer turns null if the dialog is deleted after all, for example with its parent, and
// instance() then makes a new one.
QPointer<TfrmFindOnNoteDialog> &theDialog()
{
    static QPointer<TfrmFindOnNoteDialog> dialog;
    return dialog;
}
} // namespace

TfrmFindOnNoteDialog *TfrmFindOnNoteDialog::instance()
{
    if (!theDialog())
        theDialog() = new TfrmFindOnNoteDialog;
    return theDialog();
}

TfrmFindOnNoteDialog *TfrmFindOnNoteDialog::existing()
{
    return theDialog();
}

// Does nothing for a note that does not hold the dialog. The window flags are passed on because
// setParent() without them would turn the dialog into a plain widget. Dropping m_findNext also
// frees whatever the callback captured.
void TfrmFindOnNoteDialog::noteClosing(QWidget *note)
{
    TfrmFindOnNoteDialog *dialog = existing();
    if (!dialog || dialog->parentWidget() != note)
        return;
    dialog->hide();
    dialog->setParent(nullptr, dialog->windowFlags());
    dialog->m_target = nullptr;
    dialog->m_findNext = nullptr;
}

TfrmFindOnNoteDialog::TfrmFindOnNoteDialog()
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmFindOnNoteDialog"));
    setFixedSize(461, 93);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_lblFindWhat = new QLabel(this);
    m_lblFindWhat->setObjectName(QStringLiteral("lblFindWhat"));
    m_lblFindWhat->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblFindWhat->setGeometry(8, 12, 82, 23);
    edtFindWhat = new QLineEdit(this);
    edtFindWhat->setObjectName(QStringLiteral("edtFindWhat"));
    edtFindWhat->setMaxLength(256);
    edtFindWhat->setGeometry(96, 12, 256, 23);
    chkWholeWord = new QCheckBox(this);
    chkWholeWord->setObjectName(QStringLiteral("chkWholeWord"));
    chkWholeWord->setGeometry(96, 42, 256, 20);
    chkMatchCase = new QCheckBox(this);
    chkMatchCase->setObjectName(QStringLiteral("chkMatchCase"));
    chkMatchCase->setGeometry(96, 64, 256, 20);
    btnFind = new QPushButton(this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setGeometry(364, 11, 89, 26);
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(364, 45, 89, 26);
    // Without this a QDialog picks a button for Enter by itself, next to the handling in
    // eventFilter().
    for (QPushButton *b : { btnFind, btnClose }) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(btnFind, &QPushButton::clicked, this, &TfrmFindOnNoteDialog::btnFindClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Covers the children that exist now; a widget added after this loop would miss the key
    // handling.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    ApplyTexts();
}

void TfrmFindOnNoteDialog::ApplyTexts()
{
    setWindowTitle(LangText(QStringLiteral("captions"), QStringLiteral("CPT_FINDONNOTE"),
                            QStringLiteral("Find Text...")));
    m_lblFindWhat->setText(LangText(QStringLiteral("labels"), QStringLiteral("LBL_FINDONNOTEWHAT"),
                                    QStringLiteral("Find what:")));
    chkWholeWord->setText(LangText(QStringLiteral("labels"), QStringLiteral("LBL_MATCHWHOLEWORD"),
                                   QStringLiteral("Match whole word only")));
    chkMatchCase->setText(LangText(QStringLiteral("labels"), QStringLiteral("LBL_MATCHCASE"),
                                   QStringLiteral("Match case")));
    btnFind->setText(LangText(QStringLiteral("buttons"), QStringLiteral("BTN_FINDNEXT"),
                              QStringLiteral("Find next")));
    btnClose->setText(LangText(QStringLiteral("buttons"), QStringLiteral("BTN_CLOSE"),
                               QStringLiteral("Close")));
    FitButtonColumn(this, { btnFind, btnClose });
}

void TfrmFindOnNoteDialog::startFor(QWidget *note, const QRect &noteRect,
                                    std::function<void()> findNext, int colourTheme,
                                    const QString &skinsFolder)
{
    // Cleared before show(), since showEvent() copies it into the field. Hiding first makes show()
    // raise that event even when the dialog is already open on the same note. The check boxes keep
    // their state from the last search.
    m_findText.clear();
    hide();
    if (parentWidget() != note)
        setParent(note, windowFlags());
    m_target = note;
    m_findNext = std::move(findNext);
    const QRect &n = noteRect;
    // Centres on the note: with left 100 and width 300, the 461 wide dialog goes to 100 + 150 -
    // 230 = 20.
    move(n.left() + n.width() / 2 - width() / 2, n.top() + n.height() / 2 - height() / 2);
    ApplyTexts();
    ApplyColourThemeIndex(this, colourTheme, skinsFolder);
    show();
    raise();
    activateWindow();
}

void TfrmFindOnNoteDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    edtFindWhat->setText(m_findText);
    edtFindWhat->setFocus();
}

// Returning true swallows the key, so the focused widget and the dialog do not act on it a second
// time.
bool TfrmFindOnNoteDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
        // Enter on a button presses it, as on the system's dialogs.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto *button = qobject_cast<QPushButton *>(watched)) {
                button->click();
                return true;
            }
        }
        if (watched == edtFindWhat && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            btnFind->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmFindOnNoteDialog::btnFindClick()
{
    // Text and options are stored first so that the callback can read them. With both boxes
    // checked the options are 0x1 + 0x2 + 0x20 + 0x800 = 0x823. An empty text is passed on as
    // well, so the callback must cope with it.
    m_findText = edtFindWhat->text().trimmed();
    m_findOptions = FrDown | FrFindNext;
    if (chkWholeWord->isChecked())
        m_findOptions |= FrWholeWord;
    if (chkMatchCase->isChecked())
        m_findOptions |= FrMatchCase;
    // m_target becomes null when the note is destroyed, which keeps a callback from running for a
    // note that is gone.
    if (m_target && m_findNext)
        m_findNext();
}

// 0x823 gives case-sensitive and whole words, searching forward. A value without FrDown searches
// backward, so 0 does too; FrFindNext has no counterpart and is ignored.
QTextDocument::FindFlags TfrmFindOnNoteDialog::documentFlags(int findOptions)
{
    QTextDocument::FindFlags flags;
    if (findOptions & FrMatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (findOptions & FrWholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (!(findOptions & FrDown))
        flags |= QTextDocument::FindBackward;
    return flags;
}
