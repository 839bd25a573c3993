/*
 * Asks for a recipient and a subject, hands the note to a sender thread and shows how the send
 * goes. btnSendClick() checks the input, locks both buttons and starts the sender; its queued
 * statuses arrive in sendMailStatus(). Between the start and the finished status m_sending is set,
 * and closeEvent() and done() refuse to end the dialog. m_sentOK records that the message was
 * accepted, which puts the recipient into the address book and, in done(), into the settings. Send
 * is not enabled again after an attempt, so a dialog makes one send.
 */
#include "mail/fSendEMailDlg.h"

#include "appearance/uColourThemes.h"
#include "i18n/uLanguage.h"
#include "platform/uPrompt.h"
#include "store/uAddressBookStore.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int MaxTextLength = 256;
constexpr int DropDownRows = 15;

// Fields holding only blanks count as missing. The port and the login are not looked at here.
bool settingsComplete(const TEMailSettings &s)
{
    return !s.SMTPServer.trimmed().isEmpty() && !s.FromName.trimmed().isEmpty()
            && !s.FromAddress.trimmed().isEmpty();
}
} // namespace

TfrmSendEMail::TfrmSendEMail(const TDialogContext &context, IPrompt &prompt, const QString &subject,
                             const QStringList &body, QWidget *owner)
    : QDialog(owner), m_context(context), m_prompt(prompt), m_body(body)
{
    setObjectName(QStringLiteral("frmSendEMail"));
    setModal(true);
    // A fixed-size dialog: nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    m_lblEMailTo = new QLabel(this);
    m_cbEMailTo = new QComboBox(this);
    m_cbEMailTo->setObjectName(QStringLiteral("cbEMailTo"));
    m_cbEMailTo->setEditable(true);
    // Otherwise Enter would add whatever was typed to the list, which is meant to hold addresses
    // from the book.
    m_cbEMailTo->setInsertPolicy(QComboBox::NoInsert);
    m_cbEMailTo->lineEdit()->setMaxLength(MaxTextLength);
    m_cbEMailTo->setMaxVisibleItems(DropDownRows);
    m_cbEMailTo->setMinimumWidth(280);
    m_lblEMailTo->setBuddy(m_cbEMailTo);
    m_lblSubject = new QLabel(this);
    m_edtSubject = new QLineEdit(this);
    m_edtSubject->setObjectName(QStringLiteral("edtSubject"));
    // This cuts a longer subject handed in by the caller as well, not just typed text.
    m_edtSubject->setMaxLength(MaxTextLength);
    m_edtSubject->setText(subject);
    m_lblSubject->setBuddy(m_edtSubject);

    m_btnSend = new QPushButton(this);
    m_btnSend->setObjectName(QStringLiteral("btnSend"));
    m_btnClose = new QPushButton(this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    // Enter in the fields moves on (see eventFilter); only a button that has
    // the focus is pressed by it.
    for (QPushButton *b : { m_btnSend, m_btnClose }) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(m_btnSend, &QPushButton::clicked, this, &TfrmSendEMail::btnSendClick);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);

    m_statusPart = new QWidget(this);
    m_lblProgressText = new QLabel(m_statusPart);
    m_lblProgressText->setObjectName(QStringLiteral("lblProgressText"));
    // A status text containing "<" or "&" is shown as it is instead of being read as markup.
    m_lblProgressText->setTextFormat(Qt::PlainText);
    m_progress = new QProgressBar(m_statusPart);
    m_progress->setObjectName(QStringLiteral("EmailSendProgBar"));
    // A range of 0 to 0 would make Qt show a busy indicator instead of an empty bar.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    auto *statusLayout = new QVBoxLayout(m_statusPart);
    statusLayout->setContentsMargins(0, 4, 0, 0);
    statusLayout->addWidget(m_lblProgressText);
    statusLayout->addWidget(m_progress);

    auto *fields = new QGridLayout;
    fields->addWidget(m_lblEMailTo, 0, 0);
    fields->addWidget(m_cbEMailTo, 0, 1);
    fields->addWidget(m_lblSubject, 1, 0);
    fields->addWidget(m_edtSubject, 1, 1);
    fields->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnSend);
    buttons->addWidget(m_btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addWidget(m_statusPart);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_statusPart->hide();

    // A key press can reach the combo box or the line edit inside it, so both are watched.
    m_cbEMailTo->lineEdit()->installEventFilter(this);
    m_cbEMailTo->installEventFilter(this);
    m_edtSubject->installEventFilter(this);

    // The address book offers the recipients sent to before; without it
    // nothing is remembered either.
    TAddressBookStore book(m_context.connection);
    if (const TStoreResult<QStringList> list = book.addresses(TAddressBookStore::ListRows)) {
        m_addressBookOk = true;
        m_cbEMailTo->addItems(*list);
    }
    m_lastAddress = m_context.settings.text(TSetting::SendEMailLastAddress);
    // Comes after addItems(), because filling an empty combo box selects its first item and would
    // overwrite this text.
    m_cbEMailTo->setEditText(m_lastAddress);
    ApplyTexts();
}

