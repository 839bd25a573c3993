// The SMTP sender against a real server on 127.0.0.1.

#include "SmtpTestServer.h"
#include "TestMain.h"
#include "core/uRunState.h"
#include "files/uSettings.h"
#include "mail/uSendEmailThr.h"

#include <QPointer>

namespace {

// The same address is listed in the "local" certificate, so the host name check can succeed. The
// texts below are compared letter by letter with the sender's reports and have to change together
// with them.
const QString LocalHost = QStringLiteral("127.0.0.1");
const QString Sent = QStringLiteral("Message sent successfully");
const QString Failed = QStringLiteral("An error occured while sending message!");
const QString AuthFailed = QStringLiteral("Authentication failed");
const QString TlsRequired = QStringLiteral(
        "The server offers no encrypted connection (TLS), so the password was not sent");

// The values of security, as the rows further down use them: 0 plain, 1 implicit TLS, 2 STARTTLS
// required, 3 STARTTLS if offered. Login stays at the default of TEMailSettings unless a test sets
// it.
TEMailSettings settingsFor(int port, int security = 0)
{
    TEMailSettings s;
    s.SMTPServer = LocalHost;
    s.SMTPPort = port;
    s.FromName = QStringLiteral("Nina Notes");
    s.FromAddress = QStringLiteral("nina@example.org");
    s.SMTPSecurity = quint8(security);
    return s;
}

struct SendRun
{
    QList<TMailStatus> statuses;
    qint64 elapsedMs = 0;
    // A run without reports gives a default status, so a test fails in its comparison instead of
    // reading from an empty list.
    TMailStatus last() const { return statuses.isEmpty() ? TMailStatus() : statuses.last(); }
    // Drops repeats that follow each other, as a sender may report the same text several times
    // with new progress. "Sending", "Sending", "Sent" becomes two items, but a text that comes
    // back later is kept again.
    QStringList texts() const
    {
        QStringList t;
        for (const TMailStatus &s : statuses) {
            if (t.isEmpty() || t.last() != s.text)
                t << s.text;
        }
        return t;
    }
};

// Starts a sender and collects its reports until it has gone.
TSendEMailThread *startSender(TRunState &run, const TEMailSettings &s, const TEMailHeader &header,
                              const QStringList &body, SendRun &into, int timeoutSeconds = 15)
{
    // Nothing here deletes the sender: it goes by itself after its work, so callers should keep it
    // in a QPointer only.
    auto *sender = new TSendEMailThread(run, s, header, body);
    sender->setTimeoutSeconds(timeoutSeconds);
    // Connected before start() so that the first report is not lost. The queued call runs in the
    // application object's thread, so the list is not touched from the sender's thread. Reports
    // arrive only while events are processed, and the SendRun has to outlive them.
    QObject::connect(
            sender, &TSendEMailThread::statusChanged, QCoreApplication::instance(),
            [&into](const TMailStatus &status) { into.statuses << status; }, Qt::QueuedConnection);
    sender->start();
    return sender;
}

// qWait processes events, which lets queued reports and the sender's deletion through; a plain
// sleep would wait in vain. The result is false when the time ran out with the sender still there.
bool waitGone(QPointer<TSendEMailThread> sender, int ms)
{
    QElapsedTimer t;
    t.start();
    while (sender && t.elapsed() < ms)
        QTest::qWait(20);
    return !sender;
}

SendRun sendAndWait(TRunState &run, const TEMailSettings &s, const TEMailHeader &header,
                    const QStringList &body, int timeoutSeconds = 15)
{
    SendRun result;
    QElapsedTimer t;
    t.start();
    QPointer<TSendEMailThread> sender = startSender(run, s, header, body, result, timeoutSeconds);
    // The extra 30 seconds let the sender reach its own limit first, so a test sees the sender's
    // error and not merely an end to waiting. With the default this is (15 + 30) * 1000 = 45000
    // ms.
    waitGone(sender, (timeoutSeconds + 30) * 1000);
    result.elapsedMs = t.elapsed();
    return result;
}

const TEMailHeader DefaultHeader { QStringLiteral("rick@example.net"), QString(),
                                   QStringLiteral("Shopping") };

} // namespace

