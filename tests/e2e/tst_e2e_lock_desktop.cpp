#include "DesktopTools.h"
#include "NotesProfile.h"
#include "TestMain.h"

#include <QCryptographicHash>
#include <QtTest>

// A note locked behind a password, in the real program on a real desktop:
// after a start it shows only its title bar; a double click on the title
// asks for the password, and the right one brings the note back.
class TestLockDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();

    static quint64 windowNamed(const QString &name)
    {
        const QString out =
                Desktop::run(QStringLiteral("xdotool"),
                             { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--name"), name });
        const QStringList ids = out.split(u'\n', Qt::SkipEmptyParts);
        return ids.isEmpty() ? 0 : ids.last().toULongLong();
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
    }

    void lockedNoteOpensWithItsPassword()
    {
        NotesProfile profile(m_env.root() + QStringLiteral("/lock"), QStringLiteral("lock"));
        QVERIFY(profile.create());
        const QRect place(300, 200, 320, 220);
        QVERIFY(profile.addNote(0, place, QStringLiteral("<p>Secret plans</p>")));
        const QString id = NotesProfile::idOf(0);

        // Lock it from its menu: Settings, then Lock (the items before them
        // that need a selection or a clipboard are skipped by the keys).
        QVERIFY(profile.start());
        QVERIFY(profile.waitUntilAllShown(20000));
        quint64 window = profile.rows().value(id).handle;
        const QRect open = Desktop::noteRect(window);
        Desktop::xdotool({ QStringLiteral("mousemove"), QString::number(open.center().x()),
                           QString::number(open.center().y()) });
        Desktop::xdotool({ QStringLiteral("click"), QStringLiteral("1") });
        QTest::qWait(300);
        Desktop::xdotool({ QStringLiteral("click"), QStringLiteral("3") });
        QTest::qWait(500);
        for (const char *key : { "Down", "Down", "Down", "Right", "Down", "Return" }) {
            Desktop::xdotool({ QStringLiteral("key"), QLatin1String(key) });
            QTest::qWait(150);
        }
        quint64 lockDialog = 0;
        QVERIFY(NotesProfile::waitFor(
                5000, [&] { return (lockDialog = windowNamed(QStringLiteral("^Lock$"))) != 0; }));
        Desktop::xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                           QString::number(lockDialog) });
        Desktop::xdotool({ QStringLiteral("type"), QStringLiteral("open sesame") });
        Desktop::xdotool({ QStringLiteral("key"), QStringLiteral("Tab") });
        Desktop::xdotool({ QStringLiteral("type"), QStringLiteral("open sesame") });
        Desktop::xdotool({ QStringLiteral("key"), QStringLiteral("Return") });
        const QString digest = QString::fromLatin1(
                QCryptographicHash::hash("open sesame", QCryptographicHash::Md5).toHex().toUpper());
        QVERIFY(NotesProfile::waitFor(5000, [&] {
            QSqlQuery r(profile.db());
            r.exec(QStringLiteral("SELECT LockData FROM Notes"));
            return r.next() && r.value(0).toString() == digest;
        }));
        QVERIFY(NotesProfile::waitFor(5000,
                                      [&] { return Desktop::noteRect(window).height() == 20; }));
        QVERIFY(profile.terminate());

        // After a restart it opens locked: its title bar only.
        QVERIFY(profile.start());
        QVERIFY(profile.waitUntilAllShown(20000));
        window = profile.rows().value(id).handle;
        QVERIFY(NotesProfile::waitFor(5000,
                                      [&] { return Desktop::noteRect(window).height() == 20; }));
        const QRect collapsed = Desktop::noteRect(window);
        QTest::qWait(500);
        Desktop::screenshot(Desktop::artifactsFolder() + QStringLiteral("/lock-locked-note.png"));

        // A double click on the title asks for the password.
        const QPoint title = collapsed.topLeft() + QPoint(collapsed.width() / 2, 10);
        Desktop::xdotool({ QStringLiteral("mousemove"), QString::number(title.x()),
                           QString::number(title.y()) });
        Desktop::xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                           QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1") });
        quint64 dialog = 0;
        QVERIFY(NotesProfile::waitFor(
                5000, [&] { return (dialog = windowNamed(QStringLiteral("^Unlock$"))) != 0; }));
        QTest::qWait(300);
        Desktop::screenshot(Desktop::artifactsFolder() + QStringLiteral("/lock-unlock-dialog.png"));

        // A wrong password leaves the note locked and the dialog open. The
        // keys go to the focused dialog the way a keyboard sends them:
        // xdotool's events aimed at one window rewrite the keyboard map and
        // leave it changed for the tests that share this desktop.
        Desktop::xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                           QString::number(dialog) });
        Desktop::xdotool({ QStringLiteral("type"), QStringLiteral("wrong") });
        Desktop::xdotool({ QStringLiteral("key"), QStringLiteral("Return") });
        QTest::qWait(500);
        QVERIFY(windowNamed(QStringLiteral("^Unlock$")) != 0);
        QCOMPARE(Desktop::noteRect(window).height(), 20);

        Desktop::xdotool(
                { QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace") });
        Desktop::xdotool({ QStringLiteral("type"), QStringLiteral("open sesame") });
        Desktop::xdotool({ QStringLiteral("key"), QStringLiteral("Return") });
        QVERIFY(NotesProfile::waitFor(5000,
                                      [&] { return Desktop::noteRect(window).height() == 220; }));
        QVERIFY(NotesProfile::waitFor(5000, [&] {
            QSqlQuery r(profile.db());
            return r.exec(QStringLiteral("SELECT LockData FROM Notes")) && r.next()
                    && r.value(0).toString() == QStringLiteral("0");
        }));
        QTest::qWait(300);
        Desktop::screenshot(Desktop::artifactsFolder() + QStringLiteral("/lock-unlocked-note.png"));
        QVERIFY(profile.terminate());
        QVERIFY(profile.rows().value(id).text.contains(QStringLiteral("Secret plans")));
    }
};

DD_TEST_GUILESS_MAIN(TestLockDesktop)
#include "tst_e2e_lock_desktop.moc"
