/*
 * Opens the popup menu of one note with real clicks and keys, and finds the menu, toolbar and
 * palette by comparing the top-level windows before and after. What the formatting did is read
 * from the note's saved HTML in the database. The tests share one profile and one note and build
 * on each other: the first leaves the text not bold, the second makes it bold and restarts the
 * program, and the third expects that bold beside its new size. They have to run in the order in
 * which they are declared.
 */
#include "NotesProfile.h"
#include "TestMain.h"

#include <QSqlQuery>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

// The note's popup menu and formatting toolbar in the real program on the
// test desktop, driven with xdotool.
class TestMenuDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    // Created in initTestCase, so it stays null when the test desktop is missing and the tests are
    // skipped.
    std::unique_ptr<NotesProfile> m_profile;
    const QRect m_noteRect { 200, 330, 320, 240 };

    // QVERIFY returns only from this helper. A failed start is recorded as a failure, but the
    // caller goes on with its next line.
    void startProgram() { QVERIFY(m_profile->start()); }

    // Polls the stored handle for up to 100 rounds of 100 ms, about ten seconds, until it is set
    // and its window is viewable. After a timeout it returns the last handle read, which can be 0
    // or belong to a window that is not viewable.
    quint64 noteWindow()
    {
        quint64 handle = 0;
        for (int i = 0; i < 100 && !(handle && Desktop::isViewable(handle)); ++i) {
            QTest::qWait(100);
            handle = m_profile->rows().value(NotesProfile::idOf(1)).handle;
        }
        return handle;
    }

    // The short wait lets the program see the pointer arrive before a click follows at that place.
    static void mouse(const QPoint &at)
    {
        Desktop::xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()) });
        QTest::qWait(120);
    }

    // Viewable top-level windows that were not there before.
    static QList<QRect> newWindows(const QList<std::pair<quint64, QRect>> &before)
    {
        // A window is known only if both its id and its rectangle are unchanged, so an old window
        // that moved or changed size counts as new. The list passed in therefore has to be taken
        // once the note is at rest. Windows up to 20 pixels wide or 10 high are ignored.
        QList<QRect> found;
        for (const auto &[id, rect] : Desktop::topLevels()) {
            bool known = false;
            for (const auto &old : before)
                known = known || (old.first == id && old.second == rect);
            if (!known && rect.width() > 20 && rect.height() > 10 && Desktop::isViewable(id))
                found << rect;
        }
        return found;
    }

    // Gives an empty string both when the query fails and when the note has no row.
    QString savedHtml()
    {
        QSqlQuery q(m_profile->db());
        q.prepare("SELECT RVFData FROM Notes WHERE UniqueID = ?");
        q.addBindValue(NotesProfile::idOf(1));
        if (!q.exec() || !q.next())
            return {};
        return QString::fromUtf8(q.value(0).toByteArray());
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
        m_profile = std::make_unique<NotesProfile>(m_env.root() + "/user", "menu");
        QVERIFY(m_profile->create());
        // The note is stored before the program starts, so that it is there to be opened.
        QVERIFY(m_profile->addNote(1, m_noteRect, "<p>Make this bold please</p>"));
        startProgram();
    }

    void cleanupTestCase() { m_profile.reset(); }

    void rightClickShowsMenuWithToolbarAbove()
    {
        const quint64 note = noteWindow();
        QVERIFY(note);
        const QRect rect = Desktop::noteRect(note);
        const QPoint text = rect.topLeft() + QPoint(60, 60);
        mouse(text);
        Desktop::xdotool({ "click", "1" });
        QTest::qWait(400);
        // Taken after the click that activates the note, so that only what the right click opens
        // counts as new.
        const auto before = Desktop::topLevels();
        Desktop::xdotool({ "click", "3" });
        QList<QRect> shown;
        // The condition is evaluated again at each try, so the list ends up holding the windows of
        // the last try, the one that passed.
        QTRY_VERIFY_WITH_TIMEOUT((shown = newWindows(before)).size() >= 2, 5000);
        // The menu opens at the pointer; the toolbar starts at its left edge,
        // above it.
        std::sort(shown.begin(), shown.end(),
                  [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
        // After sorting by top edge the upper window comes first, which is the toolbar.
        const QRect toolbar = shown.first();
        const QRect menu = shown.last();
        // The distance is the sum of both offsets: 2 pixels right and 2 down is 4 and still
        // passes.
        QVERIFY2((menu.topLeft() - text).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("menu at %1,%2").arg(menu.x()).arg(menu.y())));
        QCOMPARE(toolbar.left(), menu.left());
        QVERIFY(toolbar.bottom() < menu.top());
        QVERIFY(toolbar.width() > 250);
        // The note's pin and close buttons stay uncovered.
        QVERIFY(!toolbar.intersects(QRect(rect.right() + 1 - 41, rect.top() + 3, 36, 16)));
        Desktop::screenshot(Desktop::artifactsFolder() + "/note-menu-toolbar.png");
        // Select all, Group, Settings, Advanced: its submenu with the shortcuts.
        for (int i = 0; i < 4; ++i)
            Desktop::xdotool({ "key", "Down" });
        Desktop::xdotool({ "key", "Right" });
        QTest::qWait(400);
        Desktop::screenshot(Desktop::artifactsFolder() + "/note-menu-advanced.png");
        // Escape in the submenu closes only the submenu; in the menu it
        // closes the menu and the toolbar.
        Desktop::xdotool({ "key", "Escape" });
        QTest::qWait(200);
        // The two windows left are the menu and the toolbar. A count of 0 here would mean that the
        // first Escape had closed everything.
        QCOMPARE(newWindows(before).size(), 2);
        Desktop::xdotool({ "key", "Escape" });
        QTRY_COMPARE(newWindows(before).size(), 0);
        QCOMPARE(NotesProfile::activeWindow(), note);

        // One click on the toolbar's Bold while the menu is open: the menu
        // closes, the toolbar stays and the selection is bold.
        Desktop::xdotool({ "key", "ctrl+a" });
        // The pointer has not moved since the first right click, so the menu and toolbar open at
        // the same place and the toolbar rectangle measured above can be used again.
        Desktop::xdotool({ "click", "3" });
        QTRY_VERIFY_WITH_TIMEOUT(newWindows(before).size() >= 2, 5000);
        QTest::qWait(300);
        mouse(QPoint(toolbar.left() + 209, toolbar.center().y()));
        Desktop::xdotool({ "click", "1" });
        QTest::qWait(400);
        // The one window left is the toolbar. The note must still be the active window, or the
        // Ctrl+S below would not reach it.
        QCOMPARE(newWindows(before).size(), 1);
        QCOMPARE(NotesProfile::activeWindow(), note);
        Desktop::xdotool({ "key", "ctrl+s" });
        // Saving takes a moment after the key, so the database is read repeatedly until the weight
        // shows up.
        QTRY_VERIFY(savedHtml().contains("font-weight:700"));
        // A second click releases Bold again.
        Desktop::xdotool({ "click", "1" });
        QTest::qWait(300);
        Desktop::xdotool({ "key", "ctrl+s" });
        // This also sets up the next test, where Ctrl+B has to turn bold on and not off.
        QTRY_VERIFY(!savedHtml().contains("font-weight:700"));
        Desktop::xdotool({ "key", "Escape" });
        QTRY_COMPARE(newWindows(before).size(), 0);

        // The colour button's arrow opens the palette, on the first click
        // too.
        mouse(text);
        Desktop::xdotool({ "click", "3" });
        QTRY_VERIFY_WITH_TIMEOUT(newWindows(before).size() >= 2, 5000);
        QTest::qWait(300);
        mouse(QPoint(toolbar.right() - 56, toolbar.center().y()));
        Desktop::xdotool({ "click", "1" });
        QList<QRect> palette;
        // The click on the arrow closes the menu and opens the palette, so the count is two again:
        // the toolbar and the palette.
        QTRY_VERIFY_WITH_TIMEOUT((palette = newWindows(before)).size() == 2, 5000);
        QVERIFY(std::any_of(palette.cbegin(), palette.cend(),
                            [](const QRect &r) { return r.height() > 100; }));
        Desktop::screenshot(Desktop::artifactsFolder() + "/note-colour-palette.png");
        Desktop::xdotool({ "key", "Escape" });
        QTest::qWait(400);
        QTRY_COMPARE(newWindows(before).size(), 0);
    }

    void ctrlBBoldsTheSelectionAcrossARestart()
    {
        const quint64 note = noteWindow();
        const QRect rect = Desktop::noteRect(note);
        mouse(rect.topLeft() + QPoint(60, 60));
        Desktop::xdotool({ "click", "1" });
        QTest::qWait(300);
        Desktop::xdotool({ "key", "ctrl+a" });
        QTest::qWait(200);
        Desktop::xdotool({ "key", "ctrl+b" });
        QTest::qWait(300);

        // No Ctrl+S is sent here, so the bold text has to be stored by the program as it ends.
        QVERIFY(m_profile->terminate());
        QTextDocument saved;
        saved.setHtml(savedHtml());
        // The text must be unchanged, which shows that the keys sent to the full selection did not
        // replace it.
        QCOMPARE(saved.toPlainText(), QStringLiteral("Make this bold please"));
        QTextCursor c(&saved);
        // A cursor reports the format of the character before it, so position 3 looks at the k of
        // Make.
        c.setPosition(3);
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));

        startProgram();
        // The restarted program has a new window, so the handle from before the restart must not
        // be used again.
        const quint64 again = noteWindow();
        QVERIFY(again);
        QTest::qWait(500);
        // Still bold after the restarted program has saved the note again.
        QVERIFY(NotesProfile::typeInto(again, Desktop::noteRect(again), "x"));
        Desktop::xdotool({ "key", "ctrl+s" });
        QTest::qWait(600);
        saved.setHtml(savedHtml());
        // The typed x proves that the second run has saved. Without this check the bold found
        // below could still be the text stored by the first run.
        QVERIFY(saved.toPlainText().endsWith("x"));
        QTextCursor d(&saved);
        d.setPosition(3);
        QCOMPARE(d.charFormat().fontWeight(), int(QFont::Bold));
    }

    // Relies on the bold left by the test before, and checks at the end that a new size does not
    // remove it.
    void typedSizeFormatsTheSelection()
    {
        const quint64 note = noteWindow();
        const QRect rect = Desktop::noteRect(note);
        const QPoint text = rect.topLeft() + QPoint(60, 60);
        mouse(text);
        Desktop::xdotool({ "click", "1" });
        QTest::qWait(300);
        Desktop::xdotool({ "key", "ctrl+a" });
        const auto before = Desktop::topLevels();
        Desktop::xdotool({ "click", "3" });
        QList<QRect> shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown = newWindows(before)).size() >= 2, 5000);
        std::sort(shown.begin(), shown.end(),
                  [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
        const QRect toolbar = shown.first();

        // Into the size box while the menu is open, 13 (not in the list),
        // Enter.
        mouse(QPoint(toolbar.left() + 3 + 100 + 1 + 14, toolbar.center().y()));
        Desktop::xdotool({ "click", "1" });
        QTest::qWait(300);
        Desktop::xdotool({ "type", "--delay", "40", "13" });
        Desktop::xdotool({ "key", "Return" });
        QTest::qWait(400);
        // The keyboard is the note's again.
        QTRY_COMPARE(NotesProfile::activeWindow(), note);
        // Sent only once the note is active again, as the size box had the keyboard until Enter.
        Desktop::xdotool({ "key", "ctrl+s" });
        QTest::qWait(600);
        QTextDocument saved;
        saved.setHtml(savedHtml());
        QTextCursor c(&saved);
        c.setPosition(3);
        QCOMPARE(c.charFormat().fontPointSize(), 13.0);
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
    }
};

// QTextDocument works with fonts, which Qt supports only in a GUI application, so the guiless main
// of the neighbouring tests does not fit here.
DD_TEST_MAIN(TestMenuDesktop)
#include "tst_e2e_menu_desktop.moc"
