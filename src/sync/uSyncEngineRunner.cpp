/*
 * Turns the user's sync settings into a checked folder address, an account and a config, and
 * carries out one run with them. makeRunner() copies the host's settings into the runner under the
 * mutex, so a later change reaches the next runner and not this one. runOnce() fetches the shared
 * engine from engineFor(), makes its own WebDAV client, runs the engine beside a small watcher
 * thread and words the result through outcomeOf(). A setup that fails the checks gives a runner
 * without an account, which only reports the problem.
 */
#include "sync/uSyncEngineRunner.h"

#include "sync/uSyncEngine.h"
#include "sync/uWebDavClient.h"

#include <QSysInfo>

#include <condition_variable>
#include <thread>

namespace SyncAccount {
// A server path /dav with the folder "My Notes//a#b" gives /dav/My%20Notes/a%23b/: empty segments
// drop out, and an empty folder leaves the server's own path with its closing slash.
std::optional<QUrl> folderUrl(const QString &serverUrl, const QString &folder)
{
    QUrl url(serverUrl.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    url = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    // The server's own path is kept as the user typed it (already encoded);
    // only the folder's names are encoded here, one segment at a time, so a
    // space, '#', '?' or '%' in a folder name stays part of that name.
    QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    if (!path.endsWith('/'))
        path += '/';
    const QStringList segments = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &segment : segments) {
        // Percent-encoding leaves dots as they are, so these two would still act as steps in the
        // path and lead out of the chosen folder.
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
        path += QUrl::toPercentEncoding(segment) + '/';
    }
    // The path is encoded already. The default mode of setPath() would take each '%' literally and
    // encode it a second time.
    url.setPath(QString::fromUtf8(path), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString serverKey(const QUrl &folderUrl, const QString &user)
{
    // Login data typed into the address itself stays out of the key. The encoded address holds no
    // space, so the first space marks where the user begins.
    return QString::fromUtf8(folderUrl.adjusted(QUrl::RemoveUserInfo).toEncoded())
            + QLatin1Char(' ') + user;
}
} // namespace SyncAccount

// --- TSyncEngineHost ---------------------------------------------------------

TSyncEngineHost::TSyncEngineHost(QString databaseFile, TRunState &run, TClock &clock,
                                 std::shared_ptr<ISyncLocalNotes> localNotes)
    : m_databaseFile(std::move(databaseFile))
    , m_run(run)
    , m_clock(clock)
    , m_localNotes(std::move(localNotes))
{
}

TSyncEngineHost::~TSyncEngineHost() = default;

void TSyncEngineHost::setLocalSettings(int keepInRecycleBin, int defaultGroupId)
{
    const std::lock_guard lock(m_mutex);
    m_keepInRecycleBin = keepInRecycleBin;
    m_defaultGroupId = defaultGroupId;
}

void TSyncEngineHost::setCaFile(const QString &caFile)
{
    const std::lock_guard lock(m_mutex);
    m_caFile = caFile;
}

std::unique_ptr<ISyncRunner>
TSyncEngineHost::makeRunner(const std::shared_ptr<TSyncEngineHost> &host,
                            const TSyncSettings &settings, const QString &password)
{
    TSyncConfig config;
    config.databaseFile = host->m_databaseFile;
    config.machineName = QSysInfo::machineHostName();
    const std::optional<QUrl> folder = SyncAccount::folderUrl(settings.ServerUrl, settings.Folder);
    if (!folder)
        return std::make_unique<TSyncEngineRunner>(
                host, config, std::nullopt,
                QStringLiteral("The server address or the remote folder is not valid: the address "
                               "must start with https:// or http://, and the folder must not "
                               "name \".\" or \"..\"."));
    config.serverKey = SyncAccount::serverKey(*folder, settings.User);
    TWebDavAccount account;
    account.folderUrl = *folder;
    account.user = settings.User;
    account.password = password;
    {
        const std::lock_guard lock(host->m_mutex);
        config.keepInRecycleBin = host->m_keepInRecycleBin;
        config.defaultGroupId = host->m_defaultGroupId;
        account.caFile = host->m_caFile;
    }
    return std::make_unique<TSyncEngineRunner>(host, config, account, QString());
}

// Neither the password nor the certificate file is compared, so changing them keeps the engine and
// its count. The database file needs no comparison because it is fixed for the host's lifetime.
// Replacing m_engine does not end a run in progress: that runner holds its own reference to the
// old engine.
std::shared_ptr<TSyncEngine> TSyncEngineHost::engineFor(const TSyncConfig &config)
{
    const std::lock_guard lock(m_mutex);
    const bool same = m_engine && m_engineConfig.serverKey == config.serverKey
            && m_engineConfig.keepInRecycleBin == config.keepInRecycleBin
            && m_engineConfig.defaultGroupId == config.defaultGroupId
            && m_engineConfig.machineName == config.machineName;
    // A new engine has no full listing behind it yet, so its first run lists everything.
    if (!same) {
        m_engineConfig = config;
        m_engine = std::make_shared<TSyncEngine>(config, m_run, m_localNotes.get(), m_clock);
    }
    return m_engine;
}

// --- TSyncEngineRunner -------------------------------------------------------

TSyncEngineRunner::TSyncEngineRunner(std::shared_ptr<TSyncEngineHost> host, TSyncConfig config,
                                     std::optional<TWebDavAccount> account, QString setupProblem)
    : m_host(std::move(host))
    , m_config(std::move(config))
    , m_account(std::move(account))
    , m_setupProblem(std::move(setupProblem))
{
}

TSyncOutcome TSyncEngineRunner::runOnce(const std::atomic<bool> &stop)
{
    if (!m_account) {
        TSyncOutcome outcome;
        outcome.message = m_setupProblem;
        return outcome;
    }
    if (stop)
        return outcomeOf({}); // never started; nothing changed
    const std::shared_ptr<TSyncEngine> engine = m_host->engineFor(m_config);
    TWebDavClient client(*m_account);

    // The engine is told to stop between two notes; the flag it is handed
    // is the scheduler's, so a watcher passes it on while the run lasts.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watcher([&] {
        std::unique_lock lock(mutex);
        // The request is repeated at each wake-up because the engine clears its stop flag when
        // run() begins; a single request made just before that would be lost.
        while (!done) {
            if (stop.load())
                engine->requestStop();
            ended.wait_for(lock, std::chrono::milliseconds(50));
        }
    });
    const TSyncResult result = engine->run(client);
    {
        // The watcher tests done and begins to wait under this mutex, so the change cannot fall
        // between the two and the notification is not missed.
        const std::lock_guard lock(mutex);
        done = true;
    }
    ended.notify_all();
    // The watcher works on this function's locals by reference and must have ended before they go
    // out of scope.
    watcher.join();
    return outcomeOf(result);
}

