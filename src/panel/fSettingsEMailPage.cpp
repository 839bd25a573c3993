/*
 * Builds the page for the sender and the outgoing mail server and moves its values between the
 * controls and TProgramSettingsValues. The port box and its default tick are tied to the model: a
 * typed port is reported when editing finishes, and a toggled tick asks the model which port to
 * show. load fills the controls without involving the model, whereas showCleaned lets a changed
 * tick go through it. The password field also carries two facts beside its text: whether the
 * stored password could be read, shown as a hint, and whether the user edited it, taken from the
 * field's modified flag.
 */
#include "panel/fSettingsEMailPage.h"

#include "panel/uProgramSettingsModel.h"
#include "panel/uSettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

using SettingsPage::label;
using SettingsPage::text;

TSettingsEMailPage::TSettingsEMailPage(TProgramSettingsModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    using Model = TProgramSettingsModel;
    setObjectName(QStringLiteral("tabEmail"));
    auto *l = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    email_edtFromName = createLine("email_edtFromName", Model::MaxTextLength);
    m_lblYourName = label(QStringLiteral("lblYourName"), this);
    form->addRow(m_lblYourName, email_edtFromName);
    email_edtFromAddress = createLine("email_edtFromAddress", Model::MaxTextLength);
    m_lblEMailAddress = label(QStringLiteral("lblEMailAddress"), this);
    form->addRow(m_lblEMailAddress, email_edtFromAddress);
    email_edtSMTPServer = createLine("email_edtSMTPServer", Model::MaxTextLength);
    // A server name has no spaces; typed ones are dropped.
    email_edtSMTPServer->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^ ]*")), this));
    m_lblSMTP = label(QStringLiteral("lblSMTP"), this);
    form->addRow(m_lblSMTP, email_edtSMTPServer);

    auto *portRow = new QHBoxLayout;
    email_edtSMTPPort = createLine("email_edtSMTPPort", Model::MaxPortLength);
    // Limits the number of digits, not the value: the pattern accepts 99999 and an empty text but
    // not 123456. Spaces are let through on both sides, so the text may need trimming before it is
    // converted.
    email_edtSMTPPort->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral(" *[0-9]{0,5} *")), this));
    email_edtSMTPPort->setFixedWidth(60);
    email_edtSMTPPort->setText(QLatin1String(Model::DefaultPort));
    email_chkSMTPdefaultPort = new QCheckBox(this);
    email_chkSMTPdefaultPort->setObjectName(QStringLiteral("email_chkSMTPdefaultPort"));
    portRow->addWidget(email_edtSMTPPort);
    portRow->addWidget(email_chkSMTPdefaultPort);
    portRow->addStretch(1);
    m_lblPort = label(QStringLiteral("lblPort"), this);
    form->addRow(m_lblPort, portRow);
    // A disabled box shows the port set for the default tick, not one the user typed. Disabling a
    // focused box also ends its editing, and without the check that port would be reported as
    // typed.
    connect(email_edtSMTPPort, &QLineEdit::editingFinished, this, [this] {
        if (email_edtSMTPPort->isEnabled())
            m_model.portTyped(email_edtSMTPPort->text());
    });
    connect(email_chkSMTPdefaultPort, &QCheckBox::toggled, this,
            &TSettingsEMailPage::defaultPortToggled);
    // clicked comes after toggled, so defaultPortToggled has already enabled the box and it can
    // take the focus. Unlike toggled, clicked is not sent by setChecked, so loading does not move
    // the focus.
    connect(email_chkSMTPdefaultPort, &QCheckBox::clicked, this, [this](bool checked) {
        if (!checked)
            email_edtSMTPPort->setFocus();
    });

    email_chkSMTPAuth = new QCheckBox(this);
    email_chkSMTPAuth->setObjectName(QStringLiteral("email_chkSMTPAuth"));
    form->addRow(email_chkSMTPAuth);
    email_edtSMTPUserName = createLine("email_edtSMTPUserName", Model::MaxTextLength);
    m_lblUserName = label(QStringLiteral("lblUserName"), this);
    form->addRow(m_lblUserName, email_edtSMTPUserName);
    email_edtSMTPPassword = createLine("email_edtSMTPPassword", Model::MaxPasswordLength);
    email_edtSMTPPassword->setEchoMode(QLineEdit::Password);
    m_lblPassword = label(QStringLiteral("lblPassword"), this);
    form->addRow(m_lblPassword, email_edtSMTPPassword);
    email_cbSMTPSecurity = new QComboBox(this);
    email_cbSMTPSecurity->setObjectName(QStringLiteral("email_cbSMTPSecurity"));
    // Shown while no item is selected, that is, while the current index is -1.
    email_cbSMTPSecurity->setPlaceholderText(QStringLiteral("NA"));
    // The item data counts from 1, but load and store use the row, which counts from 0: "TLS" is
    // row 1 with data 2. The captions stay empty until applyTexts runs.
    for (int value = 1; value <= Model::SecurityCount; ++value)
        email_cbSMTPSecurity->addItem(QString(), value);
    m_lblSMTPSecurity = label(QStringLiteral("lblSMTPSecurity"), this);
    form->addRow(m_lblSMTPSecurity, email_cbSMTPSecurity);
    l->addLayout(form);
    l->addStretch(1);
}

// The name must be Latin-1, and the length limit also cuts text set by code, so a longer stored
// value is shortened when load shows it.
QLineEdit *TSettingsEMailPage::createLine(const char *name, int maxLength)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

