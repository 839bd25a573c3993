/*
 * Edits the settings for syncing with a WebDAV server and checks them while they are typed. load
 * fills the fields and store reads them back; updateCheck uses store as well, so the warning is
 * judged on the very values the dialog would receive. The password takes an extra path, since it
 * may be unknown: whether it was read and whether it was edited are tracked apart from its text.
 * The page runs no sync itself: the button emits a signal, and showSyncing and showLastResult
 * display what came of it.
 */
#include "panel/fSettingsSyncPage.h"

#include "files/uSettingsRecords.h"
#include "files/uSyncSetup.h"
#include "panel/uProgramSettingsModel.h"
#include "panel/uSettingsPage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using SettingsPage::label;
using SettingsPage::text;

// Creates each field before connecting any of them, because updateCheck reads them all through
// store and would meet a null pointer if it ran earlier.
TSettingsSyncPage::TSettingsSyncPage(QWidget *parent) : QWidget(parent)
{
    using Model = TProgramSettingsModel;
    setObjectName(QStringLiteral("tabSync"));
    auto *l = new QVBoxLayout(this);
    sync_chkEnabled = new QCheckBox(this);
    sync_chkEnabled->setObjectName(QStringLiteral("sync_chkEnabled"));
    l->addWidget(sync_chkEnabled);

    auto *form = new QFormLayout;
    sync_edtServerUrl = createLine("sync_edtServerUrl", Model::MaxTextLength);
    m_lblServer = label(QStringLiteral("lblSyncServer"), this);
    form->addRow(m_lblServer, sync_edtServerUrl);
    m_lblServerHint = label(QStringLiteral("lblSyncServerHint"), this);
    m_lblServerHint->setWordWrap(true);
    // Disabled only to draw the hint in the theme's muted colour; a label takes no input anyway.
    m_lblServerHint->setEnabled(false);
    form->addRow(QString(), m_lblServerHint);
    sync_edtUser = createLine("sync_edtUser", Model::MaxTextLength);
    m_lblUser = label(QStringLiteral("lblSyncUser"), this);
    form->addRow(m_lblUser, sync_edtUser);
    sync_edtPassword = createLine("sync_edtPassword", Model::MaxPasswordLength);
    sync_edtPassword->setEchoMode(QLineEdit::Password);
    m_lblPassword = label(QStringLiteral("lblSyncPassword"), this);
    form->addRow(m_lblPassword, sync_edtPassword);
    sync_edtFolder = createLine("sync_edtFolder", Model::MaxTextLength);
    m_lblFolder = label(QStringLiteral("lblSyncFolder"), this);
    form->addRow(m_lblFolder, sync_edtFolder);
    sync_edtInterval = new QSpinBox(this);
    sync_edtInterval->setObjectName(QStringLiteral("sync_edtInterval"));
    // The box forces values into this range, also those set by load: a stored 0 shows as 1, and
    // store then hands back 1.
    sync_edtInterval->setRange(1, TSyncSettings::MaxIntervalMinutes);
    sync_edtInterval->setValue(TSyncSettings::DefaultIntervalMinutes);
    auto *intervalRow = new QHBoxLayout;
    intervalRow->addWidget(sync_edtInterval);
    intervalRow->addStretch(1);
    m_lblInterval = label(QStringLiteral("lblSyncInterval"), this);
    form->addRow(m_lblInterval, intervalRow);
    l->addLayout(form);

    lblSyncCheck = label(QStringLiteral("lblSyncCheck"), this);
    lblSyncCheck->setWordWrap(true);
    // A warning that stands out on every theme without a colour of its own.
    QFont bold = lblSyncCheck->font();
    bold.setBold(true);
    lblSyncCheck->setFont(bold);
    l->addWidget(lblSyncCheck);
    l->addSpacing(8);

    auto *nowRow = new QHBoxLayout;
    btnSyncNow = new QPushButton(this);
    btnSyncNow->setObjectName(QStringLiteral("btnSyncNow"));
    nowRow->addWidget(btnSyncNow);
    lblSyncLastResult = label(QStringLiteral("lblSyncLastResult"), this);
    lblSyncLastResult->setWordWrap(true);
    // Lets the user select the result with the mouse, for instance to copy an error message.
    lblSyncLastResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    nowRow->addWidget(lblSyncLastResult, 1);
    l->addLayout(nowRow);
    l->addStretch(1);

    // These signals come only when a value really changes. The password and the interval are not
    // connected, so editing them does not renew the warning.
    connect(sync_chkEnabled, &QCheckBox::toggled, this, &TSettingsSyncPage::updateCheck);
    connect(sync_edtServerUrl, &QLineEdit::textChanged, this, &TSettingsSyncPage::updateCheck);
    connect(sync_edtUser, &QLineEdit::textChanged, this, &TSettingsSyncPage::updateCheck);
    connect(sync_edtFolder, &QLineEdit::textChanged, this, &TSettingsSyncPage::updateCheck);
    connect(btnSyncNow, &QPushButton::clicked, this, &TSettingsSyncPage::syncNowRequested);
}