TfrmSendEMail::~TfrmSendEMail() = default;

void TfrmSendEMail::ApplyTexts()
{
    setWindowTitle(LangText(QStringLiteral("captions"), QStringLiteral("CPT_SENDNOTETOEMAIL"),
                            QStringLiteral("Send note to e-mail")));
    m_lblEMailTo->setText(LangText(QStringLiteral("labels"), QStringLiteral("LBL_EMAILTO"),
                                   QStringLiteral("E-mail to:")));
    m_lblSubject->setText(LangText(QStringLiteral("labels"), QStringLiteral("LBL_SUBJECT"),
                                   QStringLiteral("Subject:")));
    // Just the initial wording: sendMailStatus() replaces it with the sender's text.
    m_lblProgressText->setText(LangText(QStringLiteral("labels"), QStringLiteral("LBL_STATUS"),
                                        QStringLiteral("Status")));
    m_btnSend->setText(LangText(QStringLiteral("buttons"), QStringLiteral("BTN_SEND"),
                                QStringLiteral("&Send")));
    m_btnClose->setText(LangText(QStringLiteral("buttons"), QStringLiteral("BTN_CLOSE"),
                                 QStringLiteral("&Close")));
}

void TfrmSendEMail::showEvent(QShowEvent *event)
{
    // A dialog hidden and shown again keeps the theme it got the first time.
    if (!m_shownOnce) {
        m_shownOnce = true;
        ApplyColourTheme(m_context.colourThemes, this, QString());
    }
    QDialog::showEvent(event);
}

void TfrmSendEMail::setStatusPartShown(bool shown)
{
    // The layout has a fixed size: the window grows and shrinks by the
    // height of the status part.
    m_statusPart->setVisible(shown);
}

