/*
 * Builds one mail and hands it to libcurl on a worker thread, while the status follows the steps.
 * run() counts itself as running, waits its turn on the run state's MailLock, calls send() and
 * then gives both back before it reports the end. During the transfer the callbacks in
 * TCurlCallbacks feed out the message bytes, count progress and turn outgoing commands into status
 * texts. The status is shared with other threads behind m_statusLock, which must be free whenever
 * report() is called, because report() takes it again.
 */
#include "mail/uSendEmailThr.h"

#include "core/uRunState.h"
#include "files/uMailPassword.h"
#include "i18n/uLanguage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMutexLocker>
#include <QUrl>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace {

// A sender queued behind another one wakes this often to look for a stop, so a cancel does not
// have to wait for the other send to end.
constexpr int MailLockPollMs = 200;

// CanClose is false while any sender runs, not just until the first one
// ends: two sends may overlap (a reminder's while the dialog's waits).
QMutex g_runningLock;
int g_running = 0;

void enterRunning(TRunState &run)
{
    QMutexLocker lock(&g_runningLock);
    ++g_running;
    run.CanClose = false;
}

void leaveRunning(TRunState &run)
{
    QMutexLocker lock(&g_runningLock);
    --g_running;
    // With two overlapping sends the count goes 2, 1, 0: the first to leave still writes false
    // here, the second writes true.
    run.CanClose = g_running == 0;
}

QMutex g_testAuthoritiesLock;
QByteArray g_testAuthorities;

QByteArray testAuthorities()
{
    QMutexLocker lock(&g_testAuthoritiesLock);
    return g_testAuthorities;
}

// Senders can be constructed on several threads at once; call_once lets one of them do the global
// set-up while the others wait for it.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool startsWith(const char *data, size_t size, const char *prefix)
{
    const size_t n = std::strlen(prefix);
    return size >= n && qstrnicmp(data, prefix, n) == 0;
}

} // namespace

// The thread's callbacks from libcurl, friends of the thread.
struct TCurlCallbacks
{
    // Returning 0 tells libcurl that the message is complete. With 20000 bytes to send and room
    // for 16384, the calls return 16384, then 3616, then 0; m_sent keeps the position between
    // them.
    static size_t read(char *buffer, size_t size, size_t count, void *user)
    {
        auto *t = static_cast<TSendEMailThread *>(user);
        const qsizetype room = qsizetype(size * count);
        const qsizetype n = qMin(room, t->m_message.size() - t->m_sent);
        std::memcpy(buffer, t->m_message.constData() + t->m_sent, size_t(n));
        t->m_sent += n;
        return size_t(n);
    }

    static int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
    {
        auto *t = static_cast<TSendEMailThread *>(user);
        if (t->stopRequested())
            return 1; // ends the transfer
        const quint32 now = quint32(quint64(uploaded) & 0xffffffffu);
        bool changed = false;
        {
            QMutexLocker lock(&t->m_statusLock);
            changed = now != t->m_status.progress;
            t->m_status.progress = now;
        }
        // libcurl also calls back when nothing has moved, so a signal goes out just when the count
        // differs, and after the lock above is released.
        if (changed)
            t->report();
        return 0;
    }

    // libcurl tells which command it sends; the status follows the steps.
    // Only the first bytes are looked at: the login itself is never read.
    static int debug(CURL *, curl_infotype type, char *data, size_t size, void *user)
    {
        auto *t = static_cast<TSendEMailThread *>(user);
        if (type != CURLINFO_HEADER_OUT)
            return 0;
        if (startsWith(data, size, "AUTH ") && t->m_settings.SMTPAuth && !t->m_authenticating) {
            t->m_authenticating = true;
            t->setStep("LBL_AUTHENTICATING", "Authenticating...");
        } else if (startsWith(data, size, "MAIL FROM")) {
            t->setStep("LBL_SENDINGMESSAGE", "Sending message...");
        }
        return 0;
    }
};

