/*
 * Drives the About window with simulated mouse and keyboard input and checks it by title, geometry
 * and screenshot. initTestCase() starts a local HTTP server and then the program, which gets the
 * server's address through an environment variable; both serve all the tests. The order of the
 * tests matters: oneWindowCentredOnTop() leaves the window open, and
 * checkForUpdatesAsksTheServer() finds it, uses its link and closes it.
 */
#include "DesktopTools.h"
#include "ProgramProcess.h"
#include "TestMain.h"

#include <QDir>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using Desktop::click;
using Desktop::key;

// The About window of the real program on the test desktop: opened from the
// Options menu, once however often it is asked for, and its update check
// against a server of the test.
class TestAboutDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    std::unique_ptr<ProgramProcess> m_program;
    QTcpServer m_server;
    // Changed only in the server's slots, which run on this thread while a QTest wait turns the
    // event loop, so it needs no lock.
    int m_requests = 0;

    // The pattern is a regular expression; without ^ and $ it would also match longer titles.
    QStringList windowsNamed(const QString &pattern)
    {
        QStringList found =
                Desktop::run("xdotool", { "search", "--onlyvisible", "--name", pattern })
                        .split('\n', Qt::SkipEmptyParts);
        for (QString &id : found)
            id = id.trimmed();
        return found;
    }

    // Options, then the item below Exit and its separator: About.
    void chooseAbout()
    {
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::trayIcon().has_value(), 15000);
        QTest::qWait(1200); // the tray pops the panel up again only after a pause
        click(Desktop::trayIcon()->center());
        QTRY_VERIFY(Desktop::controlPanel().has_value());
        // Counted from the panel's top left corner, so it holds wherever the panel stands, but
        // only for the 267 x 174 size that controlPanel() looks for.
        click(Desktop::controlPanel()->topLeft() + QPoint(222, 25));
        QTest::qWait(500);
        // The first Down reaches Exit, the second passes over the separator to About.
        key("Down");
        key("Down");
        key("Return");
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
        // Without a port given the system picks a free one, so this must come before serverPort()
        // goes into the program's environment.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so all of them are fetched.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++m_requests;
                    // These are 21 bytes; Content-Length tells the client where the answer ends,
                    // as the socket is not closed here.
                    const QByteArray body = "[Info]\r\nversion=4.3\r\n";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                });
            }
        });

        const QString home = m_env.root() + "/user";
        QDir().mkpath(home);
        m_program = std::make_unique<ProgramProcess>(home, QString());
        m_program->setEnv("QT_QPA_PLATFORM", "xcb");
        m_program->setEnv(
                "DD_UPDATE_CHECK_URL",
                QStringLiteral("http://127.0.0.1:%1/version.ini").arg(m_server.serverPort()));
        QVERIFY(m_program->start());
    }

    void cleanupTestCase()
    {
        // Still null when initTestCase() skipped, since cleanupTestCase() runs even then.
        if (m_program) {
            m_program->terminate();
            m_program->waitForEnd(10000);
        }
    }

    void oneWindowCentredOnTop()
    {
        chooseAbout();
        QStringList about;
        // The macro repeats the whole expression, so about ends up with the list that was found
        // last.
        QTRY_VERIFY_WITH_TIMEOUT(!(about = windowsNamed("^About$")).isEmpty(), 10000);
        QTest::qWait(500);
        const QRect client = Desktop::geometry(about.first().toULongLong());
        QCOMPARE(client.size(), QSize(512, 336));
        // Centred on the 1600 x 1000 screen (the frame's title bar moves
        // the client down a little).
        QVERIFY2(qAbs(client.center().x() - 800) <= 4, qPrintable(QString::number(client.x())));
        // A client of 512 x 336 exactly in the middle spans 544 to 1055 and 332 to 667, and
        // center() rounds down to 799, 499.
        QVERIFY2(qAbs(client.center().y() - 500) <= 40, qPrintable(QString::number(client.y())));
        const QString state = Desktop::run("xprop", { "-id", about.first(), "_NET_WM_STATE" });
        QVERIFY2(state.contains("_NET_WM_STATE_ABOVE"), qPrintable(state));
        Desktop::screenshot(Desktop::artifactsFolder() + "/about.png");

        // Asked for again, the open one comes forward.
        chooseAbout();
        // A fixed wait, because the first window already matches and a wrongly opened second one
        // needs time to appear.
        QTest::qWait(800);
        QCOMPARE(windowsNamed("^About$").size(), 1);
    }

    void checkForUpdatesAsksTheServer()
    {
        const QString about = windowsNamed("^About$").value(0);
        QVERIFY(!about.isEmpty());
        const QRect client = Desktop::geometry(about.toULongLong());
        // The link is the blue text right of the version line.
        const QImage shot = Desktop::screenshot(Desktop::artifactsFolder() + "/about-link.png");
        int linkX = -1;
        const int row = client.top() + 131;
        // Scans column by column, 13 pixels high around the row, and stops at the first blue one.
        // Pure blue (0, 0, 255) passes; white fails on red and green, black on blue. The picture
        // shows the root window, so x is also a screen coordinate.
        for (int x = client.left() + 12; x < client.left() + 355 && linkX < 0; ++x) {
            for (int dy = -6; dy <= 6 && linkX < 0; ++dy) {
                const QColor c = shot.pixelColor(x, row + dy);
                if (c.blue() > 180 && c.red() < 120 && c.green() < 120)
                    linkX = x;
            }
        }
        QVERIFY2(linkX > 0, "no blue link right of the version line");
        // Ten pixels further right the click lands inside the text and not on its edge.
        click(QPoint(linkX + 10, row));

        QStringList answer;
        QTRY_VERIFY_WITH_TIMEOUT(!(answer = windowsNamed("^Information$")).isEmpty(), 10000);
        // Counts from the program's start, so it also shows that nothing was asked before the
        // click.
        QCOMPARE(m_requests, 1);
        QTest::qWait(500);
        Desktop::screenshot(Desktop::artifactsFolder() + "/about-latest-version.png");
        // Keys go to whatever has the focus, so the window is made active first; --sync waits
        // until it is.
        Desktop::xdotool({ "windowactivate", "--sync", answer.first() });
        key("Return");
        QTRY_VERIFY(windowsNamed("^Information$").isEmpty());

        // Esc closes the window.
        Desktop::xdotool({ "windowactivate", "--sync", about });
        key("Escape");
        QTRY_VERIFY(windowsNamed("^About$").isEmpty());
    }
};

DD_TEST_MAIN(TestAboutDesktop)
#include "tst_e2e_about_desktop.moc"
