#include "DesktopTools.h"
#include "NotesProfile.h"
#include "TestMain.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

// The data folder on a small real file system that runs full while notes
// hold unsaved typing: hiding them must not lose the text. The notes stay
// open, the user is told once, and once there is room again the notes save.
class TestFullDiskDesktop : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    QString m_mountPoint;

    static constexpr int NoteCount = 3;
    static QRect placeOf(int i) { return QRect(100 + i * 460, 150, 380, 260); }

    static bool runOk(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit
                && p.exitCode() == 0;
    }

    // Writes until the file system refuses another byte.
    static bool fill(const QString &path)
    {
        QFile filler(path);
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        for (const qsizetype chunk : { qsizetype(65536), qsizetype(4096), qsizetype(1) }) {
            const QByteArray block(chunk, 'x');
            while (filler.write(block) == chunk) { }
        }
        return filler.size() > 0;
    }

    // Visible windows of the program that are not notes: the message boxes
    // (the tray icon is there from the start and is left out by the caller).
    static QSet<quint64> otherWindows(qint64 pid)
    {
        QSet<quint64> ids;
        const QString out =
                Desktop::run(QStringLiteral("xdotool"),
                             { QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--pid"), QString::number(pid) });
        for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
            ids.insert(line.toULongLong());
        return ids - NotesProfile::visibleNoteWindows();
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
    }

    void cleanupTestCase()
    {
        if (!m_mountPoint.isEmpty())
            runOk(QStringLiteral("umount"), { QStringLiteral("-l"), m_mountPoint });
    }

    void fullDiskKeepsNotesOpenAndSavesLater()
    {
        NotesProfile profile(m_env.root() + QStringLiteral("/full"), QStringLiteral("full"));
        QDir().mkpath(profile.dataFolder());
        if (!runOk(QStringLiteral("mount"),
                   { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=4m,mode=0700"), QStringLiteral("tmpfs"),
                     profile.dataFolder() }))
            QSKIP("a small file system cannot be mounted here (needs root)");
        m_mountPoint = profile.dataFolder();

        QVERIFY(profile.create());
        for (int i = 0; i < NoteCount; ++i)
            QVERIFY(profile.addNote(i, placeOf(i), QStringLiteral("<p>Note %1</p>").arg(i)));
        QVERIFY(profile.start());
        QVERIFY(profile.waitUntilAllShown(20000));
        const qint64 pid = profile.program()->process().processId();
        const QSet<quint64> before = otherWindows(pid);
        QHash<QString, quint64> windows;
        for (int i = 0; i < NoteCount; ++i)
            windows.insert(NotesProfile::idOf(i),
                           profile.rows().value(NotesProfile::idOf(i)).handle);

        for (int i = 0; i < 2; ++i)
            QVERIFY(NotesProfile::typeInto(windows.value(NotesProfile::idOf(i)), placeOf(i),
                                           QStringLiteral("unsavedText%1").arg(i)));
        QVERIFY(fill(profile.dataFolder() + QStringLiteral("filler")));
        NotesProfile::hotkey(QStringLiteral("ctrl+alt+h"));

        // The notes stay open, and the user hears of it once for the pass,
        // not once per note.
        QSet<quint64> messages;
        NotesProfile::waitFor(15000, [&] {
            return !(otherWindows(pid) - before).isEmpty()
                    || !NotesProfile::visibleNoteWindows().intersects(
                            QSet<quint64>(windows.cbegin(), windows.cend()));
        });
        QTest::qWait(1500);
        Desktop::screenshot(Desktop::artifactsFolder() + QStringLiteral("/full-disk.png"));
        const QSet<quint64> open = NotesProfile::visibleNoteWindows();
        for (quint64 window : std::as_const(windows))
            QVERIFY2(open.contains(window), "a note that could not be saved was closed");
        messages = otherWindows(pid) - before;
        QCOMPARE(messages.size(), 1);

        // Room again: the message goes, the next hide saves every note.
        QVERIFY(QFile::remove(profile.dataFolder() + QStringLiteral("filler")));
        const QString message = QString::number(*messages.cbegin());
        Desktop::xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), message });
        Desktop::xdotool({ QStringLiteral("key"), QStringLiteral("Return") });
        QVERIFY(NotesProfile::waitFor(5000,
                                      [&] { return (otherWindows(pid) - before).isEmpty(); }));
        NotesProfile::hotkey(QStringLiteral("ctrl+alt+h"));
        QVERIFY(profile.waitUntilAllHidden(15000));
        const QHash<QString, NotesProfile::Row> rows = profile.rows();
        for (int i = 0; i < 2; ++i)
            QVERIFY(rows.value(NotesProfile::idOf(i))
                            .text.contains(QStringLiteral("unsavedText%1").arg(i)));
        QVERIFY(profile.terminate());
        QCOMPARE(profile.integrityCheck(), QStringLiteral("ok"));
    }
};

DD_TEST_GUILESS_MAIN(TestFullDiskDesktop)
#include "tst_e2e_fulldisk_desktop.moc"
