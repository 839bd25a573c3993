#include "ProgramProcess.h"
#include "TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();

    static bool waitFor(const std::function<bool()> &condition, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (condition())
                return true;
            QTest::qWait(50);
        }
        return condition();
    }

    QString freshHome()
    {
        static int n = 0;
        const QString home = m_env.root() + QStringLiteral("/user%1").arg(++n);
        QDir().mkpath(home);
        return home;
    }

    static QString dataFolder(const QString &home)
    {
        return home + QStringLiteral("/.local/share/QZ7 Software/QZ7 DudodiRedur/");
    }

private slots:
    void firstStartSecondStartAndOrderlyExit()
    {
        const QString home = freshHome();
        ProgramProcess first(home);
        QVERIFY(first.start());
        const QString db = dataFolder(home) + "QZ7DudodiRedur.data";
        const QString ini = dataFolder(home) + "dudodiredur.ini";
        QVERIFY(waitFor([&] { return QFile::exists(ini) && QFile::exists(db); }, 10000));
        // Give the first instance time to take its hand-over socket.
        QTest::qWait(500);
        QVERIFY(first.running());
        // "Run when you log in" is on in a new profile: the desktop knows it
        // from the first start on, and starts this very program.
        const QString autostart = home + "/.config/autostart/QZ7 DudodiRedur.desktop";
        QFile entry(autostart);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains(
                "\nExec=\""
                + QFileInfo(QStringLiteral(DD_BIN_DIR "/dudodiredur")).canonicalFilePath().toUtf8()
                + "\"\n"));
        entry.close();

        ProgramProcess second(home);
        QElapsedTimer t;
        t.start();
        QVERIFY(second.start());
        QVERIFY(second.waitForEnd(3000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(first.running());

        first.terminate();
        QVERIFY(first.waitForEnd(10000));
        QVERIFY(!first.crashed());
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(!QFile::exists(db + "-wal") || QFileInfo(db + "-wal").size() == 0);

        {
            QSqlDatabase conn = QSqlDatabase::addDatabase("QSQLITE", "check");
            conn.setDatabaseName(db);
            QVERIFY(conn.open());
            QSqlQuery q(conn);
            QVERIFY(q.exec("SELECT int1 FROM Settings") && q.next());
            QCOMPARE(q.value(0).toInt(), 400);
        }
        QSqlDatabase::removeDatabase("check");
        QFile settings(ini);
        QVERIFY(settings.open(QIODevice::ReadOnly));
        // The 26 lines of the defaults, and (the offscreen platform has no
        // tray) the remembered notice of how to reach the Control Panel.
        const QByteArray settingsText = settings.readAll();
        QVERIFY(settingsText.endsWith("\n\n[TDudodiRedurMainForm]\nNoTrayNotice_Shown=True\n"));
        QCOMPARE(settingsText.count('\n'), 26 + 4);

        // The lock was released: the next start is a first instance again.
        // The user took the program out of the session's start list: a later
        // start does not put it back.
        QVERIFY(QFile::remove(autostart));
        ProgramProcess third(home);
        QVERIFY(third.start());
        QVERIFY(!third.waitForEnd(1500));
        QVERIFY(third.running());
        QVERIFY(!QFile::exists(autostart));
        third.terminate();
        QVERIFY(third.waitForEnd(10000));
        QCOMPARE(third.exitCode(), 0);
    }

    void unwritableDataFolderIsReported()
    {
        const QString home = freshHome();
        // A plain file where the data folder's parent should be: nothing can
        // be created below it, whoever runs the program.
        QFile blocker(home + "/blocked");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ProgramProcess p(home);
        p.setEnv("XDG_DATA_HOME", home + "/blocked");
        QVERIFY(p.start());
        QVERIFY2(p.waitForStderr("Error: cannot create data file to folder: " + home
                                         + "/blocked/QZ7 Software/QZ7 DudodiRedur/",
                                 10000),
                 qPrintable(p.stderrText()));
        p.terminate(); // closes the message box
        QVERIFY(p.waitForEnd(10000));
        QVERIFY(!p.crashed());
        QVERIFY(p.exitCode() != 0);
    }

    void damagedDatabaseIsReportedAndLeftAlone()
    {
        const QString home = freshHome();
        QDir().mkpath(dataFolder(home));
        const QString db = dataFolder(home) + "QZ7DudodiRedur.data";
        QByteArray contents("SQLite format 3\0", 16);
        contents += QByteArray(5000, '\x5a');
        QFile f(db);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
        f.close();

        ProgramProcess p(home);
        QVERIFY(p.start());
        QVERIFY2(p.waitForStderr(db, 10000), qPrintable(p.stderrText()));
        p.terminate();
        QVERIFY(p.waitForEnd(10000));
        QVERIFY(!p.crashed());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), contents);
        QVERIFY(!QFile::exists(db + "-wal"));
    }
};

DD_TEST_GUILESS_MAIN(TestStartup)
#include "tst_e2e_startup.moc"
