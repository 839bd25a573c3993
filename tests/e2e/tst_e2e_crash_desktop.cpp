#include "DesktopTools.h"
#include "NotesProfile.h"
#include "TestMain.h"

#include <QtTest>

#include <algorithm>

#include <sys/stat.h>

// Text typed into a note and left alone for a few seconds is on disk: a
// program killed without warning (SIGKILL, as a power cut or a crashed
// session would end it) loses none of it and leaves a sound database.
class TestCrashDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
    }

    void typedTextSurvivesAKill()
    {
        NotesProfile profile(m_env.root() + QStringLiteral("/crash"), QStringLiteral("crash"));
        QVERIFY(profile.create());
        const QRect place(300, 200, 320, 220);
        QVERIFY(profile.addNote(0, place, QStringLiteral("<p>Shopping list</p>")));
        const QString id = NotesProfile::idOf(0);

        QVERIFY(profile.start());
        QVERIFY(profile.waitUntilAllShown(20000));
        QVERIFY(NotesProfile::typeInto(profile.rows().value(id).handle, place,
                                       QStringLiteral("typedBeforeTheCrash")));
        // The user stops typing and does nothing else; no idle time passes
        // that would start the program's idle save.
        QTest::qWait(6000);
        profile.kill();

        QCOMPARE(profile.integrityCheck(), QStringLiteral("ok"));
        QVERIFY2(profile.rows().value(id).text.contains(QStringLiteral("typedBeforeTheCrash")),
                 "the typing was lost");
        QVERIFY(profile.rows().value(id).text.contains(QStringLiteral("Shopping list")));

        // The next start opens the note with the text and ends cleanly.
        QVERIFY(profile.start());
        QVERIFY(profile.waitUntilAllShown(20000));
        QVERIFY(profile.terminate());
        QCOMPARE(profile.integrityCheck(), QStringLiteral("ok"));
        QVERIFY(profile.rows().value(id).text.contains(QStringLiteral("typedBeforeTheCrash")));
    }

    // Resident memory of a process in kB, from /proc; -1 when it is gone.
    static qint64 residentKb(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

    // Notes whose text names devices, FIFOs, files and URLs as pictures
    // (from a paste, a restored backup or an import) open like any other,
    // and the program does not read what they name: it stays small.
    void notesNamingFilesOpenInLittleMemory()
    {
        const QString root = m_env.root() + QStringLiteral("/hostile");
        NotesProfile profile(root, QStringLiteral("hostile"));
        QVERIFY(profile.create());
        const QString fifo = root + QStringLiteral("/pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString passwd = root + QStringLiteral("/passwd");
        QFile file(passwd);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("root:x:0:0:root:/root:/bin/bash\n");
        file.close();
        const QStringList sources { QStringLiteral("/dev/zero"), fifo,
                                    QUrl::fromLocalFile(passwd).toString(),
                                    QStringLiteral("http://127.0.0.1:9/x.png") };
        int i = 0;
        for (const QString &src : sources) {
            QVERIFY(profile.addNote(
                    i, QRect(60 + 170 * i, 80, 160, 140),
                    QStringLiteral("<p>note %1 <img src=\"%2\"></p>").arg(i).arg(src)));
            ++i;
        }
        // A collapsed note whose first line is markup: its title shows it.
        QVERIFY(profile.addNote(i, QRect(60, 300, 200, 20),
                                QStringLiteral("<p>&lt;img src=\"/dev/zero\"&gt;</p><p>x</p>")));
        QSqlQuery q(profile.db());
        QVERIFY(q.exec(QStringLiteral("UPDATE Notes SET Minimized = 1, WPM_H = 150, WPM_W = 200 "
                                      "WHERE UniqueID = '%1'")
                               .arg(NotesProfile::idOf(i))));
        const QHash<QString, NotesProfile::Row> before = profile.rows();

        QVERIFY(profile.start());
        const qint64 pid = profile.program()->process().processId();
        qint64 peak = 0;
        // Memory is watched while the notes open, and the program is
        // stopped at once when it grows: one that reads /dev/zero gains
        // hundreds of megabytes a second.
        const qint64 limitKb = 150 * 1024;
        auto overLimit = [&] {
            peak = std::max(peak, residentKb(pid));
            return peak > limitKb;
        };
        const bool shown = NotesProfile::waitFor(30000, [&] {
            if (overLimit())
                return true;
            const QSet<quint64> visible = NotesProfile::visibleNoteWindows();
            const QHash<QString, NotesProfile::Row> all = profile.rows();
            return std::all_of(all.cbegin(), all.cend(), [&](const NotesProfile::Row &row) {
                return row.handle && visible.contains(row.handle);
            });
        });
        for (int n = 0; n < 30 && !overLimit(); ++n)
            QTest::qWait(100);
        if (peak > limitKb)
            profile.kill();
        QVERIFY2(peak > 0 && peak <= limitKb, qPrintable(QStringLiteral("%1 kB").arg(peak)));
        qInfo("peak resident memory %lld kB", peak);
        QVERIFY(shown);
        QVERIFY(profile.terminate());
        const QHash<QString, NotesProfile::Row> after = profile.rows();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY(after.value(it.key()).text.contains(QStringLiteral("img src")));
        for (const QString &src : sources)
            QVERIFY(std::any_of(after.cbegin(), after.cend(), [&](const NotesProfile::Row &row) {
                return row.text.contains(src);
            }));
    }
};

DD_TEST_GUILESS_MAIN(TestCrashDesktop)
#include "tst_e2e_crash_desktop.moc"
