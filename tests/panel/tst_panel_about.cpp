/*
 * Tests the About dialog: its version line, and its update check against a local server with
 * canned answers. makeDialog() passes the address to check through an environment variable, a call
 * to lblCheckUpdatesClick() starts the check, and the result is read from the scripted prompt, the
 * list of opened targets and the server's request count. The check runs asynchronously and the
 * server lives in the same thread, so a test has to keep the event loop turning until
 * updateCheck() stops running. The build stamp and the parsing of answers are also tested
 * directly, without a dialog or a connection.
 */
#include "ProgramData.h"
#include "ScriptedPrompt.h"
#include "TestMain.h"
#include "files/uFilesAndPaths.h"
#include "panel/fAbout.h"
#include "panel/uPanelLabel.h"
#include "panel/uUpdateCheck.h"
#include "platform/uShellExecThr.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimeZone>
#include <QtTest>

#include <memory>

namespace {

// A small HTTP server on 127.0.0.1 that answers by path, the way an update
// server (or a broken one) would.
class UpdateServer : public QObject
{
public:
    // With a TLS configuration, an HTTPS server.
    explicit UpdateServer(const std::optional<QSslConfiguration> &tls = std::nullopt)
    {
        // QSslServer is a QTcpServer, so both kinds share one pointer and the code below treats
        // them alike.
        if (tls) {
            auto *server = new QSslServer(this);
            server->setSslConfiguration(*tls);
            m_server = server;
        } else {
            m_server = new QTcpServer(this);
        }
        // No port is given, so the system picks a free one; url() asks the server which one it
        // got.
        QVERIFY(m_server->listen(QHostAddress::LocalHost));
        m_scheme = tls ? QStringLiteral("https") : QStringLiteral("http");
        // Fires once a socket is in the queue, which for the HTTPS server is after the TLS
        // handshake, so serve() sees plain request text in both cases.
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
                .arg(m_scheme)
                .arg(m_server->serverPort())
                .arg(path);
    }

    // Counts complete requests before an answer is chosen, so /silent counts too, and a redirect
    // followed on this server adds one more.
    int requests = 0;

private:
    void serve(QTcpSocket *socket)
    {
        // A request may arrive in several pieces, so the text is gathered for each socket until
        // the blank line that ends the headers.
        QByteArray &request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        ++requests;
        // The second word of the request line: "GET /v50 HTTP/1.1" gives "/v50". For "/to?" the
        // text after those four characters becomes the redirect target. A path that matches no
        // branch gets the 404.
        const QByteArray path = request.split(' ').value(1);
        const auto ok = [&](const QByteArray &body) { reply(socket, "200 OK", body); };
        if (path == "/v43")
            ok("[Info]\r\nversion=4.3\r\n");
        else if (path == "/v50")
            ok("[Info]\r\nversion=5.0\r\n");
        else if (path == "/v410")
            ok("[Info]\r\nversion=4.10\r\n");
        else if (path == "/v42")
            ok("[Info]\r\nversion=4.2\r\n");
        else if (path == "/empty")
            ok(QByteArray());
        else if (path == "/html")
            ok("<html><body><h1>Welcome</h1></body></html>");
        else if (path == "/huge")
            ok(QByteArray(10 * 1024 * 1024, 'x'));
        else if (path == "/moved")
            reply(socket, "302 Found", {}, "Location: /v50\r\n");
        else if (path.startsWith("/to?"))
            reply(socket, "302 Found", {}, "Location: " + path.mid(4) + "\r\n");
        else if (path == "/loop")
            reply(socket, "302 Found", {}, "Location: /loop\r\n");
        else if (path == "/broken")
            reply(socket, "500 Internal Server Error", "oops");
        else if (path == "/silent")
            return; // reads the request and never answers
        else
            reply(socket, "404 Not Found", "not found");
        // A connection can carry another request after this one, which must start from an empty
        // buffer.
        request.clear();
    }

    // The connection stays open after an answer, so Content-Length is what tells the client where
    // the body ends. Extra headers must bring their own line end, because the blank line that
    // closes the headers follows them directly.
    static void reply(QTcpSocket *socket, const QByteArray &status, const QByteArray &body,
                      const QByteArray &extraHeaders = {})
    {
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n");
        socket->write(body);
    }

    QTcpServer *m_server = nullptr;
    QString m_scheme;
    QHash<QTcpSocket *, QByteArray> m_requests;
};

// An address where nothing listens: a port just freed.
QString closedPortUrl()
{
    // Listening first makes the system choose a port that was free; after close() a connection to
    // it is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/v43").arg(port);
}

using Kind = ScriptedPrompt::Kind;

} // namespace

