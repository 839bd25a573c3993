#include "NotesProfile.h"
#include "TestMain.h"
#include "store/uBackupArchive.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QSqlQuery>
#include <QTextDocument>

using Desktop::click;
using Desktop::key;
using Desktop::windowNamed;

// The Program Settings dialog in the real program on the test desktop: opened
// from the Control Panel, a hotkey changed, a backup made and restored, and a
// hotkey another program holds.
class TestSettingsDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    std::unique_ptr<NotesProfile> m_profile;
    // Away from the middle of the screen, where the dialog opens.
    const QRect m_firstNote { 60, 60, 300, 200 };
    const QRect m_secondNote { 1200, 80, 300, 200 };

    // Places inside the dialog's client area (497 x 447), from its layout:
    // the six page buttons share the toolbar row, Close is at the bottom
    // right.
    static constexpr int HotKeysPage = 2, AdvancedPage = 5;
    static QPoint pageButtonAt(int page) { return QPoint(8 + page * 81 + 38, 30); }
    static constexpr QPoint CloseAt { 445, 424 };
    static constexpr QPoint NewNoteHotKeyAt { 300, 75 };
    static constexpr QPoint SetDefaultsAt { 430, 189 };
    static constexpr QPoint CreateBackupAt { 50, 97 };
    static constexpr QPoint RestoreBackupAt { 125, 97 };

    static QStringList windowsNamed(const QString &pattern)
    {
        return Desktop::run("xdotool", { "search", "--onlyvisible", "--name", pattern })
                .split('\n', Qt::SkipEmptyParts);
    }
    // Waits for a window and gives it the keyboard.
    static QString activated(const QString &pattern, int ms = 10000)
    {
        QString id;
        if (!NotesProfile::waitFor(ms, [&] { return !(id = windowNamed(pattern)).isEmpty(); }))
            return {};
        Desktop::xdotool({ "windowactivate", "--sync", id });
        QTest::qWait(300);
        return id;
    }

    QString iniValue(const QString &key) const
    {
        QSettings ini(m_profile->dataFolder() + "dudodiredur.ini", QSettings::IniFormat);
        return ini.value("frmSettings/" + key).toString();
    }

    // Options of the Control Panel, then Program Settings: the last of the
    // standard items, just above Import notes (Up from no item starts at the
    // bottom, whether Search Notes is enabled or not).
    QRect openSettings()
    {
        QTest::qWait(1200); // the tray pops the panel up again only after a pause
        click(Desktop::trayIcon()->center());
        if (!NotesProfile::waitFor(5000, [] { return Desktop::controlPanel().has_value(); }))
            return {};
        click(Desktop::controlPanel()->topLeft() + QPoint(222, 25));
        QTest::qWait(300);
        key("Up");
        key("Up");
        key("Return");
        const QString id = activated("^Settings$");
        if (id.isEmpty())
            return {};
        return Desktop::geometry(id.toULongLong());
    }

    // The dialog with its frame, cut out of the screen.
    static void picture(const QRect &client, const QString &name)
    {
        const QString path = Desktop::artifactsFolder() + "/" + name;
        const QImage screen = Desktop::screenshot(path);
        screen.copy(client.adjusted(-12, -40, 12, 12)).save(path);
    }

    // The plain texts of the notes, sorted (the program may store the same
    // text in another form when it saves a note).
    QStringList texts()
    {
        QStringList all;
        for (const NotesProfile::Row &row : m_profile->rows()) {
            QTextDocument document;
            document.setHtml(row.text);
            all << document.toPlainText();
        }
        all.sort();
        return all;
    }

    QStringList recycledIds() const
    {
        QStringList ids;
        QSqlQuery q(m_profile->db());
        q.exec("SELECT UniqueID FROM Recycled ORDER BY ID");
        while (q.next())
            ids << q.value(0).toString();
        return ids;
    }

    // The program replaces the database file on a restore: the test's own
    // connection must not hold the old one.
    void reopenDatabase()
    {
        QSqlDatabase db = m_profile->db();
        db.close();
        QVERIFY(db.open());
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
        m_profile = std::make_unique<NotesProfile>(m_env.root() + "/user", "settings");
        QVERIFY(m_profile->create());
        QVERIFY(m_profile->addNote(1, m_firstNote, "<p>Before the backup</p>"));
        QVERIFY(m_profile->addNote(2, m_secondNote, "<p>Second note</p>"));
        QVERIFY(m_profile->start());
        QVERIFY(m_profile->waitUntilAllShown(15000));
        QTRY_VERIFY_WITH_TIMEOUT(Desktop::trayIcon().has_value(), 15000);
    }

    void cleanupTestCase()
    {
        if (m_profile)
            QVERIFY(m_profile->terminate());
        m_profile.reset();
    }

    // Every page looked at; the new-note hotkey typed into its box works
    // after Close.
    void typedHotKeyCreatesNotesAfterClose()
    {
        const QRect dialog = openSettings();
        QVERIFY(dialog.isValid());
        QCOMPARE(dialog.size(), QSize(497, 447));
        static constexpr const char *Pages[] = { "general", "groups", "hotkeys",
                                                 "email",   "sync",   "advanced" };
        for (int page = 0; page < 6; ++page) {
            click(dialog.topLeft() + pageButtonAt(page));
            QTest::qWait(300);
            picture(dialog, QStringLiteral("settings-%1.png").arg(QLatin1String(Pages[page])));
        }

        click(dialog.topLeft() + pageButtonAt(HotKeysPage));
        click(dialog.topLeft() + NewNoteHotKeyAt);
        key("ctrl+alt+m");
        QTest::qWait(300);
        picture(dialog, "settings-hotkeys-typed.png");
        click(dialog.topLeft() + CloseAt);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed("^Settings$").isEmpty(), 5000);
        // Ctrl is 0x4000, Alt 0x8000, and M the key 0x4D.
        QCOMPARE(iniValue("hotkeys_hkNewNote_HotKey"), QStringLiteral("49229"));

        const int before = m_profile->rows().size();
        key("ctrl+alt+m");
        QTRY_COMPARE_WITH_TIMEOUT(m_profile->rows().size(), before + 1, 10000);
        QVERIFY(m_profile->waitUntilAllShown(10000));
    }

    // A backup through the dialogs, notes changed and added, the backup
    // restored: the notes are those of the backup again. Neither closes the
    // notes for good: they stay open through the backup and are open again
    // after the restore.
    void backupRestoredThroughTheDialogs()
    {
        const QString target = m_env.root() + "/my backups";
        QVERIFY(QDir().mkpath(target));
        // The empty note of the test before goes as it closes; the others
        // come back.
        key("ctrl+alt+h");
        QVERIFY(m_profile->waitUntilAllHidden(10000));
        key("ctrl+alt+s");
        QVERIFY(m_profile->waitUntilAllShown(10000));
        const QSet<quint64> shownBefore = NotesProfile::visibleNoteWindows();

        const QRect dialog = openSettings();
        QVERIFY(dialog.isValid());
        click(dialog.topLeft() + pageButtonAt(AdvancedPage));
        click(dialog.topLeft() + CreateBackupAt);
        QVERIFY(!activated("^Create notes backup$").isEmpty());
        picture(Desktop::geometry(windowNamed("^Create notes backup$").toULongLong()),
                "settings-backup-dialog.png");
        key("ctrl+a");
        Desktop::xdotool({ "type", "--delay", "10", target + "/notes" });
        key("Return");
        QVERIFY(!activated("^Information$", 20000).isEmpty());
        key("Return");
        QTRY_VERIFY(windowNamed("^Information$").isEmpty());
        QVERIFY(QFile::exists(target + "/notes.zip"));
        const QStringList backedUp = texts();
        QVERIFY(backedUp.contains("Before the backup"));
        // The same windows are on the screen as before the backup.
        QVERIFY(m_profile->waitUntilAllShown(1000));
        QCOMPARE(NotesProfile::visibleNoteWindows(), shownBefore);
        click(dialog.topLeft() + CloseAt);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed("^Settings$").isEmpty(), 5000);

        // Changed after the backup: a note's text, and one note more.
        const quint64 first = m_profile->rows().value(NotesProfile::idOf(1)).handle;
        QVERIFY(first);
        QVERIFY(NotesProfile::typeInto(first, Desktop::noteRect(first), " and after"));
        key("ctrl+s");
        QTRY_VERIFY_WITH_TIMEOUT(
                m_profile->rows().value(NotesProfile::idOf(1)).text.contains("and after"), 10000);
        key("ctrl+alt+m");
        QTRY_COMPARE_WITH_TIMEOUT(m_profile->rows().size(), backedUp.size() + 1, 10000);
        QTest::qWait(500); // the new note has the keyboard
        Desktop::xdotool({ "type", "--delay", "15", "Written after the backup" });
        // Hidden (and saved) out of the dialogs' way.
        key("ctrl+alt+h");
        QVERIFY(m_profile->waitUntilAllHidden(10000));
        QVERIFY(texts().contains("Written after the backup"));
        QCOMPARE(texts().size(), backedUp.size() + 1);

        QCOMPARE(openSettings(), dialog);
        click(dialog.topLeft() + pageButtonAt(AdvancedPage));
        click(dialog.topLeft() + RestoreBackupAt);
        QVERIFY(!activated("^Restore from backup$").isEmpty());
        key("ctrl+a");
        Desktop::xdotool({ "type", "--delay", "10", target + "/notes.zip" });
        key("Return");
        QVERIFY(!activated("^Confirm$").isEmpty());
        picture(Desktop::geometry(windowNamed("^Confirm$").toULongLong()),
                "settings-restore-confirm.png");
        key("alt+y");
        QVERIFY(!activated("^Information$", 20000).isEmpty());
        key("Return");
        QTRY_VERIFY(windowNamed("^Information$").isEmpty());

        reopenDatabase();
        QCOMPARE(texts(), backedUp);
        QCOMPARE(m_profile->integrityCheck(), QStringLiteral("ok"));
        QVERIFY(QFile::exists(m_profile->dataFolder() + "Backup_before_restore.data"));
        // Hidden before the restore, open in the backup: open again.
        QVERIFY(m_profile->waitUntilAllShown(10000));

        activated("^Settings$");
        click(dialog.topLeft() + CloseAt);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed("^Settings$").isEmpty(), 5000);
    }

    // The recycle bin open while a backup is restored: it shows the restored
    // bin, and its Delete takes the note it shows, not the restored note that
    // has the row ID of the one it showed before.
    void recycleBinFollowsARestore()
    {
        const QString archive = m_env.root() + "/bin backup.zip";
        const auto recycle = [this](const QString &id, const QString &text) {
            QSqlQuery q(m_profile->db());
            q.prepare("INSERT INTO Recycled (UniqueID, RVFData, Deleted, SkinID, WP_T, WP_B, "
                      "WP_R, WP_L) VALUES (?, ?, ?, 1, 100, 300, 400, 100)");
            q.addBindValue(id);
            q.addBindValue(QStringLiteral("<p>%1</p>").arg(text).toUtf8());
            q.addBindValue(QDateTime::currentDateTime());
            return q.exec();
        };
        const auto exec = [this](const QString &sql) {
            return QSqlQuery(m_profile->db()).exec(sql);
        };
        QVERIFY(exec("DELETE FROM Recycled"));
        QVERIFY(exec("DELETE FROM sqlite_sequence WHERE name = 'Recycled'"));
        QVERIFY(recycle("2025010100000001", "first in the backup"));
        QVERIFY(recycle("2025010100000002", "second in the backup"));
        QVERIFY(TBackupWriter::createBackup(m_profile->databasePath(), archive));
        // Afterwards the bin holds another note, under the first one's row ID.
        QVERIFY(exec("DELETE FROM Recycled"));
        QVERIFY(exec("DELETE FROM sqlite_sequence WHERE name = 'Recycled'"));
        QVERIFY(recycle("2025020200000001", "after the backup"));

        // Options, then from the bottom: Import notes..., Program Settings,
        // Recycle Bin.
        click(Desktop::trayIcon()->center());
        QVERIFY(NotesProfile::waitFor(5000, [] { return Desktop::controlPanel().has_value(); }));
        click(Desktop::controlPanel()->topLeft() + QPoint(222, 25));
        QTest::qWait(500);
        key("Up");
        key("Up");
        key("Up");
        key("Return");
        QVERIFY(!activated("^Recycle Bin$").isEmpty());

        const QRect dialog = openSettings();
        QVERIFY(dialog.isValid());
        click(dialog.topLeft() + pageButtonAt(AdvancedPage));
        click(dialog.topLeft() + RestoreBackupAt);
        QVERIFY(!activated("^Restore from backup$").isEmpty());
        key("ctrl+a");
        Desktop::xdotool({ "type", "--delay", "10", archive });
        key("Return");
        QVERIFY(!activated("^Confirm$").isEmpty());
        key("alt+y");
        QVERIFY(!activated("^Information$", 20000).isEmpty());
        key("Return");
        QTRY_VERIFY(windowNamed("^Information$").isEmpty());
        activated("^Settings$");
        click(dialog.topLeft() + CloseAt);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed("^Settings$").isEmpty(), 5000);
        reopenDatabase();

        // The list has the focus; Restore, then Delete, follow it.
        QVERIFY(!activated("^Recycle Bin$").isEmpty());
        QTest::qWait(800); // the preview fills half a second after the window shows
        Desktop::screenshot(Desktop::artifactsFolder() + "/recycle-bin-after-restore.png");
        key("Tab");
        key("Tab");
        key("space");
        QTRY_COMPARE(recycledIds(), QStringList { "2025010100000001" });
        key("Escape");
        QTRY_VERIFY(windowNamed("^Recycle Bin$").isEmpty());
    }

    // Another program holds Ctrl+Alt+N: Close says so once, and the other
    // hotkeys still work.
    void hotKeyHeldByAnotherProgramIsReported()
    {
#ifndef DD_KEYGRAB
        QSKIP("the key grabbing helper is not built");
#else
        const QRect dialog = openSettings();
        QVERIFY(dialog.isValid());
        click(dialog.topLeft() + pageButtonAt(HotKeysPage));
        click(dialog.topLeft() + SetDefaultsAt); // Create new note: Ctrl+Alt+N

        // Taken while the dialog has given the hotkeys up.
        QProcess grabber;
        grabber.start(DD_KEYGRAB, { "ctrl+alt+n" });
        QVERIFY(grabber.waitForStarted(5000));
        auto release = qScopeGuard([&grabber] {
            grabber.closeWriteChannel();
            if (!grabber.waitForFinished(5000))
                grabber.kill();
        });
        QVERIFY2(grabber.waitForReadyRead(5000)
                         && grabber.readAllStandardOutput().contains("grabbed"),
                 grabber.readAllStandardError().constData());

        activated("^Settings$");
        click(dialog.topLeft() + CloseAt);
        const QString message = activated("^QZ7 DudodiRedur Information$");
        QVERIFY(!message.isEmpty());
        QCOMPARE(windowsNamed("^QZ7 DudodiRedur Information$").size(), 1);
        picture(Desktop::geometry(message.toULongLong()), "settings-hotkey-taken.png");
        key("Return");
        // One message only: the others were registered.
        QTest::qWait(1000);
        QVERIFY(windowNamed("^QZ7 DudodiRedur Information$").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed("^Settings$").isEmpty(), 5000);

        key("ctrl+alt+s");
        QVERIFY(m_profile->waitUntilAllShown(10000));
        key("ctrl+alt+h");
        QVERIFY(m_profile->waitUntilAllHidden(10000));
#endif
    }

    // The hotkey box of the real program: plain keys are refused, Backspace
    // empties it, and Esc leaves the dialog with the hotkeys working again.
    void hotKeyBoxKeysAndEscape()
    {
        const QString before = iniValue("hotkeys_hkNewNote_HotKey");
        QVERIFY(before.toInt() != 0);

        QRect dialog = openSettings();
        QVERIFY(dialog.isValid());
        click(dialog.topLeft() + pageButtonAt(HotKeysPage));
        click(dialog.topLeft() + NewNoteHotKeyAt);
        key("q");
        key("shift+q");
        picture(dialog, "settings-hotkey-refused.png");
        click(dialog.topLeft() + CloseAt);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed("^Settings$").isEmpty(), 5000);
        QCOMPARE(iniValue("hotkeys_hkNewNote_HotKey"), before);

        dialog = openSettings();
        QVERIFY(dialog.isValid());
        click(dialog.topLeft() + pageButtonAt(HotKeysPage));
        click(dialog.topLeft() + NewNoteHotKeyAt);
        key("BackSpace");
        key("Escape");
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed("^Settings$").isEmpty(), 5000);
        QCOMPARE(iniValue("hotkeys_hkNewNote_HotKey"), before);
        // Given back at once, not at the next start.
        key("ctrl+alt+s");
        QVERIFY(m_profile->waitUntilAllShown(10000));
        key("ctrl+alt+h");
        QVERIFY(m_profile->waitUntilAllHidden(10000));

        dialog = openSettings();
        QVERIFY(dialog.isValid());
        click(dialog.topLeft() + pageButtonAt(HotKeysPage));
        click(dialog.topLeft() + NewNoteHotKeyAt);
        key("BackSpace");
        click(dialog.topLeft() + CloseAt);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed("^Settings$").isEmpty(), 5000);
        QCOMPARE(iniValue("hotkeys_hkNewNote_HotKey"), QStringLiteral("0"));
        key("ctrl+alt+s");
        QVERIFY(m_profile->waitUntilAllShown(10000));
    }
};

DD_TEST_MAIN(TestSettingsDesktop)
#include "tst_e2e_settings_desktop.moc"
