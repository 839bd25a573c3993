#include "NotesProfile.h"
#include "TestMain.h"

#include <QDateTime>
#include <QImage>
#include <QSqlQuery>

using Desktop::click;
using Desktop::key;
using Desktop::windowNamed;

// The pictures of the README, taken from the real program on the test
// desktop: a few notes of different colours, a note's menu with the
// formatting toolbar, the Control Panel, Program Settings (and its Sync
// page) and the reminder dialog. scripts/update-screenshots copies them into docs/screenshots/.
// Each picture is cut to the part of the (large, empty) desktop that shows
// something; the test fails when what it wanted to show did not appear.
class TestReadmeScreenshots : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    std::unique_ptr<NotesProfile> m_profile;

    struct Note
    {
        int group; // the colour groups made from the shipped skins
        QRect rect;
        const char *html;
    };
    static constexpr int Yellow = 1, Orange = 2, Pink = 4, Blue = 5, Green = 6;
    static constexpr int ReminderNote = 3;
    static constexpr int MenuNote = 4;
    const QList<Note> m_notes {
        { Yellow,
          { 60, 60, 230, 250 },
          "<p><b>Shopping</b></p><ul><li>2 litres of milk</li><li>a dozen eggs</li>"
          "<li>sourdough bread</li><li>tomatoes and basil</li><li>coffee beans</li></ul>" },
        { Blue,
          { 320, 90, 240, 140 },
          "<p>Plumber, Mr Novak</p><p><b>0171 555 0199</b></p><p>calls back after 5 pm</p>" },
        { Green,
          { 590, 60, 260, 200 },
          "<p><b>Friday</b></p><p>– send the tax return</p><p>– book the car service</p>"
          "<p>– pay the rent</p>" },
        { Pink,
          { 180, 340, 250, 150 },
          "<p>Anna's birthday on Sunday: <span style=\"color:#b0306a;\">flowers</span> "
          "and a card</p>" },
        { Orange,
          { 470, 300, 250, 160 },
          "<p>Guest Wi-Fi</p><p>network: <b>Hillside</b></p><p>password: "
          "<b>lemon-tree-42</b></p>" },
    };

    static QRect waitForWindow(const QString &pattern)
    {
        QString id;
        if (!NotesProfile::waitFor(10000, [&] { return !(id = windowNamed(pattern)).isEmpty(); }))
            return {};
        QTest::qWait(600); // painted, and the compositor's shadow drawn
        return Desktop::geometry(id.toULongLong());
    }

    // Viewable top-level windows that were not there before.
    static QList<QRect> newWindows(const QList<std::pair<quint64, QRect>> &before)
    {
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

    // The screen cut to a region; a window manager's frame (title bar and
    // border) around a dialog's client area is given as a margin.
    static bool picture(const QString &name, const QRect &region)
    {
        const QString path = Desktop::artifactsFolder() + "/readme-" + name + ".png";
        const QImage screen = Desktop::screenshot(path);
        const QRect cut = region & screen.rect();
        if (screen.isNull() || cut.isEmpty())
            return false;
        return screen.copy(cut).save(path);
    }
    static QRect withFrame(const QRect &client) { return client.adjusted(-20, -52, 20, 20); }

    quint64 noteWindow(int i) const
    {
        return m_profile->rows().value(NotesProfile::idOf(i)).handle;
    }

    bool exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(m_profile->db());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        return q.exec();
    }

    void openControlPanel()
    {
        QTest::qWait(1200); // the tray pops the panel up again only after a pause
        click(Desktop::trayIcon()->center());
        QVERIFY(NotesProfile::waitFor(5000, [] { return Desktop::controlPanel().has_value(); }));
        QTest::qWait(400);
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
        m_profile = std::make_unique<NotesProfile>(m_env.root() + "/user", "readme");
        QVERIFY(m_profile->create());
        for (int i = 0; i < m_notes.size(); ++i)
            QVERIFY(m_profile->addNote(i + 1, m_notes[i].rect, m_notes[i].html, m_notes[i].group));
        // The to-do list reminds on Friday morning.
        QDateTime friday(QDate::currentDate().addDays(1), QTime(9, 0));
        while (friday.date().dayOfWeek() != Qt::Friday)
            friday = friday.addDays(1);
        QVERIFY(exec("UPDATE Notes SET HasTask = 1 WHERE UniqueID = ?",
                     { NotesProfile::idOf(ReminderNote) }));
        QVERIFY(exec("INSERT INTO Tasks (UniqueID, TaskDateTime, DoRemind, DoSendEMail, "
                     "DoExecProgram, Executed) VALUES (?, ?, 1, 0, 0, 0)",
                     { NotesProfile::idOf(ReminderNote), friday.toString("yyyyMMddHHmm") }));

        QVERIFY(m_profile->start());
        QVERIFY(m_profile->waitUntilAllShown(15000));
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::trayIcon().has_value(), 15000);
        QTest::qWait(1000);
    }

    void cleanupTestCase()
    {
        if (m_profile)
            QVERIFY(m_profile->terminate());
        m_profile.reset();
    }

    void notes()
    {
        QRect all;
        for (int i = 1; i <= m_notes.size(); ++i) {
            const quint64 window = noteWindow(i);
            QVERIFY(window);
            all |= Desktop::geometry(window); // with the shadow's room
        }
        QVERIFY(picture("notes", all.adjusted(-30, -30, 30, 30)));
    }

    void noteMenuWithToolbar()
    {
        const quint64 window = noteWindow(MenuNote);
        const QRect note = Desktop::noteRect(window);
        // A word selected ("flowers"), as one does before formatting it.
        const QPoint inText = note.topLeft() + QPoint(205, 33);
        click(inText);
        Desktop::xdotool({ "click", "--repeat", "2", "--delay", "80", "1" });
        QTest::qWait(300);
        const auto before = Desktop::topLevels();
        click(inText, "3");
        QList<QRect> shown;
        QTRY_VERIFY_WITH_TIMEOUT((shown = newWindows(before)).size() >= 2, 5000);
        QTest::qWait(500);
        QRect region = Desktop::geometry(window);
        for (const QRect &r : std::as_const(shown))
            region |= r;
        QVERIFY(picture("note-menu", region.adjusted(-24, -24, 24, 24)));
        // Escape closes the menu; the toolbar goes with the note's focus.
        key("Escape");
        click(Desktop::noteRect(noteWindow(2)).center());
        QTRY_COMPARE_WITH_TIMEOUT(newWindows(before).size(), 0, 5000);
    }

    // The Control Panel, and Program Settings from its Options menu.
    void controlPanelAndSettings()
    {
        openControlPanel();
        const QRect panel = *Desktop::controlPanel();
        const QRect tray = *Desktop::trayIcon();
        QVERIFY(picture("control-panel", panel.united(tray).adjusted(-60, -40, 40, 40)));

        // Options, then Program Settings: the last standard item, just
        // above Import notes.
        click(Desktop::controlPanel()->topLeft() + QPoint(222, 25));
        QTest::qWait(300);
        key("Up");
        key("Up");
        key("Return");
        const QRect dialog = waitForWindow("^Settings$");
        QVERIFY(dialog.isValid());
        QVERIFY(picture("settings", withFrame(dialog)));

        // The Sync page, filled in as a Nextcloud user sets it up. Escape
        // keeps nothing of it.
        click(dialog.topLeft() + QPoint(370, 30));
        click(dialog.topLeft() + QPoint(23, 76));
        const auto typeInto = [&dialog](const QPoint &field, const QString &text) {
            click(dialog.topLeft() + field);
            Desktop::xdotool({ "type", "--delay", "15", text });
        };
        typeInto({ 300, 103 }, "https://cloud.example.com/remote.php/dav/files/anna/");
        typeInto({ 300, 166 }, "anna");
        typeInto({ 300, 194 }, "correct horse");
        QTest::qWait(400);
        QVERIFY(picture("sync", withFrame(dialog)));
        key("Escape");
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed("^Settings$").isEmpty(), 5000);
    }

    void reminderDialog()
    {
        const QRect note = Desktop::noteRect(noteWindow(ReminderNote));
        // The reminder icon in the note's caption.
        click(note.topLeft() + QPoint(38, 11));
        const QRect dialog = waitForWindow("^Reminder options$");
        QVERIFY(dialog.isValid());
        QVERIFY(picture("reminder", withFrame(dialog)));
        key("Escape");
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed("^Reminder options$").isEmpty(), 5000);
    }
};

DD_TEST_MAIN(TestReadmeScreenshots)
#include "tst_e2e_readme_screenshots.moc"
