/*
 * Puts a grid of notes into a fresh profile, then repeatedly starts the program, hides and shows
 * all notes by hotkey and ends it. After each hide and each exit the stored rectangles are
 * compared with the places the notes were given at the beginning. The data rows run this once with
 * the compositor and once without, and cleanup() brings the compositor back after each row.
 */
#include "DesktopTools.h"
#include "NotesProfile.h"
#include "TestMain.h"

#include <QProcess>
#include <QtTest>

#include <csignal>

// A hundred notes at their own places survive starts, hide-all and show-all
// with the hotkeys, and orderly exits, at exactly their places: with the
// compositor (notes carry their shadow in the window) and without one.
class TestPositionsDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();

    static constexpr int NoteCount = 100;
    static constexpr int Cycles = 3;

    // Ten columns, 150 pixels apart, and rows 90 apart; at 140x80 the notes keep a gap of 10 and
    // never overlap. Note 37 is in column 7, row 3, at 1070,290; the last one, 99, is at 1370,830.
    static QRect placeOf(int i) { return QRect(20 + (i % 10) * 150, 20 + (i / 10) * 90, 140, 80); }

    static void stopCompositor()
    {
        for (qint64 pid : Desktop::processesOnThisDisplay(QStringLiteral("xcompmgr")))
            ::kill(pid_t(pid), SIGTERM);
        // kill() only sends the signal, so the notes must not be started until the process has
        // really gone.
        QVERIFY(NotesProfile::waitFor(5000, [] {
            return Desktop::processesOnThisDisplay(QStringLiteral("xcompmgr")).isEmpty();
        }));
    }

    // The desktop's compositor comes back for the tests that follow; it
    // holds none of the test's output pipes.
    static void startCompositor()
    {
        // After the row that kept its compositor there is nothing to do, and a second one must not
        // be started beside it.
        if (!Desktop::processesOnThisDisplay(QStringLiteral("xcompmgr")).isEmpty())
            return;
        QProcess compositor;
        compositor.setProgram(QStringLiteral("xcompmgr"));
        compositor.setStandardInputFile(QProcess::nullDevice());
        compositor.setStandardOutputFile(QProcess::nullDevice());
        compositor.setStandardErrorFile(QProcess::nullDevice());
        // Detached, because the QProcess is local and its destructor would kill a child started
        // the normal way.
        compositor.startDetached();
        NotesProfile::waitFor(5000, [] {
            return !Desktop::processesOnThisDisplay(QStringLiteral("xcompmgr")).isEmpty();
        });
    }

    // Every row whose rectangle is no longer its place, as "id: now (was)".
    static QStringList moved(const NotesProfile &profile)
    {
        QStringList list;
        // One snapshot for the whole list, so all notes are judged by the same state of the
        // database.
        const QHash<QString, NotesProfile::Row> rows = profile.rows();
        for (int i = 0; i < NoteCount; ++i) {
            const QRect now = rows.value(NotesProfile::idOf(i)).rect;
            // Compares the size as well as the position, so a note that only grew or shrank is
            // reported too.
            if (now != placeOf(i)) {
                // Note 37 shifted right by 4 pixels reads "37: 1074,290 140x80 (was 1070,290)".
                // The old size is left out as it is the same for every note.
                list << QStringLiteral("%1: %2,%3 %4x%5 (was %6,%7)")
                                .arg(i)
                                .arg(now.x())
                                .arg(now.y())
                                .arg(now.width())
                                .arg(now.height())
                                .arg(placeOf(i).x())
                                .arg(placeOf(i).y());
            }
        }
        return list;
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
    }

    // Qt Test calls this after every data row, even when a check ended the test early, so a failed
    // row without compositor does not leave the desktop changed.
    void cleanup() { startCompositor(); }

    void placesSurviveHideShowAndExit_data()
    {
        QTest::addColumn<bool>("compositor");
        QTest::newRow("compositor") << true;
        QTest::newRow("no compositor") << false;
    }

    void placesSurviveHideShowAndExit()
    {
        QFETCH(bool, compositor);
        if (!compositor)
            stopCompositor();

        // The row's name becomes its folder ("no compositor" gives "no-compositor"), so the second
        // row does not start with the notes of the first.
        NotesProfile profile(
                m_env.root() + QStringLiteral("/")
                        + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'),
                QStringLiteral("positions"));
        QVERIFY(profile.create());
        for (int i = 0; i < NoteCount; ++i)
            QVERIFY(profile.addNote(i, placeOf(i), QStringLiteral("<p>Note %1</p>").arg(i)));

        // The profile is kept from cycle to cycle and always compared with the first places. An
        // error of one pixel per start therefore adds up instead of becoming the new normal.
        for (int cycle = 1; cycle <= Cycles; ++cycle) {
            QVERIFY(profile.start());
            QVERIFY2(profile.waitUntilAllShown(60000),
                     qPrintable(QStringLiteral("cycle %1: not every note opened").arg(cycle)));
            QTest::qWait(300);

            NotesProfile::hotkey(QStringLiteral("ctrl+alt+h"));
            QVERIFY2(profile.waitUntilAllHidden(30000),
                     qPrintable(QStringLiteral("cycle %1: hide all left notes open").arg(cycle)));
            // The program is still running here, so this checks what hiding stored, apart from
            // what the exit writes later.
            QStringList wrong = moved(profile);
            QVERIFY2(wrong.isEmpty(),
                     qPrintable(QStringLiteral("cycle %1, after hide: %2")
                                        .arg(cycle)
                                        .arg(wrong.join(QStringLiteral("; ")))));

            NotesProfile::hotkey(QStringLiteral("ctrl+alt+s"));
            QVERIFY2(profile.waitUntilAllShown(60000),
                     qPrintable(QStringLiteral("cycle %1: show all left notes closed").arg(cycle)));
            QTest::qWait(300);
            // One picture per data row is enough: positions-compositor.png and
            // positions-plain.png.
            if (cycle == 1)
                Desktop::screenshot(Desktop::artifactsFolder()
                                    + QStringLiteral("/positions-%1.png")
                                              .arg(compositor ? "compositor" : "plain"));

            // The program has to end before the rows are read again, so that the comparison covers
            // whatever it saves on its way out.
            QVERIFY(profile.terminate());
            wrong = moved(profile);
            QVERIFY2(wrong.isEmpty(),
                     qPrintable(QStringLiteral("cycle %1, after exit: %2")
                                        .arg(cycle)
                                        .arg(wrong.join(QStringLiteral("; ")))));
        }
    }
};

DD_TEST_GUILESS_MAIN(TestPositionsDesktop)
#include "tst_e2e_positions_desktop.moc"