TSyncOutcome TSyncEngineRunner::outcomeOf(const TSyncResult &result)
{
    TSyncOutcome outcome;
    outcome.ok = result.ok();
    outcome.finishedAt = result.finished;
    outcome.uploaded = result.uploaded;
    outcome.downloaded = result.downloaded;
    outcome.conflicts = result.conflicts;
    outcome.message = result.message;
    if (!outcome.ok) {
        if (outcome.message.isEmpty())
            outcome.message = QStringLiteral("The sync stopped; every change waits for the next.");
        return outcome;
    }
    QString what;
    if (result.outcome == TSyncResult::Outcome::Unchanged) {
        what = QStringLiteral("In step: nothing had changed.");
    } else {
        what = QStringLiteral("Synced: %1 sent, %2 received")
                       .arg(result.uploaded)
                       .arg(result.downloaded);
        // Deletions on both sides are added up: 1 here and 2 there reads ", 3 deleted".
        if (result.deletedHere + result.deletedThere > 0)
            what += QStringLiteral(", %1 deleted").arg(result.deletedHere + result.deletedThere);
        if (result.conflicts > 0)
            what += QStringLiteral(", %1 conflicted copies").arg(result.conflicts);
        what += QLatin1Char('.');
    }
    // A successful run can carry a message as well; it follows the summary, as in "Synced: 2 sent,
    // 1 received." and then the message.
    outcome.message = outcome.message.isEmpty() ? what : what + QLatin1Char(' ') + outcome.message;
    return outcome;
}
