/*
 * Carries out one sync at a time: it claims the running flag, opens a database connection for this
 * run alone, builds the local side and a TSyncRun on it, and returns that run's result. The stop
 * flag is cleared at the start, so a stop request reaches only the run in progress. Between runs
 * the engine keeps a count that decides when a full listing is due.
 */
#include "sync/uSyncEngine.h"

#include "sync/uSyncLocal.h"
#include "sync/uSyncRun.h"

#include "platform/uClock.h"
#include "store/uWorkerConnection.h"

#include <QScopeGuard>
#include <QSysInfo>

TSyncEngine::TSyncEngine(TSyncConfig config, TRunState &run, ISyncLocalNotes *localNotes,
                         TClock &clock)
    : m_config(std::move(config)), m_run(run), m_clock(clock), m_localNotes(localNotes)
{
    if (m_config.machineName.isEmpty())
        m_config.machineName = QSysInfo::machineHostName();
}

TSyncEngine::~TSyncEngine() = default;

TSyncResult TSyncEngine::run(IWebDav &dav)
{
    if (m_running.exchange(true)) {
        TSyncResult busy;
        busy.message = QStringLiteral("A sync is running already.");
        busy.finished = m_clock.now().toUTC();
        return busy;
    }
    const auto done = qScopeGuard([this] { m_running = false; });
    m_stop = false;
    TWorkerConnection connection(m_config.databaseFile);
    if (!connection.isOpen()) {
        TSyncResult result;
        result.message = QStringLiteral("The notes database could not be opened: %1")
                                 .arg(connection.errorText());
        result.finished = m_clock.now().toUTC();
        return result;
    }
    TSyncLocal local(connection.connection(), m_run, m_clock, m_config.serverKey,
                     m_config.keepInRecycleBin, m_config.defaultGroupId);
    // With fullListingEvery at 3, a full run sets the count to 0, two runs follow without one, and
    // the next (2 + 1 >= 3) lists fully again.
    const bool fullListing =
            m_runsSinceFullListing < 0 || m_runsSinceFullListing + 1 >= m_config.fullListingEvery;
    TSyncRun run(m_config, m_localNotes, m_stop, dav, local, fullListing);
    const TSyncResult result = run.run();
    // A failed run leaves the count alone, so a full listing that failed is still due next time.
    if (result.ok())
        m_runsSinceFullListing = fullListing ? 0 : m_runsSinceFullListing + 1;
    return result;
}
