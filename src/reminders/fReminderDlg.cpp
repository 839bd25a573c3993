/*
 * Shows one note's reminder as a form and leaves what is stored to m_records. The constructor
 * builds the controls, reads the form with m_records.open and fills the controls from it; after
 * that the controls hold the state, and form() reads it back when OK is clicked. Only
 * SaveResult::Saved closes the dialog from btnOKClick, so the other results leave the typed values
 * in place. The hold on the reminders lasts from construction until done(), which accepting and
 * rejecting both reach.
 */
#include "reminders/fReminderDlg.h"

#include "appearance/uColourThemes.h"
#include "files/uSettings.h"
#include "i18n/uLanguage.h"
#include "platform/uClock.h"
#include "platform/uFileDialogs.h"
#include "platform/uQtPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int LabelWidth = 70;

QString text(const char *section, const char *key, const char *english)
{
    return LangText(QLatin1String(section), QLatin1String(key), QLatin1String(english));
}

// Used by dialogs that are given no prompt of their own. The object is static, so the pointer kept
// in m_prompt outlives every dialog.
IPrompt &defaultPrompt()
{
    static TQtPrompt prompt;
    return prompt;
}
} // namespace

// The clock and a prompt passed in are kept by reference and pointer, not owned, so they must
// outlive the dialog. The hold is taken in the initialiser list, before the body reads the stored
// reminder.
TfrmReminderDialog::TfrmReminderDialog(const TDialogContext &context, TClock &clock,
                                       const QString &uniqueId, const QString &subject,
                                       QWidget *owner, IPrompt *prompt)
    : QDialog(owner)
    , m_context(context)
    , m_clock(clock)
    , m_prompt(prompt ? prompt : &defaultPrompt())
    , m_hold(context.run.holdReminders())
    , m_records(context.connection, context.run)
{
    setObjectName(QStringLiteral("frmReminderDialog"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The default chooser, which setFileChooser can replace. ExistingFile limits the choice to one
    // file that is already there.
    m_chooseFile = [](QWidget *parent, const QString &startFolder) {
        auto *dialog = new QFileDialog(parent, QString(), startFolder);
        dialog->setObjectName(QStringLiteral("dlgProgramFile"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        return FileDialogs::runAndDelete(dialog);
    };

    // Top part: when, and what happens.
    auto *top = new QWidget(this);
    auto *grid = new QGridLayout(top);
    grid->setContentsMargins(0, 0, 0, 0);
    m_lblDate = new QLabel(top);
    m_lblTime = new QLabel(top);
    m_edtDate = new QDateEdit(top);
    m_edtDate->setObjectName(QStringLiteral("edtDate"));
    m_edtDate->setCalendarPopup(true);
    m_edtTime = new QTimeEdit(top);
    m_edtTime->setObjectName(QStringLiteral("edtTime"));
    m_chkRemind = new QCheckBox(top);
    m_chkRemind->setObjectName(QStringLiteral("chkRemind"));
    m_chkExecProgram = new QCheckBox(top);
    m_chkExecProgram->setObjectName(QStringLiteral("chkExecProgram"));
    m_chkSendEmail = new QCheckBox(top);
    m_chkSendEmail->setObjectName(QStringLiteral("chkSendEmail"));
    m_lblDate->setMinimumWidth(LabelWidth);
    grid->addWidget(m_lblDate, 0, 0);
    grid->addWidget(m_edtDate, 0, 1);
    grid->addWidget(m_chkRemind, 0, 2);
    grid->addWidget(m_lblTime, 1, 0);
    grid->addWidget(m_edtTime, 1, 1);
    grid->addWidget(m_chkExecProgram, 1, 2);
    grid->addWidget(m_chkSendEmail, 2, 2);
    grid->setColumnStretch(1, 1);

    // Program part.
    m_programPart = new QWidget(this);
    m_programPart->setObjectName(QStringLiteral("programPart"));
    auto *program = new QHBoxLayout(m_programPart);
    program->setContentsMargins(0, 0, 0, 0);
    m_lblExecute = new QLabel(m_programPart);
    m_lblExecute->setMinimumWidth(LabelWidth);
    m_edtExecProgram = new QLineEdit(m_programPart);
    m_edtExecProgram->setObjectName(QStringLiteral("edtExecProgram"));
    m_edtExecProgram->setMaxLength(255);
    m_btnSelect = new QPushButton(m_programPart);
    m_btnSelect->setObjectName(QStringLiteral("btnSelect"));
    program->addWidget(m_lblExecute);
    program->addWidget(m_edtExecProgram, 1);
    program->addWidget(m_btnSelect);

    // E-mail part.
    m_emailPart = new QWidget(this);
    m_emailPart->setObjectName(QStringLiteral("emailPart"));
    auto *email = new QGridLayout(m_emailPart);
    email->setContentsMargins(0, 0, 0, 0);
    m_lblEMailTo = new QLabel(m_emailPart);
    m_lblEMailTo->setMinimumWidth(LabelWidth);
    m_lblSubject = new QLabel(m_emailPart);
    m_cbEMailTo = new QComboBox(m_emailPart);
    m_cbEMailTo->setObjectName(QStringLiteral("cbEMailTo"));
    m_cbEMailTo->setEditable(true);
    // Without this, pressing Enter would add the typed text to the list, which is meant to show
    // only what the address book supplied.
    m_cbEMailTo->setInsertPolicy(QComboBox::NoInsert);
    // The combo box has a line edit only once it is editable, so this must follow
    // setEditable(true).
    m_cbEMailTo->lineEdit()->setMaxLength(256);
    m_edtSubject = new QLineEdit(m_emailPart);
    m_edtSubject->setObjectName(QStringLiteral("edtSubject"));
    m_edtSubject->setMaxLength(256);
    email->addWidget(m_lblEMailTo, 0, 0);
    email->addWidget(m_cbEMailTo, 0, 1);
    email->addWidget(m_lblSubject, 1, 0);
    email->addWidget(m_edtSubject, 1, 1);
    email->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    m_btnOK = new QPushButton(this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnOK->setDefault(true);
    m_btnCancel = new QPushButton(this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);

    // The window takes the height of what shows: a part that appears makes
    // it taller by its own height, one that goes makes it shorter again.
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(top);
    layout->addWidget(m_programPart);
    layout->addWidget(m_emailPart);
    layout->addLayout(buttons);
    setMinimumWidth(400);

    connect(m_btnOK, &QPushButton::clicked, this, &TfrmReminderDialog::btnOKClick);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnSelect, &QPushButton::clicked, this, &TfrmReminderDialog::btnSelectClick);
    // These connections exist before setForm ticks the boxes, so updateParts already runs while
    // the form is being loaded; m_partsReady tells it so.
    connect(m_chkExecProgram, &QCheckBox::toggled, this, [this] { updateParts(m_chkExecProgram); });
    connect(m_chkSendEmail, &QCheckBox::toggled, this, [this] { updateParts(m_chkSendEmail); });
    // The reminder shown is a row of the database that a restore replaced:
    // OK must not write it into the restored one.
    connect(&m_context.events, &TAppEvents::databaseReplaced, this, &QDialog::reject);

    // Opening: the address book, the stored reminder, the note's subject.
    m_lastAddress = m_context.settings.text(TSetting::ReminderLastAddress);
    // The list is filled before setForm: adding items to an empty combo box selects the first one,
    // which would overwrite an address already set.
    m_cbEMailTo->addItems(m_records.addressBook());
    TReminderForm form = m_records.open(uniqueId, m_clock.now(), m_lastAddress);
    form.subject = subject;
    setForm(form);
    ApplyTexts();
    // From here on, ticking a box moves the focus into its part. While the form was loading, that
    // would have taken the focus without any action of the user.
    m_partsReady = true;
}

TfrmReminderDialog::~TfrmReminderDialog() = default;

// Takes the first of the two folders that exists: without /usr/local/bin the answer is /usr/bin,
// and without either it is the home folder, so the chooser gets a usable start.
QString TfrmReminderDialog::programFolder()
{
    for (const char *folder : { "/usr/local/bin", "/usr/bin" }) {
        if (QFileInfo(QLatin1String(folder)).isDir())
            return QLatin1String(folder);
    }
    return QDir::homePath();
}

// Qt writes the AM/PM marker of a format with the letter A in either case, so finding that letter
// means a 12-hour clock. For 14:05, "h:mm AP" shows 2:05 PM and "HH:mm" shows 14:05.
QString TfrmReminderDialog::timeFormatFor(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    const bool twelveHour = format.contains(u'a', Qt::CaseInsensitive);
    return twelveHour ? QStringLiteral("h:mm AP") : QStringLiteral("HH:mm");
}

QString TfrmReminderDialog::dateFormatFor(const QLocale &locale)
{
    // The locale's order of day, month and year, with the whole year: a
    // two-digit year would take a date of another century.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // "yyyy" itself contains "yy" twice, so replacing without this test would turn it into eight
    // letters. "dd.MM.yy" becomes "dd.MM.yyyy"; a format with the whole year stays as it is.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// QDialog's accept() and reject() both come through here. The hold is released first, so slots
// connected to finished, accepted or rejected already find it gone.
void TfrmReminderDialog::done(int result)
{
    m_hold.release();
    QDialog::done(result);
}

void TfrmReminderDialog::ApplyTexts()
{
    setWindowTitle(text("captions", "CPT_REMINDEROPTIONS", "Reminder options"));
    m_lblDate->setText(text("labels", "LBL_DATE", "Date:"));
    m_lblTime->setText(text("labels", "LBL_TIME", "Time:"));
    m_lblEMailTo->setText(text("labels", "LBL_EMAILTO", "E-mail to:"));
    m_lblSubject->setText(text("labels", "LBL_SUBJECT", "Subject:"));
    m_lblExecute->setText(text("labels", "LBL_EXECUTE", "Execute:"));
    m_btnOK->setText(text("buttons", "BTN_OK", "OK"));
    m_btnCancel->setText(text("buttons", "BTN_CANCEL", "&Cancel"));
    m_btnSelect->setText(text("buttons", "BTN_SELECT", "Select..."));
    m_chkRemind->setText(text("labels", "LBL_POPUPONSCREEN", "Popup on screen"));
    m_chkSendEmail->setText(text("labels", "LBL_SENDTOEMAIL", "Send to e-mail"));
    m_chkExecProgram->setText(text("labels", "LBL_EXECUTEPROGRAM", "Execute program/command"));
}

// The default locale is read again at each show, so the formats follow a change made since the
// form was filled. The theme is applied before placing, because it can affect the size that
// placeOverOwner measures. Moving the window before QDialog::showEvent keeps QDialog from choosing
// a position itself.
void TfrmReminderDialog::showEvent(QShowEvent *event)
{
    const QLocale locale;
    m_edtTime->setDisplayFormat(timeFormatFor(locale));
    m_edtDate->setDisplayFormat(dateFormatFor(locale));
    ApplyColourTheme(m_context.colourThemes, this, QString());
    placeOverOwner();
    QDialog::showEvent(event);
}

void TfrmReminderDialog::placeOverOwner()
{
    // Centred on the note that asked, and whole on its screen.
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    // Without an owner nothing is moved, and the position is left to QDialog.
    if (!owner)
        return;
    // Before the first show the window does not yet have the size its layout asks for; centring
    // needs that size.
    adjustSize();
    const QRect around = owner->frameGeometry();
    QRect box(QPoint(), frameGeometry().size());
    box.moveCenter(around.center());
    if (QScreen *screen = owner->screen()) {
        const QRect area = screen->availableGeometry();
        // The upper limit is raised to at least the lower one, because std::clamp requires them in
        // order; a dialog wider than the screen then starts at the left edge. On an area from 0 to
        // 1919, a box 400 wide may start between 0 and 1519, so a left edge of 1650 becomes 1519.
        // The vertical direction works the same way.
        box.moveLeft(std::clamp(box.left(), area.left(),
                                std::max(area.left(), area.right() - box.width())));
        box.moveTop(std::clamp(box.top(), area.top(),
                               std::max(area.top(), area.bottom() - box.height())));
    }
    move(box.topLeft());
}

// Overwrites every input control with the form's values; the address need not be in the combo
// box's list, since the box is editable.
void TfrmReminderDialog::setForm(const TReminderForm &form)
{
    const QLocale locale;
    m_edtTime->setDisplayFormat(timeFormatFor(locale));
    m_edtDate->setDisplayFormat(dateFormatFor(locale));
    m_edtDate->setDate(form.date);
    m_edtTime->setTime(form.time);
    m_chkRemind->setChecked(form.remind);
    m_chkExecProgram->setChecked(form.execProgram);
    m_chkSendEmail->setChecked(form.sendEMail);
    m_cbEMailTo->setCurrentText(form.emailTo);
    m_edtSubject->setText(form.subject);
    m_edtExecProgram->setText(form.program);
    // The parts are set here as well as in updateParts, because toggled is emitted only when a box
    // changes. The boxes start unticked, so for a form without a program or e-mail no signal would
    // come and the parts would stay visible.
    m_programPart->setVisible(form.execProgram);
    m_programPart->setEnabled(form.execProgram);
    m_emailPart->setVisible(form.sendEMail);
    m_emailPart->setEnabled(form.sendEMail);
}

// A snapshot of the controls, with no checks made; the subject and program are read even when
// their part is hidden.
TReminderForm TfrmReminderDialog::form() const
{
    TReminderForm form;
    form.date = m_edtDate->date();
    // Seconds are dropped, as TReminderRecords::open does for a new reminder: 14:05:37 is returned
    // as 14:05:00.
    form.time = QTime(m_edtTime->time().hour(), m_edtTime->time().minute());
    form.remind = m_chkRemind->isChecked();
    form.execProgram = m_chkExecProgram->isChecked();
    form.sendEMail = m_chkSendEmail->isChecked();
    form.emailTo = m_cbEMailTo->currentText();
    form.subject = m_edtSubject->text();
    form.program = m_edtExecProgram->text();
    return form;
}

// Runs from the toggled signal, when the box already has its new state. Hiding a part does not
// clear its fields, so ticking the box again brings back what was typed.
void TfrmReminderDialog::updateParts(QCheckBox *changed)
{
    QWidget *part = changed == m_chkExecProgram ? m_programPart : m_emailPart;
    const bool on = changed->isChecked();
    part->setEnabled(on);
    part->setVisible(on);
    if (on && m_partsReady) {
        if (part == m_programPart)
            m_edtExecProgram->setFocus();
        else
            m_cbEMailTo->setFocus();
    }
}

void TfrmReminderDialog::btnSelectClick()
{
    // The dialog goes with its note, which may close while the file dialog
    // is open; nothing of it is used after the file dialog unless it is
    // still there.
    const QPointer<TfrmReminderDialog> self(this);
    // The call runs on a copy, since m_chooseFile is destroyed with the dialog and could otherwise
    // vanish while its own code is still running.
    const FileChooser choose = m_chooseFile;
    const QString chosen = choose ? choose(this, programFolder()) : QString();
    // QPointer turns null when the dialog is deleted. An empty result means cancelled, and the
    // program typed before is kept.
    if (self && !chosen.isEmpty())
        m_edtExecProgram->setText(QDir::toNativeSeparators(chosen));
}

// Works on a copy of the form, which save() may alter: it trims the program and clears execProgram
// when the program is blank.
void TfrmReminderDialog::btnOKClick()
{
    TReminderForm f = form();
    switch (m_records.save(f)) {
    case TReminderRecords::SaveResult::BadAddress:
        m_prompt->notice(this, text("captions", "CPT_INFO", "Information"),
                         text("messages", "MSG_ENTERCORRECTADDRESS",
                              "Please enter correct recipient address!"));
        // The address is checked only when e-mail is ticked, so the e-mail part is visible here
        // and can take the focus.
        m_cbEMailTo->setFocus();
        return;
    case TReminderRecords::SaveResult::StoreFailed:
        // Nothing was saved; the user keeps what was typed and may try again.
        m_prompt->error(
                this, text("captions", "CPT_ERROR", "Error"),
                text("messages", "MSG_REMINDERNOTSAVED", "The reminder could not be saved."));
        return;
    case TReminderRecords::SaveResult::FiredMeanwhile:
        // The user keeps the form; OK now sets it as a new reminder.
        m_prompt->notice(this, text("captions", "CPT_INFO", "Information"),
                         text("messages", "MSG_REMINDERFIREDMEANWHILE",
                              "This reminder went off while this window was open. Click OK to "
                              "set it again, or Cancel to leave it."));
        return;
    case TReminderRecords::SaveResult::Saved:
        break;
    }
    // Brings the box in line with what was saved. With the box ticked and only blanks as program,
    // save() stored it as off, and form() called after closing should say the same.
    m_chkExecProgram->setChecked(f.execProgram);
    // The address is remembered even when e-mail is unticked, as long as it is valid; an empty or
    // malformed one leaves the remembered address unchanged.
    if (const std::optional<QString> address = TReminderRecords::lastAddressAfterSave(f)) {
        m_lastAddress = *address;
        m_context.settings.write(
                TSettingsChanges().setText(TSetting::ReminderLastAddress, *address));
    }
    accept();
}
