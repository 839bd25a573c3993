// When sync runs: off until set up, one run at a time with requests
// coalesced, the interval on the clock, the bounded end, and the outcome
// stored and signalled.

#include "ManualClock.h"
#include "TestMain.h"
#include "files/uSettings.h"
#include "sync/uSyncScheduler.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <condition_variable>
#include <mutex>

Q_DECLARE_METATYPE(TSyncOutcome)

namespace {

// A runner whose runs wait until the test lets them end. A stubborn one
// does not listen to the request to stop (a server that hangs).
struct RunnerControl
{
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool stubborn = false;
    int started = 0;
    int ended = 0;
    bool sawStop = false;
    QString password;
    QString server;

    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    int startedRuns()
    {
        std::lock_guard lock(mutex);
        return started;
    }
    int endedRuns()
    {
        std::lock_guard lock(mutex);
        return ended;
    }
};

class FakeRunner : public ISyncRunner
{
public:
    explicit FakeRunner(RunnerControl &control) : m_control(control) { }
    TSyncOutcome runOnce(const std::atomic<bool> &stop) override
    {
        std::unique_lock lock(m_control.mutex);
        ++m_control.started;
        while (!m_control.released && (m_control.stubborn || !stop))
            m_control.changed.wait_for(lock, std::chrono::milliseconds(10));
        m_control.sawStop = m_control.sawStop || stop;
        ++m_control.ended;
        TSyncOutcome outcome;
        outcome.ok = !stop;
        outcome.message = stop ? QStringLiteral("stopped; changes stay queued")
                               : QStringLiteral("3 notes up, 1 down");
        outcome.uploaded = 3;
        return outcome;
    }

private:
    RunnerControl &m_control;
};

} // namespace