// QtTest runs initTestCase() once, but init() and cleanup() around each data row, so every row
// starts with a new server, an empty prompt log and no opened targets.
class TestAbout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buildStamp_data();
    void buildStamp();
    void versionLine();
    void answerParsing_data();
    void answerParsing();
    void updateCheckOutcome_data();
    void updateCheckOutcome();
    void waitsWithBusyCursorAndGivesUp();
    void newerVersionQuestion_data();
    void newerVersionQuestion();
    void emptyAddressHidesLink();
    void httpsIsVerified();

private:
    std::unique_ptr<TfrmAbout> makeDialog(const QString &checkUrl);

    // Shared by all tests of the run; the dialogs take their colour themes from it.
    std::unique_ptr<TProgramData> m_data;
    ScriptedPrompt m_prompt;
    UpdateServer *m_server = nullptr;
    QStringList m_opened;
};

void TestAbout::initTestCase()
{
    m_data = std::make_unique<TProgramData>(ComputePaths(QStringLiteral(DD_BIN_DIR "/")));
    m_data->createDataFolder();
    m_data->WriteSettingsDefaults();
    m_data->readSettings();
    // Stays set for the whole run, unlike the check address, which cleanup() removes.
    // newerVersionQuestion() expects exactly this address to be opened.
    qputenv("DD_DOWNLOAD_URL", "https://downloads.example/dudodiredur-setup");
}

void TestAbout::init()
{
    m_prompt = ScriptedPrompt();
    m_opened.clear();
    m_server = new UpdateServer;
    // The recorder captures this object, so cleanup() replaces it with an empty one.
    TShellExecuteThread::setRecorder(
            [this](const QString &target, TShellExecuteMode) { m_opened << target; });
}

void TestAbout::cleanup()
{
    TShellExecuteThread::setRecorder({});
    // The dialogs are locals of the test functions and are gone by now, so no check still talks to
    // this server.
    delete m_server;
    m_server = nullptr;
    qunsetenv("DD_UPDATE_CHECK_URL");
}

std::unique_ptr<TfrmAbout> TestAbout::makeDialog(const QString &checkUrl)
{
    // Set before the dialog is built, so that its constructor already finds the address. An empty
    // one is the case emptyAddressHidesLink() tests.
    qputenv("DD_UPDATE_CHECK_URL", checkUrl.toUtf8());
    auto dialog = std::make_unique<TfrmAbout>(m_data->colourThemes(), m_prompt);
    // A child of a hidden window never counts as visible, so the tests of the link's visibility
    // need the dialog shown.
    dialog->show();
    return dialog;
}

// The stamp is the month without a leading zero, the day in two digits, a dot and the hour without
// a leading zero. 7 May 14:30 gives 507.14; minutes are dropped, not rounded, so 3:59 gives hour
// 3. In the last row 01:30 on 8 May at UTC+3 is 22:30 on 7 May in UTC, hence 507.22.
void TestAbout::buildStamp_data()
{
    QTest::addColumn<QDateTime>("modified");
    QTest::addColumn<QString>("stamp");
    const QTimeZone utc = QTimeZone::utc();
    QTest::newRow("7 May 14:30") << QDateTime(QDate(2024, 5, 7), QTime(14, 30), utc) << "507.14";
    QTest::newRow("midnight, 1 January")
            << QDateTime(QDate(2025, 1, 1), QTime(0, 0), utc) << "101.0";
    QTest::newRow("two-digit month and day")
            << QDateTime(QDate(2023, 12, 25), QTime(3, 59), utc) << "1225.3";
    // A time given in another zone is stamped as its UTC time.
    QTest::newRow("east of UTC, day before in UTC")
            << QDateTime(QDate(2024, 5, 8), QTime(1, 30), QTimeZone(3 * 3600)) << "507.22";
}

void TestAbout::buildStamp()
{
    QFETCH(QDateTime, modified);
    QFETCH(QString, stamp);
    QCOMPARE(BuildStamp(modified), stamp);
}

