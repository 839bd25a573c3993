/*
 * Starts the program once on a database seeded with two notes and works on the first of them with
 * the mouse: moving, resizing, collapsing and pinning it, then taking the compositor away and
 * bringing it back. Each test finds the window through the handle in the note's row and measures
 * it on the X server, beginning from the geometry the test before has left. The last test ends the
 * program and compares the stored row with the last geometry seen, and it also needs the pin set
 * earlier. The order of the tests therefore matters.
 */
#include "DesktopTools.h"
#include "ProgramProcess.h"
#include "TestMain.h"
#include "store/uDatabase.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>

// The real program on a real X server with openbox, xcompmgr and a tray,
// driven with xdotool as a person would.
class TestNotesDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    QString m_home;
    QString m_db;
    // Null until initTestCase has got past its skip, and null again once the last test has ended
    // the program.
    std::unique_ptr<ProgramProcess> m_program;

    // Reads the window handle from the note's row. The result is 0 when the query fails, when the
    // note is missing, or while the seeded 0 still stands.
    quint64 handleOf(const QString &id)
    {
        QSqlDatabase db = QSqlDatabase::database("e2e");
        QSqlQuery q(db);
        q.prepare("SELECT WHandle FROM Notes WHERE UniqueID = ?");
        q.addBindValue(id);
        if (!q.exec() || !q.next())
            return 0;
        return q.value(0).toULongLong();
    }

    // Tries up to 100 times, 100 ms apart, until the handle is set and its window is viewable.
    // After a timeout the last handle read is returned, so a caller's check for non-zero does not
    // prove that the window is viewable.
    quint64 waitForWindow(const QString &id)
    {
        quint64 handle = 0;
        for (int i = 0; i < 100 && !(handle && Desktop::isViewable(handle)); ++i) {
            QTest::qWait(100);
            handle = handleOf(id);
        }
        return handle;
    }

    static QRect noteRect(quint64 window) { return Desktop::noteRect(window); }

    // The shadow is drawn beside the note, and the pointer passes through it
    // to what lies below: here the bare desktop.
    void verifyShadow(quint64 window)
    {
        const QRect note = noteRect(window);
        const QImage shot = Desktop::screenshot(Desktop::artifactsFolder() + "/note-shadow.png");
        // Two points at the same height: 3 pixels past the note's edge lies in the shadow, 30
        // pixels past it is bare desktop.
        const QPoint inShadow(note.right() + 3, note.center().y());
        const QPoint desktop(note.right() + 30, note.center().y());
        // The shadow has to be darker by more than 8 grey levels. With a desktop of 100, a shadow
        // of 91 passes and one of 92 fails.
        QVERIFY2(qGray(shot.pixel(inShadow)) + 8 < qGray(shot.pixel(desktop)),
                 "no shadow right of the note");

        const quint64 overNote = Desktop::windowAt(note.center());
        const quint64 overDesktop = Desktop::windowAt(desktop);
        // The note and the desktop must give different windows first, or the comparisons below
        // would hold even if the shadow caught the pointer.
        QVERIFY(overNote != overDesktop);
        QTRY_COMPARE(Desktop::windowAt(inShadow), overDesktop);
        QCOMPARE(Desktop::windowAt(QPoint(note.center().x(), note.bottom() + 3)), overDesktop);
    }

    // Moves in five steps with the button held, as a single jump would give the program no motion
    // in between. For a drag by 100,60 each step is 20,12, and the last one lands exactly on the
    // target.
    void drag(const QPoint &from, const QPoint &to)
    {
        Desktop::xdotool({ "mousemove", QString::number(from.x()), QString::number(from.y()) });
        QTest::qWait(100);
        Desktop::xdotool({ "mousedown", "1" });
        QTest::qWait(100);
        for (int step = 1; step <= 5; ++step) {
            const QPoint p = from + (to - from) * step / 5;
            Desktop::xdotool({ "mousemove", QString::number(p.x()), QString::number(p.y()) });
            QTest::qWait(60);
        }
        Desktop::xdotool({ "mouseup", "1" });
        QTest::qWait(400);
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
        m_home = m_env.root() + "/user";
        const QString folder = m_home + "/.local/share/QZ7 Software/QZ7 DudodiRedur/";
        QDir().mkpath(folder);
        m_db = folder + "QZ7DudodiRedur.data";
        QCOMPARE(Database::OpenDatabase("e2e", m_db).versionAfter, 400);
        QSqlQuery q(QSqlDatabase::database("e2e"));
        // WP_R and WP_B lie one past the last pixel: 200 to 460 and 200 to 440 make a note of 260
        // by 240. The handles start at 0, so a later non-zero value comes from the running
        // program.
        QVERIFY(q.exec("INSERT INTO Notes (UniqueID, RVFData, SkinID, WHandle, LockData, HasTask, "
                       "Minimized, DontHide,"
                       " StayOnTop, WP_L, WP_T, WP_R, WP_B, WPM_H, WPM_W) VALUES"
                       " ('2026010100000001', '<p>Buy milk</p><p>Call Anna at 5</p>', 1, 0, '0', "
                       "0, 0, 0, 0, 200, 200, 460, 440, 0, 0),"
                       " ('2026010100000002', '<p>Finish the report</p>', 5, 0, '0', 0, 0, 0, 0, "
                       "700, 220, 950, 470, 0, 0)"));
        m_program = std::make_unique<ProgramProcess>(m_home, QString());
        // The xcb platform gives the program real X windows, which xdotool can find and drive.
        m_program->setEnv("QT_QPA_PLATFORM", "xcb");
        QVERIFY(m_program->start());
    }

    void cleanupTestCase()
    {
        // There is nothing to end when the tests were skipped or when the last test has already
        // ended the program.
        if (m_program) {
            m_program->terminate();
            m_program->waitForEnd(10000);
        }
        QSqlDatabase::removeDatabase("e2e");
    }

    void notesOpenWithTheirShadow()
    {
        const quint64 a = waitForWindow("2026010100000001");
        QVERIFY(a);
        QVERIFY(waitForWindow("2026010100000002"));
        // Tried repeatedly, as the window may be viewable before it has its final place and size.
        QTRY_COMPARE(noteRect(a), QRect(200, 200, 260, 240));
        QTest::qWait(300);
        verifyShadow(a);
    }

    void draggingTheTitleMovesNoteAndShadow()
    {
        const quint64 a = handleOf("2026010100000001");
        const QRect before = noteRect(a);
        // The drag starts 10 pixels below the top, in the middle of the 20 pixel title bar, and
        // goes 100 right and 60 down.
        drag(before.topLeft() + QPoint(80, 10), before.topLeft() + QPoint(180, 70));
        // The window system takes the move over once the pointer has left
        // the drag threshold, so the note may trail by that much.
        QTRY_VERIFY((noteRect(a).topLeft() - (before.topLeft() + QPoint(100, 60))).manhattanLength()
                    <= 2 * 16);
        // An unchanged size shows that the drag moved the note and did not catch an edge.
        QCOMPARE(noteRect(a).size(), before.size());
        verifyShadow(a);
    }

    void draggingTheCornerResizesWithinTheLimits()
    {
        const quint64 a = handleOf("2026010100000001");
        const QRect before = noteRect(a);
        // Grabs 2 pixels inside the corner and ends 78,58 outside it, so the pointer travels 80,60
        // and the note should grow by as much.
        drag(before.bottomRight() - QPoint(2, 2), before.bottomRight() + QPoint(78, 58));
        QTRY_VERIFY(qAbs(noteRect(a).width() - (before.width() + 80)) <= 3);
        QVERIFY(qAbs(noteRect(a).height() - (before.height() + 60)) <= 3);
        QCOMPARE(noteRect(a).topLeft(), before.topLeft());
        // The new size takes the shadow and the region the pointer passes.
        verifyShadow(a);

        const QRect big = noteRect(a);
        // The pointer ends 20 pixels from the top left corner, far below the smallest size, so the
        // note has to stop at its limit: 130 to 140 wide and 60 to 70 high.
        drag(big.bottomRight() - QPoint(2, 2), big.topLeft() + QPoint(20, 20));
        QTRY_VERIFY(noteRect(a).width() >= 130 && noteRect(a).height() >= 60);
        QVERIFY(noteRect(a).width() <= 140 && noteRect(a).height() <= 70);
        // Back to a comfortable size for the next steps.
        const QRect small = noteRect(a);
        // Leaves a note of roughly 283 by 243, large enough for the title bar clicks in the tests
        // below.
        drag(small.bottomRight() - QPoint(2, 2), small.topLeft() + QPoint(280, 240));
        QTRY_VERIFY(noteRect(a).width() > 250);
    }

    void doubleClickOnTheTitleCollapsesAndExpands()
    {
        const quint64 a = handleOf("2026010100000001");
        const QRect full = noteRect(a);
        const QPoint title = full.topLeft() + QPoint(90, 10);
        Desktop::xdotool({ "mousemove", QString::number(title.x()), QString::number(title.y()) });
        QTest::qWait(100);
        Desktop::xdotool({ "click", "--repeat", "2", "--delay", "80", "1" });
        QTRY_COMPARE(noteRect(a).height(), 20);
        // The window is higher than the note it shows: 20 pixels of title bar and 26 of room for
        // the shadow above and below.
        QCOMPARE(Desktop::geometry(a).height(), 46);
        verifyShadow(a);
        Desktop::xdotool({ "mousemove", QString::number(title.x()), QString::number(title.y()) });
        // The pause keeps the next two clicks from being counted together with the first pair.
        QTest::qWait(600);
        Desktop::xdotool({ "click", "--repeat", "2", "--delay", "80", "1" });
        QTRY_COMPARE(noteRect(a).height(), full.height());
    }

    void pinnedNoteStaysAboveAnotherWindow()
    {
        const quint64 a = handleOf("2026010100000001");
        const QRect note = noteRect(a);
        QProcess clock;
        // The clock is placed 40 pixels in from the note's corner. It overlaps the note but leaves
        // the 20 pixel title bar, and so the pin, free to be clicked.
        clock.start("xclock",
                    { "-geometry",
                      QStringLiteral("300x300+%1+%2").arg(note.x() + 40).arg(note.y() + 40) });
        QVERIFY(clock.waitForStarted());
        QString clockId;
        // The process has started before its window exists, so the window is searched for up to 50
        // times, 100 ms apart.
        for (int i = 0; i < 50 && clockId.isEmpty(); ++i) {
            QTest::qWait(100);
            clockId =
                    Desktop::run("xdotool", { "search", "--class", "xclock" }).split('\n').value(0);
        }
        QVERIFY(!clockId.isEmpty());
        const quint64 clockWindow = clockId.toULongLong();
        // The list runs from the bottom window to the top one. Both have to be in it, because
        // indexOf gives -1 for a missing window, which would otherwise pass as the lowest.
        auto above = [&](quint64 top, quint64 bottom) {
            const QList<quint64> order = Desktop::stacking();
            return order.indexOf(top) > order.indexOf(bottom) && order.contains(top)
                    && order.contains(bottom);
        };
        Desktop::xdotool({ "windowactivate", "--sync", clockId });
        // Before it is pinned, the note must go below the activated clock. Otherwise the same
        // check after pinning would prove nothing.
        QTRY_VERIFY(above(clockWindow, a));

        // The pin icon sits 41 pixels from the right edge of the title bar.
        const QRect now = noteRect(a);
        const QPoint pin(now.right() - 41 + 8, now.top() + 11);
        Desktop::xdotool({ "mousemove", QString::number(pin.x()), QString::number(pin.y()) });
        QTest::qWait(100);
        Desktop::xdotool({ "click", "1" });
        QTest::qWait(300);
        // Activating the clock again would raise it over an ordinary note, so the note stays on
        // top only if the pin works.
        Desktop::xdotool({ "windowactivate", "--sync", clockId });
        QTest::qWait(300);
        QTRY_VERIFY(above(a, clockWindow));

        Desktop::screenshot(Desktop::artifactsFolder() + "/notes-desktop.png");
        // The clock has to be gone before the next test, which looks at the pixels and windows
        // beside the note.
        clock.kill();
        clock.waitForFinished();
    }

    void shadowFollowsTheCompositor()
    {
        const quint64 a = handleOf("2026010100000001");
        const QRect note = noteRect(a);
        const QList<qint64> compositors = Desktop::processesOnThisDisplay("xcompmgr");
        // Checked before first() is called, which needs a list that is not empty.
        QCOMPARE(compositors.size(), 1);
        ::kill(pid_t(compositors.first()), SIGTERM);
        // Without a compositor the margin would show black: the window
        // shrinks to the note, which stays where it was.
        QTRY_COMPARE(Desktop::geometry(a), note);

        // The desktop's compositor comes back for the tests that follow; it
        // ends with the X server. It holds none of the test's output pipes,
        // or the test would seem to run on until it ends.
        QProcess compositor;
        compositor.setProgram("xcompmgr");
        compositor.setStandardInputFile(QProcess::nullDevice());
        compositor.setStandardOutputFile(QProcess::nullDevice());
        compositor.setStandardErrorFile(QProcess::nullDevice());
        // Started detached, so the compositor goes on running when this QProcess object is
        // destroyed.
        QVERIFY(compositor.startDetached());
        // With compositing back, the window grows again by the shadow's room on its sides while
        // the note inside keeps its place.
        QTRY_COMPARE(Desktop::geometry(a), note.marginsAdded(Desktop::NoteShadowRoom));
        QTest::qWait(300);
        verifyShadow(a);
    }

    // Has to stay the last test, as it ends the program that the others share.
    void geometryIsStoredAtExit()
    {
        const quint64 a = handleOf("2026010100000001");
        const QRect last = noteRect(a);
        m_program->terminate();
        QVERIFY(m_program->waitForEnd(10000));
        // An exit code of 0 shows that the program closed in the normal way after being told to
        // terminate.
        QCOMPARE(m_program->exitCode(), 0);
        QSqlQuery q(QSqlDatabase::database("e2e"));
        QVERIFY(q.exec("SELECT WP_L, WP_T, WP_R, WP_B, StayOnTop, WHandle FROM Notes WHERE "
                       "UniqueID = '2026010100000001'")
                && q.next());
        // The stored right and bottom are one past the note, while this QRect constructor takes
        // the last pixel inside, hence the minus 1. A stored 200 to 460 gives a right edge of 459
        // and a width of 260.
        QCOMPARE(QRect(QPoint(q.value(0).toInt(), q.value(1).toInt()),
                       QPoint(q.value(2).toInt() - 1, q.value(3).toInt() - 1)),
                 last);
        // The pin was set in pinnedNoteStaysAboveAnotherWindow and must have reached the row. The
        // handle is back to 0, since its window no longer exists.
        QCOMPARE(q.value(4).toInt(), 1);
        QCOMPARE(q.value(5).toInt(), 0);
        m_program.reset();
    }
};

DD_TEST_GUILESS_MAIN(TestNotesDesktop)
#include "tst_e2e_notes_desktop.moc"