// The limit also holds for text set by the program: load shows a longer value cut to maxLength,
// and store returns the cut text.
QLineEdit *TSettingsSyncPage::createLine(const char *name, int maxLength)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    return e;
}

// Can run again at any time, since it sets texts and leaves the entered values alone. The result
// line is not renewed here; it keeps its text until showLastResult or showSyncing is called.
void TSettingsSyncPage::applyTexts()
{
    sync_chkEnabled->setText(
            text("labels", "LBL_SYNCENABLED", "Sync the notes with my WebDAV server"));
    m_lblServer->setText(text("labels", "LBL_SYNCSERVER", "Server address:"));
    m_lblServerHint->setText(text("labels", "LBL_SYNCSERVERHINT",
                                  "Nextcloud: https://HOST/remote.php/dav/files/USER/"));
    m_lblUser->setText(text("labels", "LBL_USERNAME", "User name:"));
    m_lblPassword->setText(text("labels", "LBL_PASSWORD", "Password:"));
    m_lblFolder->setText(text("labels", "LBL_SYNCFOLDER", "Remote folder:"));
    m_lblInterval->setText(text("labels", "LBL_SYNCINTERVAL", "Sync every:"));
    // The suffix is display only: the box shows "5 min" while value() still gives 5.
    sync_edtInterval->setSuffix(u' ' + text("labels", "LBL_SYNCMINUTES", "min"));
    btnSyncNow->setText(text("buttons", "BTN_SYNCNOW", "Sync now"));
    applyPasswordHint();
    // Writes the current warning anew, so that it follows the texts just applied.
    updateCheck();
}

// An empty password box can mean no password or one that could not be read. The placeholder tells
// the second case, and it disappears as soon as something is typed.
void TSettingsSyncPage::applyPasswordHint()
{
    sync_edtPassword->setPlaceholderText(
            m_passwordKnown ? QString()
                            : text("labels", "LBL_PASSWORDNOTREAD",
                                   "Kept in the keyring, which did not answer"));
}

// Setting the fields one by one already triggers updateCheck on half-filled values; those passing
// results are replaced by the call at the end, which also covers the case where no field changed
// and no signal came.
void TSettingsSyncPage::load(const TProgramSettingsValues &values)
{
    sync_chkEnabled->setChecked(values.syncEnabled);
    sync_edtServerUrl->setText(values.syncServerUrl);
    sync_edtUser->setText(values.syncUser);
    sync_edtFolder->setText(values.syncFolder);
    sync_edtInterval->setValue(values.syncIntervalMinutes);
    m_passwordKnown = values.syncPasswordKnown;
    sync_edtPassword->setText(values.syncPassword);
    // What load puts in does not count as an edit. From here on isModified tells whether the user
    // typed in the box, and store passes that on as syncPasswordEdited.
    sync_edtPassword->setModified(false);
    applyPasswordHint();
    updateCheck();
}