class TestSyncScheduler : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_file = TestMain::environment().root() + QStringLiteral("/s%1.ini").arg(++m_run);
        m_settings = std::make_unique<TSettingsService>(m_file);
        m_settings->reload();
        m_control = std::make_unique<RunnerControl>();
        m_keyringAnswers = true;
    }
    void cleanup()
    {
        if (m_control)
            m_control->release();
        m_scheduler.reset();
        m_settings.reset();
    }

    // Nothing runs, and no timer waits, until sync is on and has a server
    // and a user.
    void offUntilSetUp_data()
    {
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::newRow("nothing stored") << QString() << QString() << QString();
        QTest::newRow("set up but off") << "False"
                                        << "https://dav.example/"
                                        << "ann";
        QTest::newRow("on without server") << "True"
                                           << ""
                                           << "ann";
        QTest::newRow("on without user") << "True"
                                         << "https://dav.example/"
                                         << "";
    }
    void offUntilSetUp()
    {
        QFETCH(QString, enabled);
        QFETCH(QString, server);
        QFETCH(QString, user);
        TSettingsChanges changes;
        if (!enabled.isNull())
            changes.setText(TSetting::SyncEnabled, enabled)
                    .setText(TSetting::SyncServerUrl, server)
                    .setText(TSetting::SyncUser, user);
        m_settings->write(changes);
        int made = 0;
        makeScheduler(&made);
        QVERIFY(!m_scheduler->syncOn());
        QCOMPARE(m_scheduler->nextDueMs(), 0);
        QVERIFY(!m_scheduler->requestRun());
        m_clock.advanceMs(24 * 3600 * 1000);
        m_scheduler->checkInterval();
        m_scheduler->finish();
        QVERIFY(!m_scheduler->isRunning());
        QCOMPARE(made, 0);
        QVERIFY(m_settings->text(TSetting::SyncLastResultTime).isEmpty());
    }

    // Requests while a run goes make exactly one more run after it; the
    // runner gets the settings and the keyring's password.
    void requestsCoalesce()
    {
        setUp();
        makeScheduler();
        QSignalSpy finished(m_scheduler.get(), &TSyncScheduler::runFinished);
        QVERIFY(m_scheduler->requestRun());
        QTRY_COMPARE(m_control->startedRuns(), 1);
        QVERIFY(m_scheduler->requestRun());
        QVERIFY(m_scheduler->requestRun());
        QVERIFY(m_scheduler->requestRun());
        QVERIFY(m_scheduler->runPending());
        m_control->release();
        QTRY_COMPARE(finished.size(), 2);
        QTest::qWait(50);
        QCOMPARE(m_control->startedRuns(), 2);
        QVERIFY(!m_scheduler->isRunning());
        QCOMPARE(m_control->password, QStringLiteral("pässwörd"));
        QCOMPARE(m_control->server,
                 QStringLiteral("https://dav.example/remote.php/dav/files/ann/"));
    }

    // The first run comes a little after the start, the next one an
    // interval after the last run ended; nothing in between.
    void intervalOnTheClock()
    {
        setUp(7);
        m_control->release();
        makeScheduler();
        QSignalSpy finished(m_scheduler.get(), &TSyncScheduler::runFinished);
        const qint64 started = m_clock.monotonicMs();
        QCOMPARE(m_scheduler->nextDueMs(), started + TSyncScheduler::FirstRunDelayMs);
        m_clock.advanceMs(TSyncScheduler::FirstRunDelayMs - 1);
        m_scheduler->checkInterval();
        QVERIFY(!m_scheduler->isRunning());
        m_clock.advanceMs(1);
        m_scheduler->checkInterval();
        QTRY_COMPARE(finished.size(), 1);
        const qint64 ended = m_clock.monotonicMs();
        QCOMPARE(m_scheduler->nextDueMs(), ended + 7 * 60 * 1000);
        m_clock.advanceMs(7 * 60 * 1000 - 1000);
        m_scheduler->checkInterval();
        QTest::qWait(50);
        QCOMPARE(m_control->startedRuns(), 1);
        m_clock.advanceMs(1000);
        m_scheduler->checkInterval();
        QTRY_COMPARE(finished.size(), 2);

        // Turned off in the settings: the timer goes with it.
        m_settings->write(TSettingsChanges().setFlag(TSetting::SyncEnabled, false));
        QCOMPARE(m_scheduler->nextDueMs(), 0);
        QVERIFY(!m_scheduler->requestRun());
    }

    // The outcome is stored for the page, the tray and --sync-status, and
    // signalled; a keyring that does not answer is a failed run, not a
    // run with no password.
    void outcomeStored_data()
    {
        QTest::addColumn<bool>("keyringAnswers");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("run") << true << true << "3 notes up, 1 down";
        QTest::newRow("keyring silent") << false << false << "The keyring did not answer";
    }
    void outcomeStored()
    {
        QFETCH(bool, keyringAnswers);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        setUp();
        m_control->release();
        m_keyringAnswers = keyringAnswers;
        makeScheduler();
        QSignalSpy finished(m_scheduler.get(), &TSyncScheduler::runFinished);
        m_clock.setNow(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
        QVERIFY(m_scheduler->requestRun());
        QTRY_COMPARE(finished.size(), 1);
        const auto outcome = finished.first().first().value<TSyncOutcome>();
        QCOMPARE(outcome.ok, ok);
        QVERIFY2(outcome.message.startsWith(message), qPrintable(outcome.message));
        const TSyncSettings stored = ReadSyncSettings(m_file);
        QCOMPARE(stored.LastResultOk, ok);
        QCOMPARE(stored.LastResult, outcome.message);
        QCOMPARE(stored.LastResultTime, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(QStringLiteral("pässwörd").toUtf8()));
    }

    // The end of the program: the run under way is waited for, then one
    // more runs; never longer than the bound, even with a runner that hangs.
    void finishIsBounded_data()
    {
        QTest::addColumn<bool>("stubborn");
        QTest::newRow("runner stops when asked") << false;
        QTest::newRow("runner hangs") << true;
    }
    void finishIsBounded()
    {
        QFETCH(bool, stubborn);
        setUp();
        m_control->stubborn = stubborn;
        makeScheduler();
        QVERIFY(m_scheduler->requestRun());
        QTRY_COMPARE(m_control->startedRuns(), 1);
        QElapsedTimer t;
        t.start();
        constexpr int BoundMs = 1500;
        m_scheduler->finish(BoundMs);
        const qint64 took = t.elapsed();
        QVERIFY2(took <= BoundMs + 200, qPrintable(QString::number(took)));
        QVERIFY(took >= BoundMs - TSyncScheduler::StopGraceMs - 50);
        QVERIFY(!m_scheduler->isRunning());
        QVERIFY(!m_scheduler->requestRun());
        if (stubborn) {
            // Left to end on its own; nothing of it was stored.
            QVERIFY(!m_scheduler->lastOutcome());
        } else {
            QVERIFY(m_control->sawStop);
            QVERIFY(m_scheduler->lastOutcome());
            QVERIFY(!m_scheduler->lastOutcome()->ok);
        }
        m_control->release();
        QTRY_COMPARE(m_control->endedRuns(), 1);
        m_scheduler.reset();
        // The one left behind must not reach the scheduler that is gone.
        QTest::qWait(50);
    }

    // At the end with nothing running, one last run carries what the last
    // hide pass saved.
    void finishRunsOnceMore()
    {
        setUp();
        m_control->release();
        makeScheduler();
        m_scheduler->finish();
        QCOMPARE(m_control->startedRuns(), 1);
        QVERIFY(m_scheduler->lastOutcome() && m_scheduler->lastOutcome()->ok);
    }

private:
    void setUp(int interval = 5)
    {
        m_settings->write(TSettingsChanges()
                                  .setFlag(TSetting::SyncEnabled, true)
                                  .setText(TSetting::SyncServerUrl,
                                           QStringLiteral("https://dav.example/remote.php/dav/"
                                                          "files/ann/"))
                                  .setText(TSetting::SyncUser, QStringLiteral("ann"))
                                  .setNumber(TSetting::SyncIntervalMinutes, interval));
    }
    void makeScheduler(int *made = nullptr)
    {
        RunnerControl *control = m_control.get();
        auto factory = [control, made](const TSyncSettings &settings, const QString &password) {
            if (made)
                ++*made;
            {
                std::lock_guard lock(control->mutex);
                control->password = password;
                control->server = settings.ServerUrl;
            }
            return std::unique_ptr<ISyncRunner>(new FakeRunner(*control));
        };
        const bool answers = m_keyringAnswers;
        auto password = [answers]() -> std::optional<QString> {
            return answers ? std::optional<QString>(QStringLiteral("pässwörd")) : std::nullopt;
        };
        m_scheduler = std::make_unique<TSyncScheduler>(*m_settings, m_clock, factory, password);
        m_scheduler->start();
    }

    int m_run = 0;
    QString m_file;
    bool m_keyringAnswers = true;
    TManualClock m_clock;
    std::unique_ptr<TSettingsService> m_settings;
    std::unique_ptr<RunnerControl> m_control;
    std::unique_ptr<TSyncScheduler> m_scheduler;
};

DD_TEST_MAIN(TestSyncScheduler)
#include "tst_sync_scheduler.moc"