void TestAbout::versionLine()
{
    const QString program = TestMain::environment().root() + QStringLiteral("/dudodiredur");
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("program");
    // The text must reach the disk before the time is set. Left in the buffer, it would be written
    // by close() and move the modification time to the present.
    file.flush();
    QVERIFY(file.setFileTime(QDateTime(QDate(2024, 5, 7), QTime(14, 30), QTimeZone::utc()),
                             QFileDevice::FileModificationTime));
    file.close();

    // No check is started here; the address is given because an empty one would hide the link.
    auto dialog = makeDialog(m_server->url(QStringLiteral("/v43")));
    auto *version = dialog->findChild<QLabel *>(QStringLiteral("lblVersion"));
    auto *link = dialog->findChild<TPanelLabel *>(QStringLiteral("lblCheckUpdates"));
    QVERIFY(version && link);

    dialog->setProgramFile(program);
    QCOMPARE(version->text(), QStringLiteral("Version 4.3, Build 507.14"));
    // QRect::right() is the last pixel inside the label, so 1 leads to the first one past it and 8
    // is the gap. A label at x 10 with width 100 has right() 109 and puts the link at 118.
    QCOMPARE(link->x(), version->geometry().right() + 1 + 8);
    QVERIFY(link->isVisible());
    QCOMPARE(link->text(), QStringLiteral("Check for updates"));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

    // A program file that cannot be read leaves the stamp out, and the link
    // follows the shorter line.
    dialog->setProgramFile(program + QStringLiteral(".gone"));
    QCOMPARE(version->text(), QStringLiteral("Version 4.3"));
    QCOMPARE(link->x(), version->geometry().right() + 1 + 8);
    // One that exists but may not be opened counts the same (root opens
    // every file, so there it still has its stamp).
    QVERIFY(QFile::setPermissions(program, QFileDevice::Permissions()));
    dialog->setProgramFile(program);
    // Trying to open the file shows whether the removed permissions bind this user, with no need
    // to ask who is running the test.
    if (!QFile(program).open(QIODevice::ReadOnly))
        QCOMPARE(version->text(), QStringLiteral("Version 4.3"));
}

// All rows are judged against version 4.3, which answerParsing() passes in. An answer without a
// usable version in [Info] counts as no updates, not as an error.
void TestAbout::answerParsing_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("outcome");
    const auto newer = int(TUpdateOutcome::NewerVersion);
    const auto same = int(TUpdateOutcome::LatestVersion);
    const auto none = int(TUpdateOutcome::NoUpdates);
    QTest::newRow("names in other case, blanks, CRLF")
            << QByteArray("[info]\r\n  VERSION = 4.4 \r\n") << newer;
    // The three bytes before the bracket must not keep [Info] from being recognised as a section.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[Info]\nversion=4.5\n") << newer;
    // A missing part counts as zero, so 4.3.0 equals 4.3, while 4.3.1 in the next row is higher.
    QTest::newRow("trailing zero is the same version")
            << QByteArray("[Info]\nversion=4.3.0\n") << same;
    QTest::newRow("patch release is newer") << QByteArray("[Info]\nversion=4.3.1\n") << newer;
    QTest::newRow("key in another section")
            << QByteArray("[Other]\nversion=9.0\n[Info]\nbuild=1\n") << none;
    QTest::newRow("later sections do not count")
            << QByteArray("[Info]\nname=x\n[Next]\nversion=9.0\n") << none;
    // Taking the last key instead would read 9.0 and report a newer version.
    QTest::newRow("first key wins") << QByteArray("[Info]\nversion=4.3\nversion=9.0\n") << same;
    QTest::newRow("no number") << QByteArray("[Info]\nversion=latest\n") << none;
    // The line is split at its first equals sign; the value "5.0=]" still reads as 5.0, which is
    // above 4.3.
    QTest::newRow("value holds = and ]") << QByteArray("[Info]\nversion=5.0=]\n") << newer;
}

void TestAbout::answerParsing()
{
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    // The status is fixed at 200 and the version at 4.3, so the outcome depends on the body alone.
    QCOMPARE(int(TUpdateCheck::outcomeOf(false, 200, body, QStringLiteral("4.3"))), outcome);
}

