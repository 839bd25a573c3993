#pragma once

#include "files/uSettings.h"
#include "files/uSettingsRecords.h"
#include "sync/uSyncRunner.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QThread;
class TClock;

// When sync runs: at the interval of the settings, on demand (Sync now,
// the command line), after a hide pass and once more at the end of the
// program. Each run is a job on a thread of its own, so the user-interface
// thread never waits for the network; one runs at a time, and any number
// of requests while one runs make one more run after it. What a run came
// to is stored in the settings (LastResult, LastResultOk, LastResultTime)
// and signalled. While sync is off or not set up there is no timer, no
// thread and no request. This object owns the run's thread: finish(),
// suspend() and the destructor say how it stops.
class TSyncScheduler : public QObject
{
    Q_OBJECT
public:
    // The end of the program waits no longer than this for sync.
    static constexpr int ExitWaitMs = 5000;
    // Of that, what is left to a run asked to stop to leave on its own.
    static constexpr int StopGraceMs = 1000;
    // The first run after the start, or after sync was set up.
    static constexpr int FirstRunDelayMs = 10 * 1000;

    // Makes the runner for one run from the settings and the password;
    // nullptr when this build has no sync engine. Called on the run's thread.
    using TRunnerFactory = std::function<std::unique_ptr<ISyncRunner>(const TSyncSettings &settings,
                                                                      const QString &password)>;
    // The password from the keyring; nothing when the keyring did not
    // answer. Called on the run's thread: a keyring may take seconds.
    using TPasswordSource = std::function<std::optional<QString>()>;

    TSyncScheduler(TSettingsService &settings, TClock &clock, TRunnerFactory factory,
                   TPasswordSource password, QObject *parent = nullptr);
    // A run still going is asked to stop and waited for, at most ExitWaitMs.
    ~TSyncScheduler() override;

    // Follows the settings from now on; with sync on, the first run comes
    // FirstRunDelayMs later and then one each interval.
    void start();
    // Sync is on and set up.
    bool syncOn() const;
    // Asks for a run now. False when sync is off (nothing happens then).
    bool requestRun();
    bool isRunning() const { return m_worker != nullptr; }
    // A request came while a run was going: one more follows it.
    bool runPending() const { return m_pending; }
    // The interval's check: a run when the interval since the last one has
    // passed on the clock. The timer calls it; tests call it after moving
    // their clock.
    void checkInterval();
    // When the next run of the interval is due, on the clock's monotonic
    // milliseconds (0 when none is planned).
    qint64 nextDueMs() const { return m_nextDueMs; }

    // The end of the program, after the notes are saved: the run under way
    // ends, then one last run carries the latest changes. Never waits longer
    // than waitMs: a run still going is asked to stop (its changes stay
    // queued for the next start) and left to end on its own. No run after.
    void finish(int waitMs = ExitWaitMs);
    // Work on the database file: the run under way is asked to stop and
    // waited for; none starts until resume(), which makes up for requests.
    void suspend();
    void resume();

    const std::optional<TSyncOutcome> &lastOutcome() const { return m_lastOutcome; }

signals:
    void runStarted();
    // A run ended; the outcome is stored in the settings already.
    void runFinished(const TSyncOutcome &outcome);

private:
    struct TJob;
    void settingsChanged(TSettingsRecords records);
    void startRun();
    void workerEnded(quint64 run);
    void collect();
    void store(const TSyncOutcome &outcome);
    void planNext(qint64 afterMs);
    void abandonWorker();

    TSettingsService &m_settings;
    TClock &m_clock;
    TRunnerFactory m_factory;
    TPasswordSource m_password;
    TSyncSettings m_setup;
    QTimer m_timer;
    std::unique_ptr<QThread> m_worker;
    std::shared_ptr<TJob> m_job;
    quint64 m_run = 0;
    qint64 m_nextDueMs = 0;
    bool m_started = false;
    bool m_pending = false;
    bool m_suspended = false;
    bool m_finished = false;
    std::optional<TSyncOutcome> m_lastOutcome;
};