// The certificates are made once for all tests, as creating keys is slow. Tests that send start
// their own server and have their own TRunState, so locks and received messages do not carry over.
class TestMailSmtp : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before the other tests and skips them when it fails. The authorities have
    // to be in place before the first TLS connection.
    void initTestCase()
    {
        QVERIFY(m_certs.make());
        TSendEMailThread::setTestAuthorities(m_certs.bundleFile());
    }

    // Each row pairs what the server offers with what the settings ask for. The last three columns
    // are the outcome: the final text, whether the message came over TLS, and the logins the
    // server noted.
    void security_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("requireTls");
        QTest::addColumn<QString>("cert");
        QTest::addColumn<bool>("serverLogin");
        QTest::addColumn<int>("security");
        QTest::addColumn<bool>("auth");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("tls"); // "yes", "no", or "" when nothing arrives
        QTest::addColumn<QString>("logins"); // as the server saw them

        const QString local = QStringLiteral("local");
        const QString right = QStringLiteral("secret");
        QTest::newRow("plain, no login")
                << "plain" << false << "" << false << 0 << false << "" << Sent << "no"
                << "";
        QTest::newRow("login over plain text")
                << "plain" << false << "" << true << 0 << true << right << Sent << "no"
                << "LOGIN plain";
        QTest::newRow("STARTTLS required, with login")
                << "starttls" << true << local << true << 2 << true << right << Sent << "yes"
                << "LOGIN tls";
        QTest::newRow("STARTTLS required, without login")
                << "starttls" << true << local << false << 2 << false << "" << Sent << "yes"
                << "";
        QTest::newRow("STARTTLS if offered, offered")
                << "starttls" << false << local << false << 3 << false << "" << Sent << "yes"
                << "";
        // Without a login there is no password to protect, so the message may go in plain text
        // when the server has no TLS.
        QTest::newRow("STARTTLS if offered, none offered")
                << "plain" << false << "" << false << 3 << false << "" << Sent << "no"
                << "";
        // The same refusal as in the login rows below, but with the general error text, because no
        // password was held back.
        QTest::newRow("STARTTLS required, none offered")
                << "plain" << false << "" << false << 2 << false << "" << Failed << ""
                << "";
        // With a login, "if offered" becomes "required": the password never
        // goes out in plain text because a server stopped offering TLS.
        QTest::newRow("STARTTLS if offered, with login, offered")
                << "starttls" << false << local << true << 3 << true << right << Sent << "yes"
                << "LOGIN tls";
        QTest::newRow("STARTTLS if offered, with login, none offered")
                << "plain" << false << "" << true << 3 << true << right << TlsRequired << ""
                << "";
        QTest::newRow("STARTTLS required, with login, none offered")
                << "plain" << false << "" << true << 2 << true << right << TlsRequired << ""
                << "";
        QTest::newRow("implicit TLS, with login")
                << "implicit" << false << local << true << 1 << true << right << Sent << "yes"
                << "LOGIN tls";
        QTest::newRow("implicit TLS, without login")
                << "implicit" << false << local << false << 1 << false << "" << Sent << "yes"
                << "";
        // The TLS handshake meets a server that speaks plain SMTP, so the send ends before any
        // login or message.
        QTest::newRow("implicit TLS against a plain server")
                << "plain" << false << "" << false << 1 << false << "" << Failed << ""
                << "";
        QTest::newRow("certificate of another host")
                << "starttls" << true << "other" << false << 2 << false << "" << Failed << ""
                << "";
        // The login is noted although no message follows. The rows ending in TlsRequired expect an
        // empty list instead, which shows that the password never reached the server.
        QTest::newRow("login refused")
                << "plain" << false << "" << true << 0 << true << "wrong" << AuthFailed << ""
                << "LOGIN plain";
        QTest::newRow("login refused over TLS")
                << "starttls" << true << local << true << 2 << true << "wrong" << AuthFailed << ""
                << "LOGIN tls";
    }
    void security()
    {
        QFETCH(QString, mode);
        QFETCH(bool, requireTls);
        QFETCH(QString, cert);
        QFETCH(bool, serverLogin);
        QFETCH(int, security);
        QFETCH(bool, auth);
        QFETCH(QString, password);
        QFETCH(QString, result);
        QFETCH(QString, tls);
        QFETCH(QString, logins);

        SmtpTestServer::Options o;
        o.mode = mode;
        o.requireTls = requireTls;
        o.cert = cert;
        // The server asks for a login only in these rows. Its password equals the one in the rows
        // that should succeed, and "wrong" differs from it.
        if (serverLogin) {
            o.user = QStringLiteral("bob");
            o.password = QStringLiteral("secret");
        }
        SmtpTestServer server(o, &m_certs);
        // Puts the Python process's error output into the failure text, as a start can fail for
        // reasons outside this test.
        QVERIFY2(server.port() > 0, qPrintable(server.serverErrors()));

        TEMailSettings s = settingsFor(server.port(), security);
        s.SMTPAuth = auth;
        // Set even where auth is false, so those rows also show that a user name alone does not
        // lead to a login.
        s.SMTPUserName = QStringLiteral("bob");
        // The settings hold the password in the form ScramblePassword makes. The rows with a
        // successful login show that the sender turns it back before using it.
        s.SMTPPassword = ScramblePassword(QStringLiteral("E"), password);
        TRunState run;
        const SendRun r = sendAndWait(run, s, DefaultHeader, { QStringLiteral("milk") });

        QCOMPARE(r.last().text, result);
        QVERIFY(r.last().finished);
        QCOMPARE(r.last().sentOK, result == Sent);
        // The sender is gone by now, so it must also have given back its hold on closing the
        // program.
        QVERIFY(run.CanClose);
        const QStringList texts = r.texts();
        // Both texts come first in every row, including the failing ones, because the failure
        // shows only once a connection is tried.
        QCOMPARE(texts.value(0), QStringLiteral("Waiting for connection..."));
        QCOMPARE(texts.value(1), QStringLiteral("Connecting to server..."));
        // Expected only when a login was really tried. "login refused" has it, while the rows that
        // stop for lack of TLS must not, since they end before authentication.
        QCOMPARE(texts.contains(QStringLiteral("Authenticating...")),
                 auth && (result == Sent || result == AuthFailed));
        QCOMPARE(texts.contains(QStringLiteral("Sending message...")), result == Sent);

        // One login gives "LOGIN tls" and none gives an empty string. A second attempt would add a
        // comma and fail the comparison.
        QCOMPARE(server.logins().join(QLatin1Char(',')), logins);

        const auto received = server.received();
        // An empty tls column means that nothing may arrive, so the failing rows check the
        // server's side as well as the reported text.
        QCOMPARE(received.size(), tls.isEmpty() ? 0 : 1);
        if (!tls.isEmpty()) {
            QCOMPARE(received[0].test.value("X-Test-TLS"), tls.toLatin1());
            QCOMPARE(received[0].test.value("X-Test-Auth"), QByteArray(auth ? "bob" : ""));
            QCOMPARE(received[0].test.value("X-Test-RcptTos"), QByteArray("rick@example.net"));
            QCOMPARE(received[0].test.value("X-Test-MailFrom"), QByteArray("nina@example.org"));
        }
    }

    // What arrives is what the note holds: non-Latin text, a long line, a
    // line that would end the data, and the headers every message carries.
    void messageArrivesIntact()
    {
        SmtpTestServer server({});
        QVERIFY(server.port() > 0);
        // At 2004 characters this is far over the 78 bytes checked at the end, so it arrives whole
        // only if the encoding breaks it up and the reader can join it again.
        const QString longLine = QString(2000, QLatin1Char('x')) + QStringLiteral(" end");
        // Besides the lone dot, the list has cases that mail handling often changes: a line
        // starting with "From ", an empty line, and a blank at the end of a line.
        const QStringList body { QStringLiteral("Привет, мир — ελληνικά 日本語 🎉"),
                                 longLine,
                                 QStringLiteral("."),
                                 QStringLiteral("From here on"),
                                 QString(),
                                 QStringLiteral("trailing blank ") };
        // Too long for one encoded word, so the subject has to be split. Decoding must join the
        // parts without adding blanks or cutting a character in two.
        const TEMailHeader header { QStringLiteral("rick@example.net"), QString(),
                                    QStringLiteral("Grüße — 日本語のノート ") + QString(60, u'é') };
        TRunState run;
        // The Date header has whole seconds only. A message sent at 5.9 s says 5, which would lie
        // before a start at 5.8 s; one second less makes the lower bound 4.8 s.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const SendRun r = sendAndWait(run, settingsFor(server.port()), header, body);
        QCOMPARE(r.last().text, Sent);
        // The progress goes past the length of the long line, so it follows the amount sent and is
        // no percentage.
        QVERIFY(r.last().progress > 2000);

        const auto received = server.received();
        QCOMPARE(received.size(), 1);
        const SmtpTestServer::Received &m = received[0];
        // Line ends are brought to one form before comparing. The message ends with a newline
        // after the last body line, which the joined list lacks, so one is added.
        QCOMPARE(QString(m.body).replace(QLatin1String("\r\n"), QLatin1String("\n")),
                 body.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        QCOMPARE(m.subject, header.Subject.trimmed());
        QVERIFY(m.raw.contains("\r\nX-Mailer: QZ7 DudodiRedur\r\n"));
        QVERIFY(m.raw.contains("Content-Type: text/plain; charset=UTF-8\r\n"));
        const int dateAt = m.raw.indexOf("\r\nDate: ");
        QVERIFY(dateAt > 0);
        // "\r\nDate: " has 8 characters, so the value starts at dateAt + 8. The search for its end
        // starts at dateAt + 2 to pass over the line break in front. With dateAt 100 and the next
        // '\r' at 139, the length is 139 - 100 - 8 = 31.
        const QByteArray dateText =
                m.raw.mid(dateAt + 8, m.raw.indexOf('\r', dateAt + 2) - dateAt - 8);
        const QDateTime date =
                QDateTime::fromString(QString::fromLatin1(dateText), Qt::RFC2822Date);
        QVERIFY2(date.isValid() && date >= before
                         && date <= QDateTime::currentDateTime().addSecs(1),
                 dateText.constData());
        // Splitting at '\n' leaves the '\r' on each line, so it counts towards the 78. On failure
        // only the first 80 bytes are printed.
        for (const QByteArray &line : m.raw.split('\n'))
            QVERIFY2(line.size() <= 78, line.left(80).constData());
    }

    // A line break in the subject or the recipient never starts a header
    // line; a 300-character address breaks nothing either.
    void headerInjection()
    {
        SmtpTestServer server({});
        QVERIFY(server.port() > 0);
        TRunState run;
        const TEMailSettings s = settingsFor(server.port());
        const SendRun bySubject =
                sendAndWait(run, s,
                            { QStringLiteral("rick@example.net"), QString(),
                              QStringLiteral("Hello\r\nBcc: eve@evil.example\n\nbody?") },
                            { QStringLiteral("x") });
        QCOMPARE(bySubject.last().text, Sent);
        // Whether this one is delivered is left open; the sender only has to finish. The loop
        // below checks whatever did arrive.
        const SendRun byAddress =
                sendAndWait(run, s,
                            { QStringLiteral("rick@example.net\r\nBcc: eve@evil.example"),
                              QString(), QStringLiteral("Hi") },
                            { QStringLiteral("y") });
        QVERIFY(byAddress.last().finished);

        const auto received = server.received();
        QVERIFY(!received.isEmpty());
        // Each run of line breaks becomes a single blank: "\r\n" before Bcc and "\n\n" before
        // body. The words stay, but as part of the subject.
        QCOMPARE(received[0].subject, QStringLiteral("Hello Bcc: eve@evil.example body?"));
        QCOMPARE(QString(received[0].body).trimmed(), QStringLiteral("x"));
        for (const SmtpTestServer::Received &m : received) {
            // Looks at the envelope, which decides who gets the message; the header lines are
            // checked separately below.
            QVERIFY(!m.test.value("X-Test-RcptTos").contains("eve"));
            // Cuts at the first empty line, where the headers end, so that text in the body can't
            // affect the check.
            const QByteArray headers = m.raw.left(m.raw.indexOf("\r\n\r\n"));
            for (const QByteArray &line : headers.split('\n'))
                QVERIFY2(!line.startsWith("Bcc"), line.constData());
        }

        // 288 letters and the 12 characters of "@example.net" make 300.
        const QString longAddress = QString(288, QLatin1Char('a')) + QStringLiteral("@example.net");
        // Counted from what has arrived so far, because the previous send may or may not have
        // added a message.
        const int before = received.size();
        const SendRun r = sendAndWait(run, s, { longAddress, QString(), QStringLiteral("long") },
                                      { QStringLiteral("z") });
        QVERIFY(r.last().finished);
        // Both outcomes are accepted, but a success must carry the whole address, not a shortened
        // one, and a refusal must give the usual error text.
        if (r.last().sentOK) {
            const auto all = server.received();
            QCOMPARE(all.size(), before + 1);
            QCOMPARE(all.last().test.value("X-Test-RcptTos"), longAddress.toLatin1());
        } else {
            QCOMPARE(r.last().text, Failed);
        }
    }

    // A second send waits for the first one to end, saying so.
    void sendsAreSerialised()
    {
        SmtpTestServer::Options o;
        // The delay keeps the first send busy long enough to start the second one and watch it
        // wait.
        o.delaySeconds = 1.5;
        SmtpTestServer server(o);
        QVERIFY(server.port() > 0);
        TRunState run;
        SendRun first, second;
        // Both senders get the same TRunState. Its MailLock is what makes them take turns, so with
        // separate ones they could overlap.
        QPointer<TSendEMailThread> a = startSender(run, settingsFor(server.port()), DefaultHeader,
                                                   { QStringLiteral("1") }, first);
        // Makes sure the first sender has its turn before the second starts; otherwise either
        // could come first.
        QTRY_VERIFY(first.texts().contains(QStringLiteral("Sending message...")));
        QVERIFY(!run.CanClose);
        QPointer<TSendEMailThread> b = startSender(run, settingsFor(server.port()), DefaultHeader,
                                                   { QStringLiteral("2") }, second);
        QTRY_COMPARE(second.texts(), QStringList { QStringLiteral("Waiting for connection...") });
        // Seeing the waiting text once would not prove that the second sender is held back, so it
        // is checked again half a second later.
        QTest::qWait(500);
        QCOMPARE(second.texts(), QStringList { QStringLiteral("Waiting for connection...") });

        QVERIFY(waitGone(a, 20000));
        QCOMPARE(first.last().text, Sent);
        QVERIFY(!run.CanClose); // the second one still runs
        QVERIFY(waitGone(b, 20000));
        QCOMPARE(second.last().text, Sent);
        // The second sender moves on to connecting only after its wait, then runs through the same
        // steps as the first.
        QCOMPARE(second.texts().value(1), QStringLiteral("Connecting to server..."));
        QVERIFY(run.CanClose);
        QCOMPARE(server.received().size(), 2);
    }

    // Bad servers end the send with the error text, within the bound.
    void badServers_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("accepts and never answers") << "silent";
        QTest::newRow("drops the connection in the middle of DATA") << "drop";
    }
    void badServers()
    {
        QFETCH(QString, mode);
        SmtpTestServer::Options o;
        o.mode = mode;
        SmtpTestServer server(o);
        QVERIFY(server.port() > 0);
        TRunState run;
        // The sender's own limit in seconds. Three more are allowed for starting and cleaning up,
        // so a run has to stay below (3 + 3) * 1000 = 6000 ms.
        const int bound = 3;
        // The 5000 characters give the "drop" server a body to break off in, while the silent one
        // never gets that far.
        const SendRun r = sendAndWait(run, settingsFor(server.port()), DefaultHeader,
                                      { QString(5000, QLatin1Char('z')) }, bound);
        QCOMPARE(r.last().text, Failed);
        QVERIFY(r.last().finished);
        QVERIFY(!r.last().sentOK);
        QVERIFY2(r.elapsedMs < (bound + 3) * 1000, QByteArray::number(r.elapsedMs).constData());
        QVERIFY(run.CanClose);
    }

    // The program closing ends a sender that waits for its turn, unsent.
    void closingEndsAWaitingSender()
    {
        SmtpTestServer server({});
        TRunState run;
        // The test holds the lock as a working sender would, so the new sender can't get past its
        // waiting text.
        run.MailLock.lock();
        SendRun r;
        QPointer<TSendEMailThread> sender = startSender(run, settingsFor(server.port()),
                                                        DefaultHeader, { QStringLiteral("x") }, r);
        QTRY_COMPARE(r.texts(), QStringList { QStringLiteral("Waiting for connection...") });
        QVERIFY(!run.CanClose);
        run.Closing = true;
        // The lock is still held here, so the sender has to notice Closing during its wait and not
        // only after getting the lock.
        QVERIFY(waitGone(sender, 5000));
        // Released by the thread that took it, and before run is destroyed.
        run.MailLock.unlock();
        // An abandoned send also reports an end, so a dialog waiting for the finished status would
        // not stay blocked.
        QVERIFY(r.last().finished);
        QVERIFY(!r.last().sentOK);
        QVERIFY(run.CanClose);
        QCOMPARE(server.received().size(), 0);
    }

    // Ports from 1 to 65535 are used as stored. Others fall back to 465 for implicit TLS (security
    // 1) and to 25 otherwise, so 70000 with STARTTLS gives 25 and -1 with implicit TLS gives 465.
    void effectivePort_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("security");
        QTest::addColumn<int>("port");
        QTest::newRow("stored port") << 587 << 2 << 587;
        QTest::newRow("0, plain") << 0 << 0 << 25;
        QTest::newRow("70000, STARTTLS") << 70000 << 2 << 25;
        QTest::newRow("0, implicit TLS") << 0 << 1 << 465;
        QTest::newRow("-1, implicit TLS") << -1 << 1 << 465;
        QTest::newRow("65535") << 65535 << 0 << 65535;
    }
    void effectivePort()
    {
        QFETCH(int, stored);
        QFETCH(int, security);
        QFETCH(int, port);
        TEMailSettings s;
        s.SMTPPort = stored;
        s.SMTPSecurity = quint8(security);
        // A static function that depends on the settings alone, so neither a server nor a sender
        // is needed.
        QCOMPARE(TSendEMailThread::effectivePort(s), port);
    }

private:
    // A member, so the files last for the whole run: the bundle's path is handed over once in
    // initTestCase, while security() uses the certificates in each row.
    TestCertificates m_certs;
};

DD_TEST_GUILESS_MAIN(TestMailSmtp)
#include "tst_mail_smtp.moc"
