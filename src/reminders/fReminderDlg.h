#pragma once

#include "core/uRunState.h"
#include "reminders/uReminderRules.h"
#include "store/uDialogContext.h"

#include <QDialog>

#include <functional>

class IPrompt;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QWidget;
class TClock;

// "Reminder options": the modal dialog that creates, changes and removes the
// reminder of one note. While it exists the reminders are on hold. The rules
// about the rows live in TReminderRecords; this class is the window.
class TfrmReminderDialog : public QDialog
{
    Q_OBJECT
public:
    // Picks a program or document; empty when cancelled.
    using FileChooser = std::function<QString(QWidget *parent, const QString &startFolder)>;

    // subject: the note's first line ("no subject" when it has none); it is
    // shown whatever subject the stored reminder had.
    TfrmReminderDialog(const TDialogContext &context, TClock &clock, const QString &uniqueId,
                       const QString &subject, QWidget *owner = nullptr, IPrompt *prompt = nullptr);
    ~TfrmReminderDialog() override;

    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // After the dialog closed: whether the note has a reminder now.
    bool hasTask() const { return m_records.hasTask(); }
    // The form as the controls hold it.
    TReminderForm form() const;

    // The folder the file chooser starts in: where programs are installed.
    static QString programFolder();
    // The time box's format: 24-hour exactly when the locale writes times so.
    static QString timeFormatFor(const QLocale &locale);
    static QString dateFormatFor(const QLocale &locale);

    void btnOKClick();
    void btnSelectClick();

    // Closing in any way lets the reminders run again.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ApplyTexts();
    void placeOverOwner();
    void setForm(const TReminderForm &form);
    void updateParts(QCheckBox *changed);

    TDialogContext m_context;
    TClock &m_clock;
    IPrompt *m_prompt;
    TRemindersHold m_hold;
    TReminderRecords m_records;
    FileChooser m_chooseFile;
    QString m_lastAddress;
    bool m_partsReady = false;

    QLabel *m_lblDate = nullptr, *m_lblTime = nullptr, *m_lblExecute = nullptr,
           *m_lblEMailTo = nullptr, *m_lblSubject = nullptr;
    QDateEdit *m_edtDate = nullptr;
    QTimeEdit *m_edtTime = nullptr;
    QCheckBox *m_chkRemind = nullptr, *m_chkExecProgram = nullptr, *m_chkSendEmail = nullptr;
    QWidget *m_programPart = nullptr, *m_emailPart = nullptr;
    QLineEdit *m_edtExecProgram = nullptr, *m_edtSubject = nullptr;
    QPushButton *m_btnSelect = nullptr, *m_btnOK = nullptr, *m_btnCancel = nullptr;
    QComboBox *m_cbEMailTo = nullptr;
};
