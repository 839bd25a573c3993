/*
 * Asks for a new note password twice and turns it into a digest. The two fields and two buttons
 * share one event filter, which leads the user by keyboard from the first field to the second and
 * on to the lock button. btnLockClick() compares the entries: a mismatch empties the fields and
 * leaves the dialog open, a match stores the digest in m_digest and accepts. Cancel and Escape
 * reject without computing a digest.
 */
#include "note/fLockDialog.h"

#include "i18n/uLanguage.h"
#include "note/uButtonColumn.h"
#include "note/uNoteLock.h"
#include "platform/uPrompt.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
// The length limit is set on the field itself, so typed or pasted text beyond it never reaches the
// comparison or the digest.
QLineEdit *passwordField(QWidget *parent, const char *name)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setEchoMode(QLineEdit::Password);
    field->setMaxLength(NoteLock::MaxPasswordLength);
    return field;
}

QLabel *rightLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}
} // namespace

TfrmLockDialog::TfrmLockDialog(IPrompt &prompt, QWidget *note)
    : QDialog(note, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_prompt(prompt)
{
    setObjectName(QStringLiteral("frmLockDialog"));
    setModal(true);
    setFixedSize(381, 104);

    m_lblPassword = rightLabel(this, "lblPassword");
    m_lblPassword->setGeometry(8, 14, 100, 23);
    edtLockPW1 = passwordField(this, "edtLockPW1");
    edtLockPW1->setGeometry(114, 14, 170, 23);
    m_lblRetype = rightLabel(this, "lblRetype");
    m_lblRetype->setGeometry(8, 48, 100, 23);
    edtLockPW2 = passwordField(this, "edtLockPW2");
    edtLockPW2->setGeometry(114, 48, 170, 23);

    btnLock = new QPushButton(this);
    btnLock->setObjectName(QStringLiteral("btnLock"));
    btnLock->setGeometry(296, 13, 77, 26);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(296, 47, 77, 26);
    // The keys are the dialog's own (below): no default button steals Enter.
    for (QPushButton *b : { btnLock, btnCancel }) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(btnLock, &QPushButton::clicked, this, &TfrmLockDialog::btnLockClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The casts give the list one element type, as line edits and buttons would not deduce to a
    // common one. A further input widget has to be added here to get the same keys.
    for (QWidget *w : { static_cast<QWidget *>(edtLockPW1), static_cast<QWidget *>(edtLockPW2),
                        static_cast<QWidget *>(btnLock), static_cast<QWidget *>(btnCancel) })
        w->installEventFilter(this);
    ApplyTexts();
}

void TfrmLockDialog::ApplyTexts()
{
    setWindowTitle(LangText(QStringLiteral("captions"), QStringLiteral("CPT_Lock"),
                            QStringLiteral("Lock")));
    m_lblPassword->setText(LangText(QStringLiteral("labels"), QStringLiteral("LBL_PASSWORD"),
                                    QStringLiteral("Password:")));
    m_lblRetype->setText(LangText(QStringLiteral("labels"), QStringLiteral("LBL_PASSWORDCONFIRM"),
                                  QStringLiteral("Confirm:")));
    btnLock->setText(LangText(QStringLiteral("buttons"), QStringLiteral("BTN_LOCK"),
                              QStringLiteral("&Lock")));
    btnCancel->setText(LangText(QStringLiteral("buttons"), QStringLiteral("BTN_CANCEL"),
                                QStringLiteral("&Cancel")));
    // Runs after the texts are set, so that both columns are fitted to the labels of the current
    // language and not to earlier ones.
    FitLabelColumn(this, { m_lblPassword, m_lblRetype });
    FitButtonColumn(this, { btnLock, btnCancel });
}

void TfrmLockDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres on the free area of the screen, not on the note. For an area of 1920 by 1040 at 0,0
    // and a dialog of 381 by 104, the centres are 959,519 and 190,51, so the dialog goes to
    // 769,468.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    edtLockPW1->setFocus();
}

bool TfrmLockDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    // Enter on a button presses it, as on the system's dialogs.
    if (enter) {
        if (auto *button = qobject_cast<QPushButton *>(watched)) {
            button->click();
            return true;
        }
    }
    // Enter only moves on here, so the first field cannot submit the form before the password has
    // been repeated.
    if (watched == edtLockPW1 && (enter || key == Qt::Key_Down)) {
        edtLockPW2->setFocus();
        return true;
    }
    if (watched == edtLockPW2) {
        if (enter) {
            btnLock->click();
            return true;
        }
        if (key == Qt::Key_Up) {
            edtLockPW1->setFocus();
            return true;
        }
        // Down leads to the button without pressing it; Enter is then caught by the button branch
        // above.
        if (key == Qt::Key_Down) {
            btnLock->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLockDialog::btnLockClick()
{
    // The entries are frozen while they are compared; the mismatch branch has to release them
    // again, or the user could not retype.
    edtLockPW1->setReadOnly(true);
    edtLockPW2->setReadOnly(true);
    if (!NoteLock::entriesMatch(edtLockPW1->text(), edtLockPW2->text())) {
        edtLockPW1->setReadOnly(false);
        edtLockPW2->setReadOnly(false);
        edtLockPW1->clear();
        edtLockPW2->clear();
        // Replaces the digest with a plain marker, so a failed attempt leaves no digest of either
        // entry behind. The fields are emptied before the warning too, and both passwords must be
        // typed again.
        m_digest = QStringLiteral("0");
        m_prompt.warning(
                parentWidget(),
                LangText(QStringLiteral("captions"), QStringLiteral("CPT_WARNING"),
                         QStringLiteral("Warning")),
                LangText(QStringLiteral("captions"), QStringLiteral("CPT_PASSWORDSDONOTMATCH"),
                         QStringLiteral("Passwords you entered do not match"))
                        + QLatin1Char('\n')
                        + LangText(QStringLiteral("messages"),
                                   QStringLiteral("MSG_PLEASEENTERSAMEPASSWORD"),
                                   QStringLiteral("Please enter same password to both fields")));
        edtLockPW1->setFocus();
        return;
    }
    // Keeps at most the first 32 characters; a shorter digest would stay whole. It is stored
    // before accept(), because accept() ends the dialog and its result may be read straight
    // afterwards.
    m_digest = NoteLock::lockDigest(edtLockPW1->text()).left(32);
    accept();
}
