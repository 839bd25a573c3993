/*
 * Asks for a note's password and accepts only when NoteLock::opens matches it to the expected
 * digest. Each wrong entry goes to m_attempts, which answers with a number of seconds to hold off.
 * Zero reports the error at once; more disables the inputs and starts a timer, which enables them
 * and reports the error when it fires. The result reaches the caller through the usual accept or
 * reject of QDialog.
 */
#include "note/fUnLockDialog.h"

#include "i18n/uLanguage.h"
#include "note/uButtonColumn.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

// At most the first 32 characters of the digest are kept, so anything after them in the passed
// string plays no part in the check. The note is the parent, so the dialog is destroyed with it.
TfrmUnLockDialog::TfrmUnLockDialog(const QString &expectedDigest, QWidget *note)
    : QDialog(note, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_expected(expectedDigest.left(32))
{
    setObjectName(QStringLiteral("frmUnLockDialog"));
    setModal(true);
    setFixedSize(341, 88);

    m_lblPassword = new QLabel(this);
    m_lblPassword->setObjectName(QStringLiteral("lblPassword"));
    m_lblPassword->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lblPassword->setGeometry(8, 14, 80, 23);
    edtUnLockPW = new QLineEdit(this);
    edtUnLockPW->setObjectName(QStringLiteral("edtUnLockPW"));
    edtUnLockPW->setEchoMode(QLineEdit::Password);
    edtUnLockPW->setMaxLength(NoteLock::MaxPasswordLength);
    edtUnLockPW->setGeometry(94, 14, 150, 23);
    lblIncorrectPW = new QLabel(this);
    lblIncorrectPW->setObjectName(QStringLiteral("lblIncorrectPW"));
    QFont bold = lblIncorrectPW->font();
    bold.setBold(true);
    lblIncorrectPW->setFont(bold);
    lblIncorrectPW->setGeometry(94, 48, 150, 23);
    lblIncorrectPW->hide();

    btnUnlock = new QPushButton(this);
    btnUnlock->setObjectName(QStringLiteral("btnUnlock"));
    btnUnlock->setGeometry(256, 13, 77, 26);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(256, 47, 77, 26);
    // Neither button is a default one, so Enter is left to eventFilter, which decides by the
    // widget that has the focus.
    for (QPushButton *b : { btnUnlock, btnCancel }) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(btnUnlock, &QPushButton::clicked, this, &TfrmUnLockDialog::btnUnlockClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The wait runs on a timer, never as a sleep: the other notes, the tray
    // and the reminders go on while this dialog holds off.
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, [this] {
        // Enabled before the answer is given, because a disabled field cannot take the focus that
        // wrongEntryAnswered sets.
        setInputEnabled(true);
        wrongEntryAnswered();
    });

    for (QWidget *w : { static_cast<QWidget *>(edtUnLockPW), static_cast<QWidget *>(btnUnlock),
                        static_cast<QWidget *>(btnCancel) })
        w->installEventFilter(this);
    ApplyTexts();
}

void TfrmUnLockDialog::ApplyTexts()
{
    setWindowTitle(LangText(QStringLiteral("captions"), QStringLiteral("CPT_UnLock"),
                            QStringLiteral("Unlock")));
    m_lblPassword->setText(LangText(QStringLiteral("labels"), QStringLiteral("LBL_PASSWORD"),
                                    QStringLiteral("Password:")));
    lblIncorrectPW->setText(LangText(QStringLiteral("labels"),
                                     QStringLiteral("LBL_INCORRECTPASSWORD"),
                                     QStringLiteral("Incorrect password")));
    btnUnlock->setText(LangText(QStringLiteral("buttons"), QStringLiteral("BTN_UNLOCK"),
                                QStringLiteral("&Unlock")));
    btnCancel->setText(LangText(QStringLiteral("buttons"), QStringLiteral("BTN_CANCEL"),
                                QStringLiteral("&Cancel")));
    FitLabelColumn(this, { m_lblPassword });
    FitButtonColumn(this, { btnUnlock, btnCancel });
}

void TfrmUnLockDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the free area of the screen, not on the note. At 341 by 88 on a free area of 1920
    // by 1040 from 0, 0, the centres are 959, 519 and 170, 43, so the dialog goes to 789, 476.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    edtUnLockPW->setFocus();
}

// Watches the password field and both buttons. Returning true swallows the key, so the widget does
// not act on it a second time.
bool TfrmUnLockDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Enter on a button presses it, as on the system's dialogs.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto *button = qobject_cast<QPushButton *>(watched)) {
                button->click();
                return true;
            }
        }
        if (watched == edtUnLockPW && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            btnUnlock->click();
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease && watched == edtUnLockPW
               && edtUnLockPW->text().isEmpty()) {
        // Checked on release, because at the press the field still holds its old text. The message
        // goes once the field has been emptied.
        lblIncorrectPW->hide();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmUnLockDialog::btnUnlockClick()
{
    // No entry is judged while a wait is running, so it neither opens the note nor counts as
    // another failure.
    if (m_wait.isActive())
        return;
    if (NoteLock::opens(edtUnLockPW->text(), m_expected)) {
        lblIncorrectPW->hide();
        accept();
        return;
    }
    const int seconds = m_attempts.failed();
    if (seconds <= 0) {
        wrongEntryAnswered();
        return;
    }
    setInputEnabled(false);
    // The timer takes milliseconds: with m_secondMs at 1000, a wait of 5 becomes 5000.
    m_wait.start(seconds * m_secondMs);
    emit waitStarted(seconds);
}

// Cancel is switched along with the field and Unlock, so it cannot be clicked during a wait
// either.
void TfrmUnLockDialog::setInputEnabled(bool enabled)
{
    edtUnLockPW->setEnabled(enabled);
    btnUnlock->setEnabled(enabled);
    btnCancel->setEnabled(enabled);
}

void TfrmUnLockDialog::wrongEntryAnswered()
{
    // Selected, so the next try types over the wrong one.
    edtUnLockPW->setFocus();
    edtUnLockPW->selectAll();
    lblIncorrectPW->show();
}