void TSettingsEMailPage::applyTexts()
{
    m_lblYourName->setText(text("labels", "LBL_YOURNAME", "Your name:"));
    m_lblEMailAddress->setText(text("labels", "LBL_EMAILADDRESS", "E-mail address:"));
    m_lblSMTP->setText(text("labels", "LBL_SMPT", "Outgoing server (SMTP):"));
    m_lblPort->setText(text("labels", "LBL_PORT", "Port:"));
    email_chkSMTPdefaultPort->setText(text("labels", "LBL_USEDEFAULTPORT", "Use default port"));
    email_chkSMTPAuth->setText(text("labels", "LBL_SMPTREQUIRESAUTH",
                                    "Outgoing server (SMTP) requires authentication"));
    m_lblUserName->setText(text("labels", "LBL_USERNAME", "User name:"));
    m_lblPassword->setText(text("labels", "LBL_PASSWORD", "Password:"));
    // The hint depends on both the language and m_passwordKnown, so it is renewed here and in
    // load.
    applyPasswordHint();
    m_lblSMTPSecurity->setText(
            text("labels", "LBL_SMTPCONNECTIONSECURITY", "Connection security:"));
    // Items are renamed in place by row, which keeps the current selection. The rows must stay in
    // the order of the stored security values.
    email_cbSMTPSecurity->setItemText(
            0, text("menus", "MNU_SMTPSECURITY_NOTASSIGNED", "Not Assigned"));
    email_cbSMTPSecurity->setItemText(1, QStringLiteral("TLS"));
    email_cbSMTPSecurity->setItemText(
            2, text("menus", "MNU_SMTPSECURITY_TLSIFAVAILABLE", "TLS if available"));
    email_cbSMTPSecurity->setItemText(3, QStringLiteral("SSL"));
}

// Qt shows a placeholder only while the field is empty, so the hint disappears as soon as a
// password is typed.
void TSettingsEMailPage::applyPasswordHint()
{
    email_edtSMTPPassword->setPlaceholderText(
            m_passwordKnown ? QString()
                            : text("labels", "LBL_PASSWORDNOTREAD",
                                   "Kept in the keyring, which did not answer"));
}

void TSettingsEMailPage::load(const TProgramSettingsValues &values)
{
    email_chkSMTPAuth->setChecked(values.smtpAuth);
    email_edtFromAddress->setText(values.fromAddress);
    email_edtFromName->setText(values.fromName);
    email_edtSMTPServer->setText(values.smtpServer);
    email_edtSMTPUserName->setText(values.smtpUserName);
    email_cbSMTPSecurity->setCurrentIndex(values.smtpSecurity);
    // The values already say what the port box shows; the model's memory
    // of the typed port must not take the loading for the user's ticks.
    {
        const QSignalBlocker blocker(email_chkSMTPdefaultPort);
        email_chkSMTPdefaultPort->setChecked(values.smtpDefaultPort);
    }
    // Done by hand because the blocked signal kept defaultPortToggled from running, and that is
    // where the box is otherwise enabled or disabled.
    email_edtSMTPPort->setEnabled(!values.smtpDefaultPort);
    email_edtSMTPPort->setText(values.smtpPort);
    m_passwordKnown = values.passwordKnown;
    // setText also clears the field's modified flag. store relies on this to tell a loaded
    // password from an edited one.
    email_edtSMTPPassword->setText(values.smtpPassword);
    applyPasswordHint();
}

// Texts are handed over as typed, without trimming or conversion; the security value is the row,
// or -1 if none is selected.
void TSettingsEMailPage::store(TProgramSettingsValues &values) const
{
    values.smtpAuth = email_chkSMTPAuth->isChecked();
    values.smtpDefaultPort = email_chkSMTPdefaultPort->isChecked();
    values.fromAddress = email_edtFromAddress->text();
    values.fromName = email_edtFromName->text();
    values.smtpPort = email_edtSMTPPort->text();
    values.smtpServer = email_edtSMTPServer->text();
    values.smtpUserName = email_edtSMTPUserName->text();
    values.smtpSecurity = email_cbSMTPSecurity->currentIndex();
    values.smtpPassword = email_edtSMTPPassword->text();
    // True once the user has changed the field since load, even if the text ends up the same or
    // empty. This tells a password deleted on purpose from one that could not be read.
    values.passwordEdited = email_edtSMTPPassword->isModified();
}

// Leaves the password field alone, so its modified flag survives, and does not reset the security
// list either.
void TSettingsEMailPage::showCleaned(const TProgramSettingsValues &values)
{
    email_edtFromName->setText(values.fromName);
    email_edtFromAddress->setText(values.fromAddress);
    email_edtSMTPServer->setText(values.smtpServer);
    email_edtSMTPUserName->setText(values.smtpUserName);
    email_chkSMTPAuth->setChecked(values.smtpAuth);
    // Ticking the default port here goes through the port rules as a
    // user's tick does.
    email_edtSMTPPort->setText(values.smtpPort);
    // Must follow the port text, since a change of the tick hands the box's text to the model. If
    // the tick already has this state, no signal is sent and the text set above stands.
    email_chkSMTPdefaultPort->setChecked(values.smtpDefaultPort);
}

// The model gets the text and the enabled state from before the change: ticking with 2525 in an
// enabled box passes true, "2525" and true. So the box must not be altered before this call.
void TSettingsEMailPage::defaultPortToggled(bool checked)
{
    const QString port = m_model.defaultPortToggled(checked, email_edtSMTPPort->text(),
                                                    email_edtSMTPPort->isEnabled());
    if (checked) {
        // setText does not emit editingFinished, so the port coming from the model is not reported
        // back to it as typed.
        email_edtSMTPPort->setText(port);
        email_edtSMTPPort->setEnabled(false);
    } else {
        email_edtSMTPPort->setEnabled(true);
        email_edtSMTPPort->setText(port);
    }
}