// The rows fall into four groups: a version equal to 4.3, a newer one, an answer that offers
// nothing newer, and a failure. Failures have two texts: one for a server that answered with an
// error status, one for a check that could not be completed.
void TestAbout::updateCheckOutcome_data()
{
    QTest::addColumn<QString>("path"); // empty: a closed port
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");

    const int info = int(Kind::Notice);
    const int warn = int(Kind::Warning);
    const QString latest = QStringLiteral("You are using the latest version");
    const QString noUpdates = QStringLiteral("There are no updates available");
    const QString serverFailed =
            QStringLiteral("Connection to server failed!\nPlease try again later");
    const QString network = QStringLiteral("A network error occured while checking for updates");
    const QString newer =
            QStringLiteral("There is a new version available!\nWould you like to download it?");

    QTest::newRow("same version") << "/v43" << info << "Information" << latest;
    // A lower version on the server gives the "no updates" text, not the "latest version" one,
    // which is kept for equality.
    QTest::newRow("older version") << "/v42" << info << "Information" << noUpdates;
    QTest::newRow("5.0") << "/v50" << int(Kind::Question) << "Confirm" << newer;
    // Versions are compared part by part as whole numbers: 10 is above 3, although 4.10 read as a
    // decimal would be below 4.3.
    QTest::newRow("4.10 is newer than 4.3") << "/v410" << int(Kind::Question) << "Confirm" << newer;
    QTest::newRow("redirect followed") << "/moved" << int(Kind::Question) << "Confirm" << newer;
    QTest::newRow("empty body") << "/empty" << info << "Information" << noUpdates;
    QTest::newRow("not INI") << "/html" << info << "Information" << noUpdates;
    QTest::newRow("404") << "/nothing-here" << warn << "Warning" << serverFailed;
    QTest::newRow("500") << "/broken" << warn << "Warning" << serverFailed;
    // The status is 200 and the body has no version, so judged by its content it would end like
    // the HTML row. The network text shows that the check gave up on the answer instead.
    QTest::newRow("10 MB answer") << "/huge" << warn << "Warning" << network;
    // The address redirects to itself, so the check ends only when the client stops following.
    QTest::newRow("redirect loop") << "/loop" << warn << "Warning" << network;
    QTest::newRow("closed port") << QString() << warn << "Warning" << network;
}

void TestAbout::updateCheckOutcome()
{
    QFETCH(QString, path);
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QString, text);

    // Questions are answered No, which keeps the dialog open and opens nothing; the checks at the
    // end can then be the same for all rows.
    m_prompt.fallbackAnswer = false;
    auto dialog = makeDialog(path.isEmpty() ? closedPortUrl() : m_server->url(path));
    dialog->lblCheckUpdatesClick();
    // The server cannot answer before the event loop runs, so the check must still be under way
    // right after the click.
    QVERIFY(dialog->updateCheck().isRunning());
    // The limit is below the default timeout of 15000 ms, so a check that ends only by timing out
    // fails here and is not taken for an expected network error.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->updateCheck().isRunning(), 10000);

    // One message, and only one.
    QCOMPARE(m_prompt.log.size(), 1);
    QCOMPARE(int(m_prompt.log[0].kind), kind);
    QCOMPARE(m_prompt.log[0].caption, caption);
    QCOMPARE(m_prompt.log[0].text, text);
    QVERIFY(m_opened.isEmpty());
    QVERIFY(dialog->isVisible());
    QVERIFY(!QApplication::overrideCursor());
}

void TestAbout::waitsWithBusyCursorAndGivesUp()
{
    auto dialog = makeDialog(m_server->url(QStringLiteral("/silent")));
    // Shortened to keep the test quick; the real default is checked as a constant on the next
    // line.
    dialog->updateCheck().setTimeoutMs(400);
    QCOMPARE(TUpdateCheck::DefaultTimeoutMs, 15000);

    dialog->lblCheckUpdatesClick();
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The window goes on working while the server keeps silent; a second
    // click does not start a second request.
    QTRY_COMPARE(m_server->requests, 1);
    dialog->lblCheckUpdatesClick();
    QVERIFY(m_prompt.log.isEmpty());

    QTRY_VERIFY_WITH_TIMEOUT(!dialog->updateCheck().isRunning(), 5000);
    QCOMPARE(m_server->requests, 1);
    // Two clicks, yet one request and one message: the second click joined nothing to the running
    // check.
    QCOMPARE(m_prompt.log.size(), 1);
    QCOMPARE(m_prompt.log[0].text,
             QStringLiteral("A network error occured while checking for updates"));
    QVERIFY(!QApplication::overrideCursor());

    // Closing the window while a check runs drops it without a message and
    // gives the cursor back.
    m_prompt.log.clear();
    // Far longer than the rest of the test, so the timeout cannot end this check before the dialog
    // is destroyed.
    dialog->updateCheck().setTimeoutMs(60000);
    dialog->lblCheckUpdatesClick();
    QTRY_COMPARE(m_server->requests, 2);
    dialog.reset();
    // Checked before the event loop runs again: the cursor has to be restored by the destruction
    // itself.
    QVERIFY(!QApplication::overrideCursor());
    // Gives a late reply or a queued signal the chance to show a message before the log is
    // checked.
    QTest::qWait(50);
    QVERIFY(m_prompt.log.isEmpty());
}

