#include "sync/uSyncScheduler.h"

#include "platform/uClock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <limits>

// What a run and the user-interface thread share. The outcome is written
// by the run and read once its thread has ended.
struct TSyncScheduler::TJob
{
    std::atomic<bool> stop { false };
    TSyncOutcome outcome;
};

namespace {
QString failed(const char *why)
{
    return QString::fromUtf8(why);
}
} // namespace

TSyncScheduler::TSyncScheduler(TSettingsService &settings, TClock &clock, TRunnerFactory factory,
                               TPasswordSource password, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_clock(clock)
    , m_factory(std::move(factory))
    , m_password(std::move(password))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TSyncScheduler::checkInterval);
}

TSyncScheduler::~TSyncScheduler()
{
    m_finished = true;
    m_timer.stop();
    if (!m_worker)
        return;
    m_job->stop = true;
    if (m_worker->wait(QDeadlineTimer(ExitWaitMs)))
        m_worker.reset();
    else
        abandonWorker();
}

void TSyncScheduler::start()
{
    if (m_started)
        return;
    m_started = true;
    m_setup = m_settings.current().sync;
    connect(&m_settings, &TSettingsService::changed, this, &TSyncScheduler::settingsChanged);
    if (syncOn())
        planNext(FirstRunDelayMs);
}

bool TSyncScheduler::syncOn() const
{
    return m_started && !m_finished && m_setup.runs();
}

void TSyncScheduler::settingsChanged(TSettingsRecords records)
{
    if (!(records & TSettingsRecord::Sync))
        return;
    const TSyncSettings now = m_settings.current().sync;
    // A stored last result changes nothing of what the scheduler follows.
    if (now.sameSetup(m_setup))
        return;
    const bool wasOn = syncOn();
    m_setup = now;
    if (!syncOn()) {
        // Turned off: the run under way ends as it would; none follows.
        m_timer.stop();
        m_nextDueMs = 0;
        m_pending = false;
        return;
    }
    // Just set up, or another server or folder: soon, as after a start.
    // Only the interval changed: it counts from the last run.
    planNext(wasOn ? qint64(m_setup.IntervalMinutes) * 60 * 1000 : FirstRunDelayMs);
}

void TSyncScheduler::planNext(qint64 afterMs)
{
    m_nextDueMs = m_clock.monotonicMs() + afterMs;
    m_timer.start(int(std::clamp<qint64>(afterMs, 0, std::numeric_limits<int>::max())));
}

void TSyncScheduler::checkInterval()
{
    if (!syncOn() || m_nextDueMs == 0)
        return;
    const qint64 left = m_nextDueMs - m_clock.monotonicMs();
    if (left > 0) {
        // The timer woke early (or the test clock stands still).
        m_timer.start(int(std::min<qint64>(left, std::numeric_limits<int>::max())));
        return;
    }
    requestRun();
}

bool TSyncScheduler::requestRun()
{
    if (!syncOn())
        return false;
    if (m_worker || m_suspended) {
        m_pending = true;
        return true;
    }
    startRun();
    return true;
}

void TSyncScheduler::startRun()
{
    m_pending = false;
    m_timer.stop();
    m_nextDueMs = 0;
    auto job = std::make_shared<TJob>();
    m_job = job;
    const quint64 run = ++m_run;
    // Everything the run needs is copied into it: a run left to end on its
    // own after the program's end touches nothing of this object.
    m_worker.reset(QThread::create([job, settings = m_setup, factory = m_factory,
                                    password = m_password] {
        const std::optional<QString> secret = password ? password() : std::nullopt;
        if (!secret) {
            job->outcome.message = failed("The keyring did not answer, so the sync "
                                          "password could not be read.");
            return;
        }
        if (secret->isEmpty()) {
            job->outcome.message = failed("No sync password is stored. Enter it on the "
                                          "Sync page of the settings.");
            return;
        }
        std::unique_ptr<ISyncRunner> runner = factory ? factory(settings, *secret) : nullptr;
        if (!runner) {
            job->outcome.message = failed("This build of QZ7 DudodiRedur cannot sync (it has no "
                                          "sync engine).");
            return;
        }
        job->outcome = runner->runOnce(job->stop);
    }));
    m_worker->setObjectName(QStringLiteral("sync"));
    connect(m_worker.get(), &QThread::finished, this, [this, run] { workerEnded(run); });
    m_worker->start(QThread::LowPriority);
    emit runStarted();
}

void TSyncScheduler::workerEnded(quint64 run)
{
    // finish() or suspend() may have collected this run already.
    if (run != m_run || !m_worker)
        return;
    collect();
    if (m_finished)
        return;
    if (m_pending && !m_suspended && syncOn())
        startRun();
}

void TSyncScheduler::collect()
{
    m_worker->wait();
    m_worker.reset();
    TSyncOutcome outcome = m_job->outcome;
    m_job.reset();
    if (!outcome.finishedAt.isValid())
        outcome.finishedAt = m_clock.now();
    store(outcome);
    if (syncOn() && !m_pending)
        planNext(qint64(m_setup.IntervalMinutes) * 60 * 1000);
    emit runFinished(outcome);
}

void TSyncScheduler::store(const TSyncOutcome &outcome)
{
    m_lastOutcome = outcome;
    TSettingsChanges changes;
    changes.setText(TSetting::SyncLastResult, outcome.message.simplified())
            .setFlag(TSetting::SyncLastResultOk, outcome.ok)
            .setText(TSetting::SyncLastResultTime,
                     outcome.finishedAt.toUTC().toString(Qt::ISODate));
    m_settings.write(changes);
}

void TSyncScheduler::finish(int waitMs)
{
    if (m_finished)
        return;
    const bool lastRun = syncOn();
    m_timer.stop();
    m_pending = false;
    const QDeadlineTimer deadline(waitMs);
    const QDeadlineTimer stopAt(std::max(0, waitMs - StopGraceMs));
    bool lastStarted = false;
    for (;;) {
        if (m_worker) {
            if (!m_worker->wait(stopAt)) {
                m_job->stop = true;
                if (!m_worker->wait(deadline)) {
                    abandonWorker();
                    break;
                }
            }
            collect();
        }
        if (!lastRun || lastStarted || m_suspended || stopAt.hasExpired())
            break;
        // The run after the last hide pass: what was typed last goes too.
        lastStarted = true;
        startRun();
    }
    m_finished = true;
    m_timer.stop();
    m_nextDueMs = 0;
}

void TSyncScheduler::suspend()
{
    if (m_suspended)
        return;
    m_suspended = true;
    m_timer.stop();
    if (!m_worker)
        return;
    m_job->stop = true;
    collect();
}

void TSyncScheduler::resume()
{
    if (!m_suspended)
        return;
    m_suspended = false;
    if (!syncOn())
        return;
    if (m_pending)
        startRun();
    else
        planNext(qint64(m_setup.IntervalMinutes) * 60 * 1000);
}

void TSyncScheduler::abandonWorker()
{
    // Deleting a running thread would end the program: it is left to end
    // on its own and deletes itself when an event loop is still there.
    QThread *thread = m_worker.release();
    disconnect(thread, nullptr, this, nullptr);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_job.reset();
}
