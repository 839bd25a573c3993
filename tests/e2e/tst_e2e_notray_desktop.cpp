#include "CliTools.h"
#include "DesktopTools.h"
#include "ProgramProcess.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstdlib>

// A desktop without a notification area (GNOME without its extension): the
// program runs without a tray icon, says once how to reach the Control
// Panel, and a start from the application menu opens the panel.
class TestNoTrayDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    QString m_home;
    std::unique_ptr<ProgramProcess> m_program;

    // xdotool prints one window id per line and the first is taken. No match gives an empty
    // string, so callers test for emptiness. The pattern is a regular expression, hence the ^ and
    // $ in the callers.
    static QString visibleWindowNamed(const QString &pattern)
    {
        return Desktop::run(QStringLiteral("xdotool"),
                            { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--name"), pattern })
                .split(u'\n')
                .value(0)
                .trimmed();
    }
    // Reads the file anew on each call, so it shows what the program has written so far; a file
    // that cannot be opened reads as empty text.
    QString settingsText()
    {
        QFile file(m_home
                   + QStringLiteral("/.local/share/QZ7 Software/QZ7 DudodiRedur/"
                                    "dudodiredur.ini"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void startProgram()
    {
        m_program = std::make_unique<ProgramProcess>(m_home, QStringLiteral("xcb"));
        QVERIFY(m_program->start());
        // Listening means it is up (a command sent earlier would start a
        // second program if it came first).
        const QDir runtime(qEnvironmentVariable("XDG_RUNTIME_DIR"));
        // QDir lists sockets only with the System filter; with QDir::Files alone the wait would
        // run into its timeout.
        QTRY_VERIFY_WITH_TIMEOUT(
                !runtime.entryList({ QStringLiteral("*.socket") }, QDir::System).isEmpty(), 20000);
    }
    void stopProgram()
    {
        m_program->terminate();
        // The old process must be gone before startProgram() runs again, or the new start would
        // meet a running program.
        QVERIFY(m_program->waitForEnd(10000));
        m_program.reset();
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
        QVERIFY2(!Desktop::trayIcon() && qgetenv("DD_DESKTOP_NO_TRAY") == "1",
                 "this desktop has a tray");
        m_home = m_env.root() + QStringLiteral("/user");
        QDir().mkpath(m_home);
    }

    void cleanupTestCase()
    {
        if (m_program) {
            m_program->terminate();
            m_program->waitForEnd(10000);
        }
    }

    void firstStartSaysHowToReachThePanel()
    {
        startProgram();
        QString notice;
        // The condition assigns as it polls, so notice holds the window id once the wait succeeds.
        QTRY_VERIFY_WITH_TIMEOUT(
                !(notice = visibleWindowNamed(QStringLiteral("^QZ7 DudodiRedur$"))).isEmpty(),
                10000);
        // Checked while the notice is still open: the flag is saved by showing it, not by closing
        // it.
        QVERIFY(settingsText().contains(QStringLiteral("NoTrayNotice_Shown=True")));
        Desktop::screenshot(Desktop::artifactsFolder() + QStringLiteral("/no-tray-notice.png"));
        // Return goes to the focused window, so the notice has to be active before the key is
        // sent.
        Desktop::xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), notice });
        Desktop::xdotool({ QStringLiteral("key"), QStringLiteral("Return") });
        QTRY_VERIFY(visibleWindowNamed(QStringLiteral("^QZ7 DudodiRedur$")).isEmpty());
    }

    void startFromTheMenuOpensThePanelAtThePointer()
    {
        Desktop::xdotool(
                { QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("400") });
        // A start without arguments while the program from the previous slot still runs; it must
        // end by itself with code 0.
        QCOMPARE(Cli::run(m_home, {}).exitCode, 0);
        std::optional<QRect> panel;
        QTRY_VERIFY_WITH_TIMEOUT((panel = Desktop::controlPanel()).has_value(), 10000);
        // The 5 pixel margin accepts a panel that opens just beside the pointer: with its left
        // edge at 605 the widened one is at 600 and still contains the point, at 606 it does not.
        QVERIFY(panel->adjusted(-5, -5, 5, 5).contains(QPoint(600, 400)));
        Desktop::screenshot(Desktop::artifactsFolder() + QStringLiteral("/no-tray-panel.png"));
        Desktop::xdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
    }

    void laterStartsSayNothing()
    {
        stopProgram();
        startProgram();
        QTest::qWait(1500);
        QVERIFY(visibleWindowNamed(QStringLiteral("^QZ7 DudodiRedur$")).isEmpty());
        // A program that had died would show no notice either, so the check above counts only
        // together with this one.
        QVERIFY(m_program->running());
    }
};

// On the usual test desktop (with its tray) the test runs itself again on
// a desktop of its own without one.
DD_TEST_MAIN(TestNoTrayDesktop, Desktop::rerunWithoutTray)
#include "tst_e2e_notray_desktop.moc"