void TestAbout::newerVersionQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void TestAbout::newerVersionQuestion()
{
    QFETCH(bool, yes);
    // One scripted answer for the one question this test expects.
    m_prompt.answers = { yes };
    auto dialog = makeDialog(m_server->url(QStringLiteral("/v50")));
    dialog->lblCheckUpdatesClick();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->updateCheck().isRunning(), 10000);

    QCOMPARE(m_prompt.count(Kind::Question), 1);
    QCOMPARE(m_prompt.log.size(), 1);
    // Yes opens the download address and closes the dialog; No does neither.
    if (yes) {
        QCOMPARE(m_opened,
                 QStringList { QStringLiteral("https://downloads.example/dudodiredur-setup") });
        QVERIFY(!dialog->isVisible());
    } else {
        QVERIFY(m_opened.isEmpty());
        QVERIFY(dialog->isVisible());
    }
}

void TestAbout::emptyAddressHidesLink()
{
    auto dialog = makeDialog(QString());
    auto *link = dialog->findChild<TPanelLabel *>(QStringLiteral("lblCheckUpdates"));
    QVERIFY(link);
    QVERIFY(!link->isVisible());
    // Called directly, since a hidden link cannot be clicked: the handler itself must also refuse
    // to start without an address.
    dialog->lblCheckUpdatesClick();
    QVERIFY(!dialog->updateCheck().isRunning());
    QCOMPARE(m_server->requests, 0);
}

// Runs three checks against one HTTPS server: with its certificate unknown, with it trusted, and
// with it trusted but the answer redirecting to plain HTTP. The test needs the openssl program to
// make the certificate.
void TestAbout::httpsIsVerified()
{
    // A certificate for 127.0.0.1 that nobody trusts yet.
    const QString dir = TestMain::environment().root();
    const QString keyFile = dir + QStringLiteral("/server.key");
    const QString certFile = dir + QStringLiteral("/server.crt");
    QProcess openssl;
    // The certificate signs itself, so adding it to the trusted ones is enough to accept it later.
    // The address is given as subjectAltName because the host is matched against that entry, and
    // -nodes leaves the key without a passphrase.
    openssl.start(QStringLiteral("openssl"),
                  { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyFile,
                    "-out", certFile });
    // Also false when openssl could not be started at all.
    QVERIFY(openssl.waitForFinished(30000));
    QCOMPARE(openssl.exitCode(), 0);
    QFile keyIn(keyFile);
    QVERIFY(keyIn.open(QIODevice::ReadOnly));
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certFile);
    QCOMPARE(certificates.size(), 1);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificates.first());
    tls.setPrivateKey(QSslKey(&keyIn, QSsl::Rsa));
    // A second server beside m_server, which stays on plain HTTP and serves as the target of the
    // downgrade.
    UpdateServer secure(tls);

    // The one message a check gives (empty when there are more or none).
    const auto check = [this](const QString &url) -> QString {
        // The lambda runs three times within one test, so init() does not clear the log between
        // the runs.
        m_prompt.log.clear();
        auto dialog = makeDialog(url);
        dialog->lblCheckUpdatesClick();
        // The QTRY macros leave the function with a plain return, which does not fit a lambda that
        // returns a string. On a timeout the text returned matches none of the expected messages,
        // so the comparison fails.
        if (!QTest::qWaitFor([&] { return !dialog->updateCheck().isRunning(); }, 10000))
            return QStringLiteral("still running");
        return m_prompt.log.size() == 1 ? m_prompt.log[0].text : QString();
    };
    const QString network = QStringLiteral("A network error occured while checking for updates");

    // The same path succeeds below once the certificate is trusted, so the certificate is what
    // makes this check fail.
    QCOMPARE(check(secure.url(QStringLiteral("/v43"))), network);

    // The default configuration applies to the whole process, so it is kept here and put back
    // after the two trusting checks.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(trusting);
    const QString latest = check(secure.url(QStringLiteral("/v43")));
    // Sent from HTTPS to plain HTTP, the check does not follow.
    const QString downgraded =
            check(secure.url(QStringLiteral("/to?") + m_server->url(QStringLiteral("/v43"))));
    // Restored before the results are compared, because a failing QCOMPARE returns at once and
    // would leave the certificate trusted for whatever runs next.
    QSslConfiguration::setDefaultConfiguration(before);

    QCOMPARE(latest, QStringLiteral("You are using the latest version"));
    QCOMPARE(downgraded, network);
    // The plain server saw no request at all, so the redirect was refused before any contact, not
    // followed and then discarded.
    QCOMPARE(m_server->requests, 0);
}

// The test class is declared in a .cpp with Q_OBJECT, so its moc output has to be included here as
// well; without it the class would have no meta-object code to link.
DD_TEST_MAIN(TestAbout)
#include "tst_panel_about.moc"
