// Sync in the running program and on the command line: --sync-setup's
// settings and password, --sync-status, --sync-now without a running copy,
// --sync-now's answer once its run has ended, and a failed run in the
// tray hint.

#include "MemoryKeyring.h"
#include "NoteFixture.h"
#include "TestMain.h"
#include "files/uFilesAndPaths.h"
#include "files/uSettings.h"
#include "shell/uSyncCommandLine.h"
#include "shell/uSyncCommands.h"
#include "shell/uTrayController.h"

#include <QProcess>
#include <QSignalSpy>

namespace {

// A runner that ends at once with the outcome it was given.
class ScriptedRunner : public ISyncRunner
{
public:
    explicit ScriptedRunner(TSyncOutcome outcome) : m_outcome(std::move(outcome)) { }
    TSyncOutcome runOnce(const std::atomic<bool> &) override { return m_outcome; }

private:
    TSyncOutcome m_outcome;
};

struct Finished
{
    // Stays -1 when the program timed out or crashed. The tests expect 0, 1 or 2, so such a run
    // fails their comparison.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built program as a child and blocks until it ends. The child gets a copy of this
// process's environment with only the bus address replaced, so folders set through the environment
// hold for it as well.
Finished runProgram(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No Secret Service: the keyring cannot be asked.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + TestMain::environment().root()
                       + QStringLiteral("/no-bus"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(DD_BIN_DIR "/dudodiredur"), arguments);
    process.write(input);
    // The program sees the end of its input only once the channel is closed; one that reads to the
    // end would otherwise wait until the timeout.
    process.closeWriteChannel();
    Finished finished;
    // After 20 seconds the child is killed, and the second wait lets it end before process is
    // destroyed. The caller then gets the untouched defaults: -1 and no output.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return finished;
    }
    finished.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.out = QString::fromUtf8(process.readAllStandardOutput());
    finished.err = QString::fromUtf8(process.readAllStandardError());
    return finished;
}

// DD_BIN_DIR is also where runProgram takes the executable from, so the file computed here is the
// one the child reads, and a test can prepare it.
QString profileSettingsFile()
{
    return ComputePaths(QStringLiteral(DD_BIN_DIR "/")).SettingsFile;
}

QByteArray fileText(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The first tests call the SyncCommandLine functions directly, programCommands starts the real
// executable, and runningProgram drives TSyncCommands with scripted outcomes, so a run there needs
// no server.
class TestShellSync : public QObject
{
    Q_OBJECT
private slots:
    // What --sync-setup keeps: server, user and folder in the settings
    // with sync on, the password in the keyring's sync entry and nowhere
    // in the file. The interval already chosen stays.
    void setupKeepsSettingsAndPassword()
    {
        const QString file = TestMain::environment().root() + QStringLiteral("/setup.ini");
        TSettingsService settings(file);
        settings.reload();
        // 30 differs from the 5 minutes that statusText shows for untouched settings, so finding
        // 30 after the setup proves that applySetup left the interval alone.
        settings.write(TSettingsChanges().setNumber(TSetting::SyncIntervalMinutes, 30));
        MemoryKeyring keyring;
        QVERIFY(SyncCommandLine::storePassword(&keyring, QStringLiteral("pässwörd 1")));
        // The address has a blank at each end and is stored without them, so applySetup has to
        // trim it.
        const TInstanceReply reply = SyncCommandLine::applySetup(
                settings,
                { QStringLiteral(" https://cloud.example/remote.php/dav/files/ann/ "),
                  QStringLiteral("ann"), QStringLiteral("Work/Notes") });
        QCOMPARE(reply, TInstanceReply {});
        // Read from the file by its path and not through settings, so the values must really have
        // been written.
        const TSyncSettings stored = ReadSyncSettings(file);
        QVERIFY(stored.runs());
        QCOMPARE(stored.ServerUrl,
                 QStringLiteral("https://cloud.example/remote.php/dav/files/ann/"));
        QCOMPARE(stored.User, QStringLiteral("ann"));
        QCOMPARE(stored.Folder, QStringLiteral("Work/Notes"));
        QCOMPARE(stored.IntervalMinutes, 30);
        QCOMPARE(keyring.stored.value_or(QString()), QStringLiteral("pässwörd 1"));
        QVERIFY(!fileText(file).contains(QStringLiteral("pässwörd").toUtf8()));

        // The same through the running copy's hand-over.
        const QString encoded =
                SyncCommandLine::encodeSetup({ QStringLiteral("http://127.0.0.1:8080/dav/"),
                                               QStringLiteral("bob"), QStringLiteral("Notes") });
        QCOMPARE(SyncCommandLine::decodeSetup(encoded)->user, QStringLiteral("bob"));
        // Two lines are too few for server, user and folder, so decodeSetup gives an empty
        // optional and not a half-filled setup.
        QVERIFY(!SyncCommandLine::decodeSetup(QStringLiteral("only\ntwo")));
        // The folder ../up would climb above the server address, so it is refused with 2, the code
        // that a bad address gets in programCommands too.
        QCOMPARE(SyncCommandLine::applySetup(settings,
                                             { QStringLiteral("https://x.example/"),
                                               QStringLiteral("ann"), QStringLiteral("../up") })
                         .exitCode,
                 2);
    }

    void statusText_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("ran");
        QTest::addColumn<QStringList>("expected");
        const QString nc = QStringLiteral("https://cloud.example/dav/");
        QTest::newRow("never set up")
                << QString() << false << false << false
                << QStringList { "sync: off (not set up)", "last sync: never" };
        QTest::newRow("set up, off") << nc << false << false << false
                                     << QStringList { "sync: off (set up for " + nc + " as ann)" };
        // Folder Notes and 5 minutes are the defaults of TSyncSettings, as the test sets neither.
        QTest::newRow("ok") << nc << true << true << true
                            << QStringList { "sync: on, " + nc
                                                     + " as ann, folder Notes, every 5 min",
                                             "last sync: ok at 2026-05-06T", ": 2 notes up" };
        QTest::newRow("failed") << nc << true << false << true
                                << QStringList { "last sync: failed at ", ": 2 notes up" };
    }
    void statusText()
    {
        QFETCH(QString, server);
        QFETCH(bool, enabled);
        QFETCH(bool, ok);
        QFETCH(bool, ran);
        QFETCH(QStringList, expected);
        TSyncSettings sync;
        sync.Enabled = enabled;
        sync.ServerUrl = server;
        sync.User = QStringLiteral("ann");
        // Without a run the last-result fields keep their defaults, which statusText reports as
        // never.
        if (ran) {
            sync.LastResultOk = ok;
            sync.LastResult = QStringLiteral("2 notes up");
            // Noon keeps the expected date in zones away from UTC: at UTC+9 it is 03:00 UTC, still
            // 6 May, whether the text gives local time or UTC.
            sync.LastResultTime = QDateTime(QDate(2026, 5, 6), QTime(12, 0), Qt::LocalTime);
        }
        const QString text = SyncCommandLine::statusText(sync);
        for (const QString &part : expected)
            QVERIFY2(text.contains(part), qPrintable(text));
    }

    // The program itself: the status of the profile's settings file;
    // without a keyring --sync-setup stores nothing; --sync-now without a
    // running copy says why it cannot sync.
    void programCommands()
    {
        const QString file = profileSettingsFile();
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        {
            TSettingsService settings(file);
            settings.reload();
            settings.write(TSettingsChanges()
                                   .setFlag(TSetting::SyncEnabled, true)
                                   .setText(TSetting::SyncServerUrl,
                                            QStringLiteral("https://cloud.example/dav/"))
                                   .setText(TSetting::SyncUser, QStringLiteral("ann"))
                                   .setText(TSetting::SyncLastResult,
                                            QStringLiteral("The server answered 507: storage "
                                                           "full"))
                                   .setFlag(TSetting::SyncLastResultOk, false)
                                   .setText(TSetting::SyncLastResultTime,
                                            QStringLiteral("2026-05-06T10:00:00Z")));
        }
        const Finished status = runProgram({ QStringLiteral("--sync-status") });
        QCOMPARE(status.exitCode, 0);
        QVERIFY2(status.out.contains(QStringLiteral("sync: on, https://cloud.example/dav/ as ann")),
                 qPrintable(status.out));
        // The stored 10:00 UTC is on 6 May from UTC-10 to UTC+13, so the date matches there in
        // local time as well.
        QVERIFY2(status.out.contains(QStringLiteral("last sync: failed at 2026-05-06T")),
                 qPrintable(status.out));
        QVERIFY(status.out.contains(QStringLiteral("507: storage full")));

        // The setup below must fail without a trace, so the file is kept to compare: the old
        // server, user and failed result all have to survive.
        const QByteArray before = fileText(file);
        const Finished setup =
                runProgram({ QStringLiteral("--sync-setup"), QStringLiteral("https://new.example/"),
                             QStringLiteral("bob") },
                           "secret\n");
        QCOMPARE(setup.exitCode, 1);
        QVERIFY2(setup.err.contains(QStringLiteral("keyring")), qPrintable(setup.err));
        QCOMPARE(fileText(file), before);

        // The keyring is just as unreachable here, yet the code is 2 and not 1: an address that is
        // not accepted is reported ahead of the keyring's failure.
        const Finished wrong =
                runProgram({ QStringLiteral("--sync-setup"), QStringLiteral("ftp://new.example/"),
                             QStringLiteral("bob") },
                           "secret\n");
        QCOMPARE(wrong.exitCode, 2);

        // Sync is on in the file and the address is set, so the reason left for the failure is
        // that no running copy answers.
        const Finished now = runProgram({ QStringLiteral("--sync-now") });
        QCOMPARE(now.exitCode, 1);
        QVERIFY2(now.err.contains(QStringLiteral("not running")), qPrintable(now.err));
    }

    // In the running program: --sync-now is answered by the run it asked
    // for; a failed run shows in the tray hint with its reason, and a good
    // one takes the line away again.
    void runningProgram()
    {
        // Declared first and so destroyed last: sync and tray work on its settings, clock, skins
        // and records.
        NoteFixture f;
        TSettingsService &settings = f.data->settings();
        settings.write(TSettingsChanges()
                               .setFlag(TSetting::SyncEnabled, true)
                               .setText(TSetting::SyncServerUrl,
                                        QStringLiteral("https://cloud.example/dav/"))
                               .setText(TSetting::SyncUser, QStringLiteral("ann")));
        TSyncOutcome next;
        next.ok = false;
        next.message = QStringLiteral("The server answered 401: wrong user name or password");
        // The factory looks at next through this pointer each time a runner is made, so changing
        // next below scripts the following run.
        TSyncOutcome *scripted = &next;
        TSyncCommands sync(
                settings, f.clock,
                [scripted](const TSyncSettings &, const QString &) {
                    return std::unique_ptr<ISyncRunner>(new ScriptedRunner(*scripted));
                },
                [] { return std::optional<QString>(QStringLiteral("pw")); });
        TTrayController tray(*f.skins, *f.records);
        sync.showProblemsOn(tray);
        sync.start();
        QVERIFY(!tray.hint().contains(QStringLiteral("sync")));

        QList<TInstanceReply> replies;
        // The reply comes through the callback when the run has ended, not from the call itself,
        // hence the wait for replies to grow.
        sync.syncNowFromCommandLine([&](const TInstanceReply &r) { replies << r; });
        QTRY_COMPARE(replies.size(), 1);
        QCOMPARE(replies.first().exitCode, 1);
        QCOMPARE(replies.first().message, next.message);
        QVERIFY2(tray.hint().contains(QStringLiteral("Last sync failed: The server answered 401")),
                 qPrintable(tray.hint()));

        next.ok = true;
        next.message = QStringLiteral("1 note up");
        sync.syncNowFromCommandLine([&](const TInstanceReply &r) { replies << r; });
        QTRY_COMPARE(replies.size(), 2);
        // Replies pile up in one list, so the second run's answer is its last entry.
        QCOMPARE(replies.last(), (TInstanceReply { 0, QStringLiteral("1 note up") }));
        QVERIFY(!tray.hint().contains(QStringLiteral("failed")));

        // Turned off: --sync-now says so at once.
        settings.write(TSettingsChanges().setFlag(TSetting::SyncEnabled, false));
        sync.syncNowFromCommandLine([&](const TInstanceReply &r) { replies << r; });
        // No wait here: with sync off the reply is there before the call returns.
        QCOMPARE(replies.size(), 3);
        QCOMPARE(replies.last().exitCode, 1);
        QVERIFY(replies.last().message.contains(QStringLiteral("--sync-setup")));
    }
};

DD_TEST_MAIN(TestShellSync)
#include "tst_shell_sync.moc"
