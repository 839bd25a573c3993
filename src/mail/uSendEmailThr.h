#pragma once

#include "files/uSettingsRecords.h"
#include "mail/uMailMessage.h"

#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

class TRunState;

// What a sender reports after each step: the status line, the bytes written
// to the server of the whole message, and whether the message was accepted
// and the sender is done.
struct TMailStatus
{
    QString text;
    quint32 progress = 0;
    quint32 total = 0;
    bool sentOK = false;
    bool finished = false;
};
Q_DECLARE_METATYPE(TMailStatus)

// Sends one message over SMTP on a thread of its own and frees itself when
// it ends. One message at a time: a sender waits for the run state's
// MailLock and holds it until it ends. Nothing is retried.
//
// Connection security is honoured whether or not the server wants a login:
// 0 none, 1 TLS from the first byte, 2 STARTTLS required, 3 STARTTLS when
// the server offers it. With a login, 3 requires STARTTLS as well: a server
// that stops offering it must not get the password in plain text. Only 0
// sends a login unencrypted, and the settings dialog warns about that.
// Certificates are always verified against the system's trusted roots and
// the server's name.
class TSendEMailThread : public QThread
{
    Q_OBJECT
public:
    // A server that accepts the connection and then says nothing ends the
    // send with an error within this time.
    static constexpr int TimeoutSeconds = 50;
    static constexpr int ConnectTimeoutSeconds = 20;

    // Created on the user-interface thread; connect statusChanged (queued)
    // and call start().
    TSendEMailThread(TRunState &run, const TEMailSettings &settings, const TEMailHeader &header,
                     const QStringList &body, QObject *parent = nullptr);
    ~TSendEMailThread() override;

    // A send nobody watches (a reminder): started at once, from any thread.
    static TSendEMailThread *sendQuietly(TRunState &run, const TEMailSettings &settings,
                                         const QString &to, const QString &subject,
                                         const QStringList &body);

    // The port actually used: the stored one when it is a port at all, else
    // the usual one of the connection security (465 for TLS from the first
    // byte, 25 otherwise).
    static int effectivePort(const TEMailSettings &settings);

    // Ends a waiting or running send at its next step.
    void requestStop() { m_stop = true; }
    // For tests: a shorter bound for a server that does not answer.
    void setTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }
    // For tests: certificates (a PEM file) to verify servers against instead
    // of the system's roots, for the senders started after the call. Only a
    // test process calls it; the program offers no setting or variable that
    // reaches it, so nothing outside can change whom the program trusts.
    static void setTestAuthorities(const QString &pemFile);
    // The last status reported.
    TMailStatus lastStatus() const;

signals:
    // After every step; the send-note dialog shows it (WM_SENDMAILSTATUS).
    void statusChanged(const TMailStatus &status);

protected:
    void run() override;

private:
    friend struct TCurlCallbacks;
    void report();
    void setStep(const char *key, const char *englishDefault);
    bool stopRequested() const;
    void send();

    TRunState &m_runState;
    TEMailSettings m_settings;
    TEMailHeader m_header;
    QStringList m_body;
    int m_timeoutSeconds = TimeoutSeconds;
    std::atomic<bool> m_stop { false };

    // Only the sending thread writes these; lastStatus() copies under lock.
    mutable QMutex m_statusLock;
    TMailStatus m_status;
    bool m_authenticating = false;
    QByteArray m_message;
    qsizetype m_sent = 0;
};
