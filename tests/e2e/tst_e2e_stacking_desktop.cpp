#include "NotesProfile.h"
#include "TestMain.h"

#include <QFile>
#include <QSqlQuery>

using Desktop::click;
using Desktop::key;
using Desktop::windowNamed;

// Five pinned notes spread over the screen, and every window of the real
// program opened in turn: each must come up above all five notes, as the
// window manager stacks them, with a title short enough to be read.
class TestStackingDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    std::unique_ptr<NotesProfile> m_profile;

    // No note covers another; together they cover the middle of the screen,
    // where the program's windows open.
    const QList<QRect> m_notes { { 250, 200, 360, 300 },
                                 { 990, 200, 360, 300 },
                                 { 250, 520, 360, 300 },
                                 { 990, 520, 360, 300 },
                                 { 620, 350, 360, 300 } };

    // Places inside Program Settings' client area (see the settings test).
    static QPoint pageButtonAt(int page) { return QPoint(8 + page * 97 + 46, 30); }
    static constexpr QPoint CloseAt { 445, 424 };
    static constexpr QPoint CreateBackupAt { 50, 97 };
    static constexpr QPoint RestoreBackupAt { 125, 97 };

    QList<quint64> noteWindows() const
    {
        QList<quint64> handles;
        for (const NotesProfile::Row &row : m_profile->rows())
            handles << row.handle;
        return handles;
    }

    quint64 firstNote() const { return m_profile->rows().value(NotesProfile::idOf(1)).handle; }

    static QString netWmName(const QString &window)
    {
        const QString out = Desktop::run("xprop", { "-id", window, "_NET_WM_NAME" });
        const qsizetype from = out.indexOf('"');
        return from < 0 ? QString() : out.mid(from + 1, out.lastIndexOf('"') - from - 1);
    }

    static QString netWmState(quint64 window)
    {
        return Desktop::run("xprop", { "-id", QString::number(window), "_NET_WM_STATE" });
    }

    // Waits for the window with the title, then checks that the window
    // manager stacks it above every note and that its title is the one
    // given, without anything appended. Empty on success, else what failed.
    QString aboveAllNotes(const QString &title, QString *id = nullptr)
    {
        const QString pattern = '^' + QRegularExpression::escape(title) + '$';
        QString window;
        if (!NotesProfile::waitFor(10000,
                                   [&] { return !(window = windowNamed(pattern)).isEmpty(); }))
            return QStringLiteral("no window \"%1\"").arg(title);
        if (id)
            *id = window;
        QTest::qWait(500);
        const QString name = netWmName(window);
        if (name != title)
            return QStringLiteral("\"%1\" is titled \"%2\"").arg(title, name);
        const QList<quint64> stack = Desktop::stacking();
        const qsizetype at = stack.indexOf(window.toULongLong());
        if (at < 0)
            return QStringLiteral("\"%1\" is not in the window manager's list").arg(title);
        const QList<quint64> notes = noteWindows();
        if (notes.size() != m_notes.size())
            return QStringLiteral("%1 notes open").arg(notes.size());
        for (quint64 note : notes) {
            const qsizetype noteAt = stack.indexOf(note);
            if (noteAt < 0 || noteAt > at) {
                Desktop::screenshot(Desktop::artifactsFolder() + "/stacking-failed.png");
                return QStringLiteral("\"%1\" is under the note 0x%2").arg(title).arg(note, 0, 16);
            }
        }
        return {};
    }

    static bool gone(const QString &title)
    {
        const QString pattern = '^' + QRegularExpression::escape(title) + '$';
        return NotesProfile::waitFor(5000, [&] { return windowNamed(pattern).isEmpty(); });
    }

    static void activate(const QString &id)
    {
        Desktop::xdotool({ "windowactivate", "--sync", id });
        QTest::qWait(300);
    }

    // The Control Panel's Options menu, then an item counted with the arrow
    // keys: downs from the top (Exit is the first), or ups from the bottom
    // (Import notes... is the last).
    static void chooseOption(int downs, int ups = 0)
    {
        QTest::qWait(1200); // the tray pops the panel up again only after a pause
        click(Desktop::trayIcon()->center());
        QVERIFY(NotesProfile::waitFor(5000, [] { return Desktop::controlPanel().has_value(); }));
        click(Desktop::controlPanel()->topLeft() + QPoint(222, 25));
        QTest::qWait(400);
        for (int i = 0; i < downs; ++i)
            key("Down");
        for (int i = 0; i < ups; ++i)
            key("Up");
        key("Return");
    }

    // The first note's menu, then an item of its Settings submenu (Reminder
    // is the first, Lock the second). Nothing is selected and the clipboard
    // is empty: Cut, Copy and Paste are disabled, so Settings is the third
    // item the arrow keys reach.
    void chooseNoteSetting(int item)
    {
        const QRect note = Desktop::noteRect(firstNote());
        click(note.topLeft() + QPoint(60, 80));
        click(note.topLeft() + QPoint(60, 80), "3");
        QTest::qWait(400);
        for (int i = 0; i < 3; ++i)
            key("Down");
        key("Right");
        for (int i = 1; i < item; ++i)
            key("Down");
        key("Return");
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
        m_profile = std::make_unique<NotesProfile>(m_env.root() + "/user", "stacking");
        QVERIFY(m_profile->create());
        QFile settings(m_profile->dataFolder() + "dudodiredur.ini");
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[frmSettings]\ngeneral_PopupQuickStart=0\n"
                       "hotkeys_hkSearch_HotKey=49222\nhotkeys_hkShowNotes_HotKey=49235\n"
                       "hotkeys_hkHideNotes_HotKey=49224\n");
        settings.close();
        for (int i = 0; i < m_notes.size(); ++i)
            QVERIFY(m_profile->addNote(i + 1, m_notes[i],
                                       QStringLiteral("<p>Pinned note %1</p>").arg(i + 1)));
        QSqlQuery pin(m_profile->db());
        QVERIFY(pin.exec("UPDATE Notes SET StayOnTop = 1"));
        QVERIFY(m_profile->start());
        QVERIFY(m_profile->waitUntilAllShown(15000));
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::trayIcon().has_value(), 15000);
        for (quint64 note : noteWindows())
            QVERIFY(netWmState(note).contains("_NET_WM_STATE_ABOVE"));
    }

    void cleanupTestCase()
    {
        if (m_profile)
            QVERIFY(m_profile->terminate());
        m_profile.reset();
    }

    void searchWindow()
    {
        key("ctrl+alt+f");
        QString id;
        const QString failed = aboveAllNotes("Search", &id);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        Desktop::screenshot(Desktop::artifactsFolder() + "/stacking-search.png");
        activate(id);
        key("Escape");
        QVERIFY(gone("Search"));
    }

    // The windows of the Options menu; the exit question is answered No.
    void optionsWindows_data()
    {
        QTest::addColumn<int>("downs");
        QTest::addColumn<int>("ups");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("close");
        QTest::newRow("exit question") << 1 << 0 << "Confirm"
                                       << "Escape";
        QTest::newRow("about") << 2 << 0 << "About"
                               << "Escape";
        QTest::newRow("quick start guide") << 4 << 0 << "Quick Start Guide"
                                           << "alt+F4";
        QTest::newRow("recycle bin") << 0 << 3 << "Recycle Bin"
                                     << "Escape";
    }
    void optionsWindows()
    {
        QFETCH(int, downs);
        QFETCH(int, ups);
        QFETCH(QString, title);
        QFETCH(QString, close);
        chooseOption(downs, ups);
        QString id;
        const QString failed = aboveAllNotes(title, &id);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        activate(id);
        key(close);
        QVERIFY(gone(title));
        QVERIFY(m_profile->program()->running());
    }

    // Program Settings, the backup's file dialogs, the restore warning and
    // the message that the chosen file is no backup.
    void settingsAndBackupDialogs()
    {
        const QString notABackup = m_env.root() + "/not-a-backup.zip";
        QFile file(notABackup);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("only text");
        file.close();

        chooseOption(0, 2); // Program Settings, just above Import notes...
        QString settings;
        QString failed = aboveAllNotes("Settings", &settings);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        const QRect dialog = Desktop::geometry(settings.toULongLong());
        click(dialog.topLeft() + pageButtonAt(4));

        click(dialog.topLeft() + CreateBackupAt);
        QString id;
        failed = aboveAllNotes("Create notes backup", &id);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        activate(id);
        key("Escape");
        QVERIFY(gone("Create notes backup"));

        activate(settings);
        click(dialog.topLeft() + RestoreBackupAt);
        failed = aboveAllNotes("Restore from backup", &id);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        activate(id);
        key("ctrl+a");
        Desktop::xdotool({ "type", "--delay", "10", notABackup });
        key("Return");
        failed = aboveAllNotes("Confirm", &id);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        Desktop::screenshot(Desktop::artifactsFolder() + "/stacking-restore-warning.png");
        activate(id);
        key("alt+y");
        failed = aboveAllNotes("Warning", &id);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        activate(id);
        key("Return");
        QVERIFY(gone("Warning"));

        activate(settings);
        click(dialog.topLeft() + CloseAt);
        QVERIFY(gone("Settings"));
    }

    // Dialogs of one note, which lowers its own pin while they are open,
    // under the other pinned notes.
    void noteDialogs_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("title");
        QTest::newRow("reminder") << 1 << "Reminder options";
        QTest::newRow("lock") << 2 << "Lock";
    }
    void noteDialogs()
    {
        QFETCH(int, item);
        QFETCH(QString, title);
        chooseNoteSetting(item);
        QString id;
        const QString failed = aboveAllNotes(title, &id);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        activate(id);
        key("Escape");
        QVERIFY(gone(title));
    }

    void findOnNote()
    {
        const QRect note = Desktop::noteRect(firstNote());
        click(note.topLeft() + QPoint(60, 80));
        key("ctrl+f");
        QString id;
        const QString failed = aboveAllNotes("Find Text...", &id);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        activate(id);
        key("Escape");
        QVERIFY(gone("Find Text..."));
    }
};

DD_TEST_MAIN(TestStackingDesktop)
#include "tst_e2e_stacking_desktop.moc"
