/*
 * Runs the real program twice on one home folder, finding the guide by its window title through
 * xdotool and driving it with mouse clicks at fixed offsets. The first run clicks through the
 * pages, saves a picture of each and reads the settings file for the stored choice. The second run
 * depends on that file, so both must use the same home and the first must have ended before the
 * second starts.
 */
#include "DesktopTools.h"
#include "ProgramProcess.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using Desktop::click;

// The quick start guide as a new user meets it: it opens at the first start,
// Next walks through its seven pages, Finish closes it for good.
class TestGuideDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();

    // Yields 0 when no visible window has exactly this title, because the empty output converts to
    // 0; with several matches the first line counts.
    static quint64 guideWindow()
    {
        return Desktop::run(QStringLiteral("xdotool"),
                            { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                              QStringLiteral("--name"), QStringLiteral("^Quick Start Guide$") })
                .split(u'\n')
                .value(0)
                .toULongLong();
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
    }

    void firstStartShowsTheGuideUntilFinished()
    {
        const QString home = m_env.root() + QStringLiteral("/user");
        QDir().mkpath(home);
        const QString settings =
                home + QStringLiteral("/.local/share/QZ7 Software/QZ7 DudodiRedur/dudodiredur.ini");
        {
            ProgramProcess program(home, QString());
            program.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            program.showGuideAtFirstStart();
            QVERIFY(program.start());
            QTRY_VERIFY_WITH_TIMEOUT(guideWindow() != 0, 15000);
            const quint64 guide = guideWindow();
            const QRect client = Desktop::geometry(guide);
            // The click position below is a fixed offset into the client area, so it only holds at
            // this size.
            QCOMPARE(client.size(), QSize(550, 406));
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            QVERIFY2((client.center() - screen.center()).manhattanLength() < 40,
                     "the guide opens in the middle of the screen");

            // 496 across and 384 down from the client's top left, which is 54 pixels from the
            // right edge and 22 from the bottom of the 550 x 406 area.
            const QPoint right = client.topLeft() + QPoint(451 + 45, 366 + 6 + 12);
            const QString folder = Desktop::artifactsFolder();
            for (int page = 0; page < 7; ++page) {
                QTest::qWait(400);
                const QImage shot = Desktop::screenshot(folder + QStringLiteral("/guide-shot.png"));
                QVERIFY(!shot.isNull());
                // The window with its title bar.
                const QRect framed = client.adjusted(-4, -28, 4, 4).intersected(shot.rect());
                QVERIFY(shot.copy(framed).save(folder
                                               + QStringLiteral("/guide-page-%1.png").arg(page)));
                // Checked before each click, so a guide that closes before its seventh page fails
                // here.
                QVERIFY(guideWindow() == guide);
                click(right); // Next, and Finish on the last page
            }
            QFile::remove(folder + QStringLiteral("/guide-shot.png"));
            QTRY_VERIFY_WITH_TIMEOUT(guideWindow() == 0, 5000);
            QVERIFY(program.running());
            // Read while the program still runs, so the choice must be on disk before any
            // shutdown.
            QFile file(settings);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().contains("general_PopupQuickStart=0"));
            program.terminate();
            QVERIFY(program.waitForEnd(10000));
            QCOMPARE(program.exitCode(), 0);
        }

        // The next start leaves the guide closed.
        ProgramProcess again(home, QString());
        again.setEnv(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The same request as in the first run, so what differs is the stored setting.
        again.showGuideAtFirstStart();
        QVERIFY(again.start());
        // A window that stays away cannot be waited for: the tray icon shows that the program is
        // up, and the pause gives a late guide time to appear.
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::trayIcon().has_value(), 15000);
        QTest::qWait(2000);
        QCOMPARE(guideWindow(), quint64(0));
        again.terminate();
        QVERIFY(again.waitForEnd(10000));
    }
};

DD_TEST_MAIN(TestGuideDesktop)
#include "tst_e2e_guide_desktop.moc"