bool TfrmSendEMail::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == m_cbEMailTo || watched == m_cbEMailTo->lineEdit()) {
            // Blanks cannot be typed into an address. Pasted ones still get in; btnSendClick()
            // trims those at the ends.
            if (key == Qt::Key_Space)
                return true;
            // Enter leads from the recipient to the subject and from there to Send. Returning true
            // keeps the key from reaching the field or the dialog.
            if (enter) {
                m_edtSubject->setFocus();
                return true;
            }
        } else if (watched == m_edtSubject && enter) {
            m_btnSend->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSendEMail::btnSendClick()
{
    // This method is public and can be called without a click, so the button's state is checked
    // here too. After the first send the button stays disabled, and further calls end here.
    if (m_sending || !m_btnSend->isEnabled())
        return;
    if (!settingsComplete(m_context.settings.current().email))
        return;
    const QString to = m_cbEMailTo->currentText().trimmed();
    // Nothing has been changed at this point, so after the notice the user can correct the address
    // and press Send again.
    if (!IsValidEMailAddress(to)) {
        m_prompt.notice(this,
                        LangText(QStringLiteral("captions"), QStringLiteral("CPT_INFO"),
                                 QStringLiteral("Information")),
                        LangText(QStringLiteral("messages"),
                                 QStringLiteral("MSG_ENTERCORRECTADDRESS"),
                                 QStringLiteral("Please enter correct recipient address!")));
        m_cbEMailTo->setFocus();
        return;
    }

    m_sending = true;
    // The recipient field stays editable during the send, so the address actually used is kept for
    // sendMailStatus().
    m_sentTo = to;
    setStatusPartShown(true);
    // The lines "ab" and "c" give 2 + 2 + 1 = 5, with two characters for the line break. An empty
    // body gives 1, which avoids the busy indicator of a 0 to 0 range.
    m_progress->setRange(0, qMax(1, int(m_body.join(QStringLiteral("\r\n")).size())));
    m_progress->setValue(0);
    m_btnSend->setEnabled(false);
    m_btnClose->setEnabled(false);

    // Created without a parent and not deleted here, because the thread frees itself when it ends.
    // It holds the run state by reference, so that must outlive it.
    auto *sender = new TSendEMailThread(
            m_context.run, m_context.settings.current().email,
            TEMailHeader { to, QString(), m_edtSubject->text().trimmed() }, m_body);
    sender->setTimeoutSeconds(m_timeoutSeconds);
    // The signal comes from the sending thread; the queued connection makes the slot run on the
    // dialog's thread, where widgets may be touched. Connecting before start() ensures that no
    // early status is missed.
    connect(sender, &TSendEMailThread::statusChanged, this, &TfrmSendEMail::sendMailStatus,
            Qt::QueuedConnection);
    // Emitted before start(), so a listener can connect to the sender ahead of its first step.
    emit senderStarted(sender);
    sender->start();
}

void TfrmSendEMail::sendMailStatus(const TMailStatus &status)
{
    if (m_statusPart->isVisible() || m_sending) {
        // The bar runs against the body's length; the sender counts the
        // whole message, headers and encoding included.
        const int max = m_progress->maximum();
        // Scales the sender's bytes to the bar: 500 of 1000 with a maximum of 200 gives 100. The
        // product is taken in 64 bits, as it can exceed 32, and a total of 0 leaves the bar empty.
        const qint64 value = status.total > 0 ? qint64(status.progress) * max / status.total : 0;
        m_progress->setValue(int(qBound(qint64(0), value, qint64(max))));
        m_lblProgressText->setText(status.text);
    }
    // Acceptance is handled apart from the end of the send, and just once, even if later statuses
    // carry sentOK as well.
    if (status.sentOK && !m_sentOK) {
        m_sentOK = true;
        m_lastAddress = m_sentTo;
        rememberAddress(m_sentTo);
    }
    // Applies to success and failure alike: closing becomes possible, and the last status text
    // stays readable.
    if (status.finished) {
        m_sending = false;
        m_btnClose->setEnabled(true);
    }
}

void TfrmSendEMail::rememberAddress(const QString &address)
{
    if (!m_addressBookOk)
        return;
    // The drop-down list is not refilled, so a new address is first offered by the next dialog.
    TAddressBookStore(m_context.connection).remember(address);
}

void TfrmSendEMail::closeEvent(QCloseEvent *event)
{
    // The close button of the title bar is not disabled during a send, so its request has to be
    // refused here.
    if (m_sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmSendEMail::done(int result)
{
    // Neither Close nor Esc ends the dialog while its message is on its way.
    if (m_sending)
        return;
    // Without an accepted message the stored address stays as it was, whatever was typed in the
    // field.
    if (m_sentOK)
        m_context.settings.write(
                TSettingsChanges().setText(TSetting::SendEMailLastAddress, m_lastAddress));
    QDialog::done(result);
}
