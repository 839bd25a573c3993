/*
 * Drives the program with hotkeys, keys and clicks, and checks the result both on screen and in
 * its database, which the test reads through its own connection "e2e". initTestCase() writes the
 * settings and two notes before the program starts. The slots build on each other: the first
 * leaves the report note open and the milk note hidden, the second deletes and restores the report
 * and then shows all notes, and the third needs the milk note on screen and an empty recycle bin.
 */
#include "DesktopTools.h"
#include "ProgramProcess.h"
#include "TestMain.h"
#include "store/uDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using Desktop::click;
using Desktop::key;
using Desktop::windowNamed;

// Finding a hidden note by a word, and getting a deleted note back from the
// recycle bin, with the real program on the test desktop.
class TestSearchDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    QString m_home;
    std::unique_ptr<ProgramProcess> m_program;

    // These ids must match the ones written out in the INSERT of initTestCase().
    static constexpr auto Milk = "2026010100000001";
    static constexpr auto Report = "2026010100000002";

    // Gives the first column of the first row. No row or a failed query gives an invalid QVariant,
    // which converts to 0 or an empty string, so handleOf() reports a missing note just like one
    // without a window.
    QVariant value(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database("e2e"));
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    quint64 handleOf(const QString &id)
    {
        return value(QStringLiteral("SELECT WHandle FROM Notes WHERE UniqueID = '%1'").arg(id))
                .toULongLong();
    }
    // A handle in the database alone does not prove that the window is shown, so the window itself
    // is asked as well.
    bool onScreen(const QString &id)
    {
        const quint64 handle = handleOf(id);
        return handle != 0 && Desktop::isViewable(handle);
    }

    std::optional<QRect> trayIcon() { return Desktop::trayIcon(); }
    std::optional<QRect> controlPanel() { return Desktop::controlPanel(); }

    // Opens the recycle bin from the Control Panel's Options menu; its
    // window id, empty when it did not come.
    QString openRecycleBin()
    {
        // Options, then from the bottom: Import notes..., Program Settings,
        // Recycle Bin.
        QTest::qWait(1200);
        // The icon must exist here, since the optional is not tested; initTestCase() has waited
        // for it.
        click(trayIcon()->center());
        if (!QTest::qWaitFor([&] { return controlPanel().has_value(); }, 5000))
            return {};
        // The offset of the Options button is taken from the panel's corner, so it holds wherever
        // the panel opens.
        click(controlPanel()->topLeft() + QPoint(222, 25));
        QTest::qWait(500);
        // In a menu just opened the first Up lands on the last entry, so the third reaches the
        // third from the bottom. A new entry below Recycle Bin would need one more key.
        key("Up");
        key("Up");
        key("Up");
        key("Return");
        // The result of the wait is dropped because an empty bin already tells the caller that the
        // window did not come.
        QString bin;
        (void)QTest::qWaitFor([&] { return !(bin = windowNamed("^Recycle Bin$")).isEmpty(); },
                              10000);
        return bin;
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
        m_home = m_env.root() + "/user";
        const QString folder = m_home + "/.local/share/QZ7 Software/QZ7 DudodiRedur/";
        // QFile creates the file but not its folders, so the path has to exist before open().
        QDir().mkpath(folder);
        // The close box deletes a note, which goes into the recycle bin; the
        // hotkeys are those a new profile gets.
        QFile settings(folder + "dudodiredur.ini");
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[frmSettings]\ngeneral_chkDeleteOnClose_Checked=True\n"
                       "hotkeys_hkSearch_HotKey=49222\nhotkeys_hkShowNotes_HotKey=49235\n"
                       "hotkeys_hkHideNotes_HotKey=49224\n");
        settings.close();
        // Opening the database also has to bring it to its current version, as the INSERT below
        // needs the tables.
        QCOMPARE(Database::OpenDatabase("e2e", folder + "QZ7DudodiRedur.data").versionAfter, 400);
        QSqlQuery q(QSqlDatabase::database("e2e"));
        // WP_L, WP_T, WP_R and WP_B are edges, not a size: 150, 150, 410, 390 is a note 260 wide
        // and 240 high. The two notes lie apart so that neither covers the other's close box.
        // WHandle starts at 0, so a handle seen later comes from the running program.
        QVERIFY(q.exec(
                "INSERT INTO Notes (UniqueID, RVFData, SkinID, WHandle, LockData, HasTask, "
                "Minimized, DontHide, StayOnTop, WP_L, WP_T, WP_R, WP_B, WPM_H, WPM_W) VALUES"
                " ('2026010100000001', '<p>Buy milk</p>', 1, 0, '0', 0, 0, 0, 0, 150, 150, "
                "410, 390, 0, 0),"
                " ('2026010100000002', '<p>Finish the <b>quarterly</b> report</p>', 5, 0, "
                "'0', 0, 0, 0, 0, 600, 200, 860, 440, 0, 0)"));
        m_program = std::make_unique<ProgramProcess>(m_home, QString());
        // The environment has to be set before start() to reach the process.
        m_program->setEnv("QT_QPA_PLATFORM", "xcb");
        QVERIFY(m_program->start());
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(Milk) && onScreen(Report), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(trayIcon().has_value(), 15000);
    }

    void cleanupTestCase()
    {
        if (m_program) {
            m_program->terminate();
            m_program->waitForEnd(10000);
        }
        // value() keeps its query and connection local, so nothing uses the connection any more
        // when it is removed.
        QSqlDatabase::removeDatabase("e2e");
    }

    void hotkeyFindsTheHiddenNote()
    {
        key("ctrl+alt+h");
        // Hiding a note sets its stored handle back to 0, which is what the test waits for.
        QTRY_VERIFY(handleOf(Milk) == 0 && handleOf(Report) == 0);

        key("ctrl+alt+f");
        QString search;
        QTRY_VERIFY_WITH_TIMEOUT(!(search = windowNamed("^Search$")).isEmpty(), 10000);
        Desktop::xdotool({ "windowactivate", "--sync", search });
        // Capitals on purpose: the note says "report", so the search must ignore case.
        Desktop::xdotool({ "type", "--delay", "20", "REPORT" });
        QTest::qWait(300);
        // The scope starts at the Control Panel's group; all notes is the
        // first entry.
        key("Tab");
        key("Home");
        Desktop::screenshot(Desktop::artifactsFolder() + "/search-window.png");
        key("Return");
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(Report), 10000);
        // The note without the word has to stay hidden, or the search would merely have shown
        // everything.
        QVERIFY(!onScreen(Milk));
        QTRY_VERIFY(windowNamed("^Search$").isEmpty());
    }

    void restoredNoteComesBackWithItsText()
    {
        const quint64 handle = handleOf(Report);
        QVERIFY(handle);
        // Taken before the note is deleted: it locates the close box now and is the place the
        // restored note must have at the end.
        const QRect note = Desktop::noteRect(handle);
        // The close box sits 21 pixels from the right of the title bar.
        click(QPoint(note.right() + 1 - 21 + 8, note.top() + 3 + 8));
        QTRY_COMPARE(value("SELECT count(*) FROM Recycled").toInt(), 1);
        // Together with the count above this shows that the note was moved, not copied, into the
        // bin.
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM Notes WHERE UniqueID = '%1'")
                               .arg(Report))
                         .toInt(),
                 0);

        const QString bin = openRecycleBin();
        QVERIFY(!bin.isEmpty());
        QTest::qWait(1200); // the preview fills half a second after the window shows
        Desktop::screenshot(Desktop::artifactsFolder() + "/recycle-bin.png");

        // Enter restores the note focused in the list.
        Desktop::xdotool({ "windowactivate", "--sync", bin });
        key("Return");
        QTRY_COMPARE(value("SELECT count(*) FROM Recycled").toInt(), 0);
        key("Escape");
        QTRY_VERIFY(windowNamed("^Recycle Bin$").isEmpty());

        // A restored note gets a new UniqueID, so it is found as the one row that is not the milk
        // note.
        const QString restored =
                value(QStringLiteral("SELECT UniqueID FROM Notes WHERE UniqueID <> '%1'").arg(Milk))
                        .toString();
        QVERIFY(!restored.isEmpty());
        QVERIFY(restored != QLatin1String(Report));
        // Show-all makes sure the restored note has a window, without which its rectangle could
        // not be compared.
        key("ctrl+alt+s");
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(restored), 10000);
        QTest::qWait(500);
        Desktop::screenshot(Desktop::artifactsFolder() + "/restored-note.png");
        QCOMPARE(Desktop::noteRect(handleOf(restored)), note);
        // The word stands whole inside its <b> tags, so it can be looked for in the stored markup.
        QVERIFY(QString::fromUtf8(value(QStringLiteral("SELECT RVFData FROM Notes WHERE UniqueID "
                                                       "= '%1'")
                                                .arg(restored))
                                          .toByteArray())
                        .contains("quarterly"));
    }

    void noteDeletedWhileTheBinIsOpenShowsInIt()
    {
        QCOMPARE(value("SELECT count(*) FROM Recycled").toInt(), 0);
        // The milk note is on screen because the previous slot ended with show-all.
        QTRY_VERIFY_WITH_TIMEOUT(onScreen(Milk), 10000);
        // The bin is opened while it is still empty, so what it lists later must have arrived
        // while it was open.
        const QString bin = openRecycleBin();
        QVERIFY(!bin.isEmpty());
        // Out of the way of the note's close box.
        Desktop::xdotool({ "windowmove", "--sync", bin, "900", "520" });
        QTest::qWait(700);

        const QRect note = Desktop::noteRect(handleOf(Milk));
        // right() is the last pixel inside the rectangle, so + 1 gives the outer edge, - 21 the
        // left side of the close box and + 8 a point within it. For a note at x 150 with a width
        // of 260, right() is 409 and the click goes to x 397, 11 pixels below the top.
        click(QPoint(note.right() + 1 - 21 + 8, note.top() + 3 + 8));
        QTRY_COMPARE(value("SELECT count(*) FROM Recycled").toInt(), 1);
        QTest::qWait(1000);
        Desktop::screenshot(Desktop::artifactsFolder() + "/recycle-bin-live.png");

        // The bin lists the note it was opened without: Enter restores it.
        Desktop::xdotool({ "windowactivate", "--sync", bin });
        key("Return");
        QTRY_COMPARE(value("SELECT count(*) FROM Recycled").toInt(), 0);
        // Looked up by its text because the id changes on restoring; exactly 1 also rules out a
        // second copy.
        QCOMPARE(value("SELECT count(*) FROM Notes WHERE CAST(RVFData AS TEXT) LIKE '%Buy milk%'")
                         .toInt(),
                 1);
        key("Escape");
        QTRY_VERIFY(windowNamed("^Recycle Bin$").isEmpty());
    }
};

DD_TEST_MAIN(TestSearchDesktop)
#include "tst_e2e_search_desktop.moc"