TSendEMailThread::TSendEMailThread(TRunState &run, const TEMailSettings &settings,
                                   const TEMailHeader &header, const QStringList &body,
                                   QObject *parent)
    : QThread(parent), m_runState(run), m_settings(settings), m_header(header), m_body(body)
{
    initCurlOnce();
    // deleteLater needs the event loop of the thread this object lives in, which is the creating
    // thread and not the one run() works on.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TSendEMailThread::~TSendEMailThread()
{
    // Destroying a QThread that is still running aborts the program, so this blocks until run()
    // has returned.
    wait();
}

// The sender gets no parent because moveToThread() refuses an object that has one. Once the send
// has ended the object is deleted, so a caller must not use the returned pointer after that.
TSendEMailThread *TSendEMailThread::sendQuietly(TRunState &run, const TEMailSettings &settings,
                                                const QString &to, const QString &subject,
                                                const QStringList &body)
{
    auto *thread =
            new TSendEMailThread(run, settings, TEMailHeader { to, QString(), subject }, body);
    // The caller's thread may have no event loop to delete the sender in.
    if (QCoreApplication::instance() && thread->thread() != QCoreApplication::instance()->thread())
        thread->moveToThread(QCoreApplication::instance()->thread());
    thread->start();
    return thread;
}

void TSendEMailThread::setTestAuthorities(const QString &pemFile)
{
    QMutexLocker lock(&g_testAuthoritiesLock);
    g_testAuthorities = QFile::encodeName(pemFile);
}

// A stored 587 is used as it is. A 0 with TLS from the first byte gives 465; 70000 with STARTTLS
// is out of range and gives 25.
int TSendEMailThread::effectivePort(const TEMailSettings &settings)
{
    if (settings.SMTPPort > 0 && settings.SMTPPort <= 65535)
        return settings.SMTPPort;
    return settings.SMTPSecurity == quint8(TSMTPSecurity::ImplicitTLS) ? 465 : 25;
}

TMailStatus TSendEMailThread::lastStatus() const
{
    QMutexLocker lock(&m_statusLock);
    return m_status;
}

void TSendEMailThread::report()
{
    emit statusChanged(lastStatus());
}

void TSendEMailThread::setStep(const char *key, const char *englishDefault)
{
    const QString text =
            LangText(QStringLiteral("labels"), QLatin1String(key), QLatin1String(englishDefault));
    {
        QMutexLocker lock(&m_statusLock);
        m_status.text = text;
    }
    report();
}

bool TSendEMailThread::stopRequested() const
{
    return m_stop || m_runState.Closing;
}

void TSendEMailThread::run()
{
    enterRunning(m_runState);
    bool locked = false;
    // The work sits in a lambda so that its early returns still reach the clean-up below; locked
    // tells that clean-up whether MailLock is held.
    [&] {
        if (m_runState.Closing)
            return;
        if (m_settings.SMTPServer.trimmed().isEmpty() || m_settings.FromAddress.trimmed().isEmpty())
            return;
        {
            QMutexLocker lock(&m_statusLock);
            m_status.finished = false;
            m_status.progress = 0;
        }
        setStep("LBL_WAITINGFORCONNECTION", "Waiting for connection...");
        while (!(locked = m_runState.MailLock.tryLock(MailLockPollMs))) {
            if (stopRequested())
                return;
        }
        // The loop looks for a stop just after a failed attempt, so a lock won at the first try
        // needs this check.
        if (stopRequested())
            return;
        send();
    }();
    if (locked)
        m_runState.MailLock.unlock();
    // The run state is not touched after this: once the program sees
    // CanClose it may end, and whoever waits for the final status may go.
    leaveRunning(m_runState);
    {
        QMutexLocker lock(&m_statusLock);
        m_status.finished = true;
    }
    report();
}

void TSendEMailThread::send()
{
    const TEMailSettings &s = m_settings;
    const auto security = TSMTPSecurity(s.SMTPSecurity);
    m_message = MailMessage::build(s.FromName, s.FromAddress, m_header, m_body,
                                   QDateTime::currentDateTime());
    m_sent = 0;
    {
        QMutexLocker lock(&m_statusLock);
        m_status.total = quint32(m_message.size());
        m_status.sentOK = false;
    }
    setStep("LBL_CONNECTINGTOSERVER", "Connecting to server...");

    QUrl url;
    // The smtps scheme is what starts TLS with the first byte; smtp begins in plain text and may
    // be upgraded through CURLOPT_USE_SSL below.
    url.setScheme(security == TSMTPSecurity::ImplicitTLS ? QStringLiteral("smtps")
                                                         : QStringLiteral("smtp"));
    url.setHost(s.SMTPServer.trimmed());
    url.setPort(effectivePort(s));
    const QByteArray urlText = url.toEncoded();
    const QByteArray from = '<' + MailMessage::bareAddress(s.FromAddress).toUtf8() + '>';
    curl_slist *recipients = nullptr;
    const QStringList to = MailMessage::addressList(m_header.Recipients)
            + MailMessage::addressList(m_header.CCList);
    for (const QString &a : to)
        recipients = curl_slist_append(recipients, ('<' + a.toUtf8() + '>').constData());

    // This value remains when no transfer is started, be it for an empty recipient list, an
    // unusable host or a stop, and leads to the general error text.
    CURLcode result = CURLE_FAILED_INIT;
    CURL *curl = curl_easy_init();
    QByteArray user, password;
    if (curl && url.isValid() && !url.host().isEmpty() && recipients) {
        curl_easy_setopt(curl, CURLOPT_URL, urlText.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // libcurl reads these options as long, hence the casts. By default connecting may take
        // min(20, 50) = 20 seconds; with a test's 3 seconds, both limits are 3.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                         long(qMin(ConnectTimeoutSeconds, m_timeoutSeconds)));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(m_timeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
        // libcurl copies the strings it is given but not this list, so the list is freed only
        // after the handle is cleaned up.
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &TCurlCallbacks::read);
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(m_message.size()));
        // Progress calls are off by default; without this line a stop could not end a transfer
        // under way.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TCurlCallbacks::progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        // The debug callback runs only in verbose mode, and installing it keeps the trace off
        // stderr.
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &TCurlCallbacks::debug);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);

        switch (security) {
        case TSMTPSecurity::StartTLS:
            curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            break;
        case TSMTPSecurity::StartTLSIfOffered:
            // Plain text is acceptable for the message, not for the login.
            curl_easy_setopt(curl, CURLOPT_USE_SSL,
                             long(s.SMTPAuth ? CURLUSESSL_ALL : CURLUSESSL_TRY));
            break;
        case TSMTPSecurity::ImplicitTLS:
        case TSMTPSecurity::None:
        default:
            break;
        }
        // Peer and host name are verified (libcurl's defaults, never turned
        // off) against the system's roots; only a test brings its own.
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        const QByteArray testCA = testAuthorities();
        if (!testCA.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, testCA.constData());

        if (s.SMTPAuth) {
            user = s.SMTPUserName.toUtf8();
            password = TMailPassword().read(s.SMTPPassword).toUtf8();
            // An empty password is still sent as something: the server
            // answers the login either way.
            if (password.isEmpty())
                password = "x";
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
            curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
        }
        if (!stopRequested())
            result = curl_easy_perform(curl);
        password.fill('\0');
    }
    if (curl)
        curl_easy_cleanup(curl);
    curl_slist_free_all(recipients);

    {
        // The last progress call can come before the final bytes are counted, so success lifts
        // progress to the total. Both fields are set before the closing setStep() reports them.
        QMutexLocker lock(&m_statusLock);
        m_status.sentOK = result == CURLE_OK;
        if (result == CURLE_OK)
            m_status.progress = m_status.total;
    }
    // A stop during the transfer comes back as an abort code and lands in the last branch, with
    // the same text as a network failure.
    if (result == CURLE_OK)
        setStep("LBL_MESSAGESENTSUCESS", "Message sent successfully");
    else if (result == CURLE_LOGIN_DENIED && s.SMTPAuth)
        setStep("LBL_AUTHFAILED", "Authentication failed");
    else if (result == CURLE_USE_SSL_FAILED && s.SMTPAuth)
        setStep("LBL_TLSREQUIREDFORLOGIN",
                "The server offers no encrypted connection (TLS), so the password was not sent");
    else
        setStep("LBL_MESSAGEERROR", "An error occured while sending message!");
}
