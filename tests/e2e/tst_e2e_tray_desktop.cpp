/*
 * Plays a user at an X desktop with synthetic clicks and keys, and checks the result both on
 * screen and in the program's SQLite file. The slots run in declaration order and share one home
 * folder and one program process, so each builds on what the one before left: a closed panel, then
 * one note, then two. Before the program starts, this same binary is started again with --grab to
 * occupy a hotkey. Screen and database change some time after an input, so checks poll with QTRY
 * macros, and fixed waits separate the inputs.
 */
#include "DesktopTools.h"
#include "ProgramProcess.h"
#include "TestMain.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

using Desktop::click;
using Desktop::key;

// The program as a person meets it: tray icon, Control Panel, hotkeys and
// a second start, on the test desktop with openbox, xcompmgr and trayer.
class TestTrayDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    QString m_home;
    // Replaced by startProgram() when the restart test needs a new process on the same home
    // folder.
    std::unique_ptr<ProgramProcess> m_program;
    QProcess m_grabber;

    QString dbPath() const
    {
        return m_home + "/.local/share/QZ7 Software/QZ7 DudodiRedur/QZ7DudodiRedur.data";
    }

    // Reads the program's database over a short-lived connection of its own, so each call sees
    // what is committed at that moment. No rows, a failed open and a failed query all give an
    // empty list.
    QList<QList<QVariant>> rows(const QString &sql)
    {
        // The inner block destroys the query and the connection handle before removeDatabase(),
        // which would otherwise warn that "peek" is still in use.
        QList<QList<QVariant>> out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
            db.setDatabaseName(dbPath());
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql)) {
                    while (q.next()) {
                        QList<QVariant> r;
                        for (int i = 0; i < q.record().count(); ++i)
                            r << q.value(i);
                        out << r;
                    }
                }
            }
        }
        QSqlDatabase::removeDatabase("peek");
        return out;
    }

    // A note counts as open while its row holds a non-zero window handle. On an empty result
    // value(0) yields default values and the count is 0, so this can be polled while the database
    // is not yet readable.
    int openNotes()
    {
        return rows("SELECT count(*) FROM Notes WHERE WHandle <> 0").value(0).value(0).toInt();
    }
    int allNotes() { return rows("SELECT count(*) FROM Notes").value(0).value(0).toInt(); }

    // The program's icon inside trayer.
    std::optional<QRect> trayIcon() { return Desktop::trayIcon(); }

    std::optional<QRect> controlPanel() { return Desktop::controlPanel(); }

    void startProgram()
    {
        m_program = std::make_unique<ProgramProcess>(m_home, QString());
        m_program->setEnv("QT_QPA_PLATFORM", "xcb");
        QVERIFY(m_program->start());
        // The tray icon is the sign that the program is up; later steps dereference trayIcon()
        // without checking it.
        QTRY_VERIFY_WITH_TIMEOUT(trayIcon().has_value(), 15000);
        QTest::qWait(500);
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
        m_home = m_env.root() + "/user";
        QDir().mkpath(m_home);
        // Another program holds Ctrl+Alt+F before we start: that hotkey stays
        // off for the run, the other three work, and nobody is told at start-up.
        m_grabber.start(QCoreApplication::applicationFilePath(), { "--grab", "ctrl+alt+f" });
        // The helper prints only after it has flushed its grabs to the X server, so this wait puts
        // them ahead of the program's start.
        QVERIFY(m_grabber.waitForReadyRead(5000));
        startProgram();
    }

    void cleanupTestCase()
    {
        // The pointer is still null when initTestCase skipped the run.
        if (m_program) {
            m_program->terminate();
            m_program->waitForEnd(10000);
        }
        m_grabber.kill();
        m_grabber.waitForFinished();
    }

    void trayClickPopsUpTheControlPanelAndASecondClickClosesIt()
    {
        const QRect icon = *trayIcon();
        QVERIFY(!controlPanel());
        click(icon.center());
        QTRY_VERIFY(controlPanel().has_value());
        const QRect panel = *controlPanel();
        // Beside the icon: the panel's lower right corner at the click point.
        QVERIFY((panel.bottomRight() - icon.center()).manhattanLength() < 40);
        // Above the tray bar, on the screen, touching neither bar nor icon.
        const QString bar =
                Desktop::run("xdotool", { "search", "--onlyvisible", "--class", "trayer" })
                        .split('\n')
                        .value(0);
        // xdotool prints one window id per line; the first one is taken as the bar.
        QVERIFY(!bar.isEmpty());
        const QRect barRect = Desktop::geometry(bar.toULongLong());
        QVERIFY2(!panel.intersects(barRect),
                 qPrintable(QStringLiteral("panel %1,%2 %3x%4 over the tray bar at %5,%6")
                                    .arg(panel.x())
                                    .arg(panel.y())
                                    .arg(panel.width())
                                    .arg(panel.height())
                                    .arg(barRect.x())
                                    .arg(barRect.y())));
        QVERIFY(!panel.intersects(icon));
        // Ties the test to a desktop of 1600 by 1000 pixels.
        QVERIFY(QRect(0, 0, 1600, 1000).contains(panel));
        // The gap must stay under 10 pixels: with the bar's top at 970, a panel bottom of 965
        // gives 5 and passes, 960 gives 10 and fails.
        QVERIFY(barRect.top() - panel.bottom() < 10);
        Desktop::screenshot(Desktop::artifactsFolder() + "/control-panel.png");

        click(icon.center());
        QTRY_VERIFY(!controlPanel().has_value());
        // Looks again after a pause, so that a click which closes the panel and then reopens it is
        // caught.
        QTest::qWait(400);
        QVERIFY(!controlPanel().has_value());
        QTest::qWait(1000);
    }

    void newNoteFromThePanelKeepsItsTextAcrossARestart()
    {
        click(trayIcon()->center());
        QTRY_VERIFY(controlPanel().has_value());
        const QRect panel = *controlPanel();
        // Offsets count from the panel's corner: a panel at (1000, 600) is clicked at (1057, 718).
        click(panel.topLeft() + QPoint(14 + 43, 83 + 35)); // New Note
        QTRY_COMPARE(allNotes(), 1);
        QTRY_COMPARE(openNotes(), 1);
        QTest::qWait(500);
        Desktop::xdotool({ "type", "--delay", "20", "Remember the milk" });
        QTest::qWait(300);
        // Handle and position are taken while the note is still on screen, to compare with the
        // saved row and the restarted window.
        const quint64 handle = rows("SELECT WHandle FROM Notes").value(0).value(0).toULongLong();
        const QRect where = Desktop::noteRect(handle);

        // Exit from the Options menu, confirmed.
        QTest::qWait(1100);
        click(trayIcon()->center());
        QTRY_VERIFY(controlPanel().has_value());
        const QRect p2 = *controlPanel();
        click(p2.topLeft() + QPoint(222, 25)); // Options
        QTest::qWait(500);
        key("Down"); // Exit, the first item
        key("Return");
        QString question;
        // The assignment sits inside the polled condition, so question keeps the window id of the
        // successful try for windowactivate.
        QTRY_VERIFY_WITH_TIMEOUT(
                !(question = Desktop::run("xdotool",
                                          { "search", "--onlyvisible", "--name", "^Confirm" })
                                     .split('\n')
                                     .value(0))
                         .isEmpty(),
                10000);
        Desktop::screenshot(Desktop::artifactsFolder() + "/exit-question.png");
        Desktop::xdotool({ "windowactivate", "--sync", question });
        key("Return"); // Yes, the default button
        // The result is kept, not checked at once, so that a crash is reported as a crash before
        // the time limit is judged.
        const bool ended = m_program->waitForEnd(10000);
        QVERIFY(!m_program->crashed());
        QVERIFY2(ended, qPrintable(m_program->stderrText()));
        QCOMPARE(m_program->exitCode(), 0);
        const auto saved = rows("SELECT RVFData, WP_L, WP_T FROM Notes");
        QCOMPARE(saved.size(), 1);
        QVERIFY(saved[0][0].toString().contains("Remember the milk"));
        QCOMPARE(QPoint(saved[0][1].toInt(), saved[0][2].toInt()), where.topLeft());

        startProgram();
        QTRY_COMPARE(openNotes(), 1);
        // The handle is read anew because the restarted program has created another window; its
        // position and size must match the old one.
        const quint64 again = rows("SELECT WHandle FROM Notes").value(0).value(0).toULongLong();
        QTRY_COMPARE(Desktop::noteRect(again), where);
    }

    void hotKeysHideShowAndCreate()
    {
        QTRY_COMPARE(openNotes(), 1);
        key("ctrl+alt+h");
        // Hiding clears the handle but keeps the row, so openNotes() drops to 0 and the show
        // hotkey can bring the note back.
        QTRY_COMPARE(openNotes(), 0);
        key("ctrl+alt+s");
        QTRY_COMPARE(openNotes(), 1);
        key("ctrl+alt+n");
        QTRY_COMPARE(allNotes(), 2);
        QTRY_COMPARE(openNotes(), 2);
        Desktop::xdotool({ "type", "--delay", "20", "Second note" });
        Desktop::screenshot(Desktop::artifactsFolder() + "/notes-and-tray.png");
        // The grabbed combination stayed with the other program, silently.
        QVERIFY(!m_program->stderrText().contains("hotkey", Qt::CaseInsensitive));
    }

    void secondStartPopsUpThePanelAtThePointer()
    {
        Desktop::xdotool({ "mousemove", "700", "500" });
        QTest::qWait(1200);
        ProgramProcess second(m_home, QString());
        second.setEnv("QT_QPA_PLATFORM", "xcb");
        QVERIFY(second.start());
        QVERIFY(second.waitForEnd(5000));
        QCOMPARE(second.exitCode(), 0);
        // The second process has already ended, so the panel seen here belongs to the first one.
        QTRY_VERIFY(controlPanel().has_value());
        // QRect::bottomRight() is the last pixel inside the panel, so with the pointer at (700,
        // 500) the panel ends just before it, at (699, 499).
        QCOMPARE(controlPanel()->bottomRight(), QPoint(699, 499));
        key("Escape");
        QTRY_VERIFY(!controlPanel().has_value());
    }
};

