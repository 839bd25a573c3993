#include "DesktopTools.h"
#include "NotesProfile.h"
#include "TestMain.h"

#include <QDateTime>
#include <QFile>
#include <QtTest>

// Reminders in the real program: a reminder whose minute passed while the
// program was not running fires after the start, runs its program and pops
// its note up; a note with a reminder shows the icon, and the icon opens
// the reminder dialog.
class TestRemindersDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();

    static bool exec(const NotesProfile &p, const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(p.db());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            qWarning() << sql << q.lastError().text();
            return false;
        }
        return true;
    }
    static QVariant value(const NotesProfile &p, const QString &sql)
    {
        QSqlQuery q(p.db());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
    }

    void pastReminderFiresAfterStart()
    {
        NotesProfile p(m_env.home(), QStringLiteral("reminders"));
        QVERIFY(p.create());
        // A first run makes the colour groups from the skins.
        QVERIFY(p.start());
        QVERIFY(NotesProfile::waitFor(
                20000, [&] { return value(p, "SELECT count(*) FROM Groups").toInt() >= 2; }));
        QVERIFY(p.terminate());
        const int hidden = value(p, "SELECT min(ID) FROM Groups").toInt();
        const int shown = value(p, "SELECT max(ID) FROM Groups").toInt();
        QVERIFY(exec(p, "UPDATE Groups SET ShowOnStartup = (ID = ?)", { shown }));

        // The program: blanks and both kinds of quotes in its name.
        const QString fired = m_env.root() + QStringLiteral("/fired.txt");
        const QString script = m_env.root() + QStringLiteral("/run \"me\" now's.sh");
        {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("#!/bin/sh\necho fired >> '%1'\n").arg(fired).toUtf8());
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }

        // A closed note whose reminder passed five minutes ago, and an open
        // note with a reminder tomorrow.
        QVERIFY(p.addNote(1, QRect(300, 200, 220, 160), "<p>Call the plumber</p>", hidden));
        QVERIFY(p.addNote(2, QRect(40, 60, 260, 180), "<p>Tomorrow</p>", shown));
        QVERIFY(exec(p, "UPDATE Notes SET HasTask = 1"));
        const QString insert = QStringLiteral(
                "INSERT INTO Tasks (UniqueID, TaskDateTime, DoRemind, DoSendEMail, DoExecProgram, "
                "Executed, EMailTo, EMailSubject, ExecProgram) VALUES (?, ?, 1, ?, 1, 0, ?, ?, ?)");
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(exec(p, insert,
                     { NotesProfile::idOf(1), now.addSecs(-300).toString("yyyyMMddHHmm"), 0,
                       QVariant(), QVariant(), script }));
        QVERIFY(exec(p, insert,
                     { NotesProfile::idOf(2), now.addDays(1).toString("yyyyMMddHHmm"), 1,
                       "someone@example.org", "Tomorrow", "/usr/bin/true" }));

        QElapsedTimer sinceStart;
        sinceStart.start();
        QVERIFY(p.start());
        QVERIFY(NotesProfile::waitFor(
                15000, [&] { return p.rows().value(NotesProfile::idOf(2)).handle != 0; }));
        QCOMPARE(p.rows().value(NotesProfile::idOf(1)).handle, quint64(0));

        // Within the first minute change after the start (and its 3 s poll).
        QVERIFY(NotesProfile::waitFor(75000, [&] {
            const quint64 h = p.rows().value(NotesProfile::idOf(1)).handle;
            return h && Desktop::isViewable(h) && QFile::exists(fired);
        }));
        QVERIFY(sinceStart.elapsed() < 70000);
        QFile out(fired);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArray("fired\n"));
        QTRY_COMPARE_WITH_TIMEOUT(
                value(p,
                      "SELECT count(*) FROM Tasks WHERE UniqueID = '" + NotesProfile::idOf(1) + "'")
                        .toInt(),
                0, 5000);
        QCOMPARE(value(p,
                       "SELECT HasTask FROM Notes WHERE UniqueID = '" + NotesProfile::idOf(1) + "'")
                         .toInt(),
                 0);
        Desktop::screenshot(Desktop::artifactsFolder() + "/reminder-fired.png");

        // The other note's reminder icon opens its dialog, both parts open.
        const quint64 other = p.rows().value(NotesProfile::idOf(2)).handle;
        const QRect note = Desktop::noteRect(other);
        Desktop::xdotool({ "mousemove", QString::number(note.left() + 38),
                           QString::number(note.top() + 11) });
        QTest::qWait(200);
        Desktop::xdotool({ "click", "1" });
        QString dialog;
        QVERIFY(NotesProfile::waitFor(10000, [&] {
            dialog = Desktop::run("xdotool",
                                  { "search", "--onlyvisible", "--name", "^Reminder options$" })
                             .trimmed();
            return !dialog.isEmpty();
        }));
        QTest::qWait(500);
        const QRect box = Desktop::geometry(dialog.section(u'\n', 0, 0).toULongLong());
        // Taller than the dialog with both parts closed could be.
        QVERIFY2(box.height() > 180, qPrintable(QString::number(box.height())));
        Desktop::screenshot(Desktop::artifactsFolder() + "/reminder-dialog.png");
        Desktop::xdotool({ "key", "Escape" });
        QVERIFY(NotesProfile::waitFor(5000, [&] {
            return Desktop::run("xdotool",
                                { "search", "--onlyvisible", "--name", "^Reminder options$" })
                    .trimmed()
                    .isEmpty();
        }));
        // Cancel leaves the reminder as it was.
        QCOMPARE(value(p, "SELECT count(*) FROM Tasks").toInt(), 1);

        // A reminder set from the fired note's menu (Settings, Reminder) and
        // confirmed with Enter gives that note a task row and its icon.
        const QString firedId = NotesProfile::idOf(1);
        const quint64 firedNote = p.rows().value(firedId).handle;
        const QRect firedRect = Desktop::noteRect(firedNote);
        Desktop::xdotool({ "mousemove", QString::number(firedRect.center().x()),
                           QString::number(firedRect.center().y()) });
        Desktop::xdotool({ "click", "1" });
        QTest::qWait(300);
        Desktop::xdotool({ "click", "3" });
        QTest::qWait(500);
        for (const char *key : { "Down", "Down", "Down", "Right", "Return" }) {
            Desktop::xdotool({ "key", key });
            QTest::qWait(150);
        }
        QVERIFY(NotesProfile::waitFor(10000, [&] {
            dialog = Desktop::run("xdotool",
                                  { "search", "--onlyvisible", "--name", "^Reminder options$" })
                             .trimmed();
            return !dialog.isEmpty();
        }));
        QTest::qWait(300);
        Desktop::xdotool({ "key", "Return" });
        QVERIFY(NotesProfile::waitFor(5000, [&] {
            return value(p, "SELECT HasTask FROM Notes WHERE UniqueID = '" + firedId + "'").toInt()
                    == 1;
        }));
        QCOMPARE(value(p, "SELECT count(*) FROM Tasks WHERE UniqueID = '" + firedId + "'").toInt(),
                 1);
        QTest::qWait(300);
        Desktop::screenshot(Desktop::artifactsFolder() + "/reminder-set.png");
        QVERIFY(p.terminate());
    }
};

DD_TEST_MAIN(TestRemindersDesktop)
#include "tst_e2e_reminders_desktop.moc"