// Does not write syncPasswordKnown. With an unread password the text is empty and
// syncPasswordEdited false, so the caller must look at that flag before taking the empty text for
// a new password.
void TSettingsSyncPage::store(TProgramSettingsValues &values) const
{
    values.syncEnabled = sync_chkEnabled->isChecked();
    values.syncServerUrl = sync_edtServerUrl->text();
    values.syncUser = sync_edtUser->text();
    values.syncFolder = sync_edtFolder->text();
    values.syncIntervalMinutes = sync_edtInterval->value();
    values.syncPassword = sync_edtPassword->text();
    values.syncPasswordEdited = sync_edtPassword->isModified();
}

// Shows at most one message, the first that applies. An invalid address or folder is told even
// while sync is off; a missing server or user name only once sync is ticked, so that an unused
// page does not complain.
void TSettingsSyncPage::updateCheck()
{
    // A scratch record: only the fields written by store differ from their defaults, and nothing
    // is saved.
    TProgramSettingsValues values;
    store(values);
    const TSyncCheck check = TProgramSettingsModel::checkSync(values);
    QString problem;
    if (check == TSyncCheck::InvalidServer) {
        problem = text("messages", "MSG_SYNCBADSERVER",
                       "The server address must start with https:// and name the server, "
                       "without a user name or password in it.");
    } else if (check == TSyncCheck::InvalidFolder) {
        problem = text("messages", "MSG_SYNCBADFOLDER",
                       "The remote folder is a path on the server such as Notes or "
                       "Documents/Notes, without \"..\" or a backslash.");
    } else if (check == TSyncCheck::NoServer && values.syncEnabled) {
        problem = text("messages", "MSG_SYNCNOSERVER", "Enter the address of the WebDAV server.");
    } else if (check == TSyncCheck::NoUser && values.syncEnabled) {
        problem = text("messages", "MSG_SYNCNOUSER", "Enter the user name of the server.");
    } else if (SyncSetup::checkServerUrl(values.syncServerUrl) == SyncSetup::TServerCheck::Plain) {
        // Said as soon as the address is typed, not only on Close.
        problem = text("messages", "MSG_SYNCPLAINHTTP",
                       "Warning: without https, the password and the notes travel "
                       "unencrypted. Use http only for a server on this computer.");
    }
    lblSyncCheck->setText(problem);
    // Hidden when there is nothing to say, so the empty label takes no room in the layout.
    lblSyncCheck->setVisible(!problem.isEmpty());
}

// Ends the state set by showSyncing(true): this is where the button is enabled again, so it has to
// be called after a sync that failed as well.
void TSettingsSyncPage::showLastResult(const TSyncSettings &sync)
{
    btnSyncNow->setEnabled(true);
    // An invalid time stands for no sync so far; LastResultOk and LastResult are not looked at
    // then.
    if (!sync.LastResultTime.isValid()) {
        lblSyncLastResult->setText(text("labels", "LBL_SYNCNEVER", "Not synced yet."));
        return;
    }
    const QString when =
            QLocale().toString(sync.LastResultTime.toLocalTime(), QLocale::ShortFormat);
    const QString head = sync.LastResultOk
            ? text("labels", "LBL_SYNCLASTOK", "Last sync %1:").arg(when)
            : text("labels", "LBL_SYNCLASTFAILED", "Last sync failed %1:").arg(when);
    // The result is appended after arg() has run, so a %1 inside it stays as it is.
    lblSyncLastResult->setText(head + u' ' + sync.LastResult);
}

// With started true the button is blocked until showLastResult. With false no sync began: the line
// says what to fill in, and the button keeps its state so that the user can try again.
void TSettingsSyncPage::showSyncing(bool started)
{
    if (started) {
        btnSyncNow->setEnabled(false);
        lblSyncLastResult->setText(text("labels", "LBL_SYNCRUNNING", "Syncing…"));
    } else {
        lblSyncLastResult->setText(
                text("messages", "MSG_SYNCOFF",
                     "Sync is off: tick the box above and fill in the server and user name."));
    }
}