// Started with --grab <keys>: holds a key combination on the root window like
// another program would, until killed.
static int grabAndWait(const QString &combination)
{
    // xcb_connect() returns a connection object even on failure, hence the separate error check.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    uint16_t modifiers = 0;
    xcb_keysym_t keysym = 0;
    // For "ctrl+alt+f" this collects Control and Mod1 and leaves 'f' as the key. A Latin-1
    // character's code is also its keysym, so no table is needed; a part that is no modifier must
    // be a single character.
    for (const QString &part : combination.split('+')) {
        if (part == "ctrl")
            modifiers |= XCB_MOD_MASK_CONTROL;
        else if (part == "alt")
            modifiers |= XCB_MOD_MASK_1;
        else if (part == "shift")
            modifiers |= XCB_MOD_MASK_SHIFT;
        else
            keysym = xcb_keysym_t(part.at(0).toLatin1());
    }
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    if (!codes)
        return 1;
    // X matches a grab against the exact modifier state. Without the variants for Caps Lock and
    // Mod2, commonly Num Lock, the combination would be free again whenever one of those locks is
    // on.
    for (uint16_t extra : { 0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2),
                            int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2) })
        xcb_grab_key(c, 1, screen->root, modifiers | extra, codes[0], XCB_GRAB_MODE_ASYNC,
                     XCB_GRAB_MODE_ASYNC);
    free(codes);
    // The grabs must leave before the parent is told. Standard output is a pipe there and
    // buffered, so the line needs its own flush too.
    xcb_flush(c);
    std::printf("grabbed\n");
    std::fflush(stdout);
    // Blocks for the life of the process; the loop ends only when the connection to the X server
    // breaks.
    while (xcb_generic_event_t *event = xcb_wait_for_event(c))
        free(event);
    return 0;
}

// Started again with --grab, the binary is another client holding a key.
static std::optional<int> beforeStart(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--grab") == 0)
        return grabAndWait(QString::fromLatin1(argv[2]));
    return std::nullopt;
}

DD_TEST_GUILESS_MAIN(TestTrayDesktop, beforeStart)
#include "tst_e2e_tray_desktop.moc"
