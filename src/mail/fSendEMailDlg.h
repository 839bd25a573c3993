#pragma once

#include "mail/uSendEmailThr.h"
#include "store/uDialogContext.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class IPrompt;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "Send note to e-mail": asks for the recipient and the subject, sends the
// note's lines once and shows the sender's progress until it has ended.
// Recipients sent to successfully are remembered in the address book.
class TfrmSendEMail : public QDialog
{
    Q_OBJECT
public:
    TfrmSendEMail(const TDialogContext &context, IPrompt &prompt, const QString &subject,
                  const QStringList &body, QWidget *owner = nullptr);
    ~TfrmSendEMail() override;

    QComboBox *cbEMailTo() const { return m_cbEMailTo; }
    QLineEdit *edtSubject() const { return m_edtSubject; }
    QPushButton *btnSend() const { return m_btnSend; }
    QPushButton *btnClose() const { return m_btnClose; }
    QLabel *lblProgressText() const { return m_lblProgressText; }
    QProgressBar *progressBar() const { return m_progress; }
    QWidget *statusPart() const { return m_statusPart; }
    bool sending() const { return m_sending; }
    QString lastAddress() const { return m_lastAddress; }

    void btnSendClick();
    // WM_SENDMAILSTATUS: the sender's status after one of its steps.
    void sendMailStatus(const TMailStatus &status);

    // For tests: the bound on a server that does not answer.
    void setSendTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }

signals:
    // A sender was started; tests follow it.
    void senderStarted(TSendEMailThread *sender);

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ApplyTexts();
    void setStatusPartShown(bool shown);
    void rememberAddress(const QString &address);

    TDialogContext m_context;
    IPrompt &m_prompt;
    QStringList m_body;
    bool m_addressBookOk = false;
    bool m_sending = false;
    bool m_sentOK = false;
    bool m_shownOnce = false;
    int m_timeoutSeconds = TSendEMailThread::TimeoutSeconds;
    QString m_lastAddress; // lblLastAddress
    QString m_sentTo;

    QComboBox *m_cbEMailTo = nullptr;
    QLineEdit *m_edtSubject = nullptr;
    QPushButton *m_btnSend = nullptr;
    QPushButton *m_btnClose = nullptr;
    QLabel *m_lblEMailTo = nullptr;
    QLabel *m_lblSubject = nullptr;
    QLabel *m_lblProgressText = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_statusPart = nullptr;
};
