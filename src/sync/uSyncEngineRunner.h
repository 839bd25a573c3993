#pragma once

#include "files/uSettingsRecords.h"
#include "sync/uSyncConfig.h"
#include "sync/uSyncRunner.h"
#include "sync/uWebDav.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

class ISyncLocalNotes;
class TClock;
class TRunState;
class TSyncEngine;

namespace SyncAccount {
// The remote folder's address: the server address with the folder's path
// segments appended, each percent-encoded, ending with '/'. Nothing when the
// address is not http(s) with a host, or the folder names "." or "..".
std::optional<QUrl> folderUrl(const QString &serverUrl, const QString &folder);
// What names the server's state in the notes database: the folder address
// and the user. Another folder, server or login gets a state of its own.
QString serverKey(const QUrl &folderUrl, const QString &user);
} // namespace SyncAccount

// What a run takes from the rest of the program. The engine is kept from
// run to run while the setup stays the same, so that its count of runs
// since the last full listing survives; everything here outlives the runs.
class TSyncEngineHost
{
public:
    TSyncEngineHost(QString databaseFile, TRunState &run, TClock &clock,
                    std::shared_ptr<ISyncLocalNotes> localNotes);
    ~TSyncEngineHost();
    TSyncEngineHost(const TSyncEngineHost &) = delete;
    TSyncEngineHost &operator=(const TSyncEngineHost &) = delete;

    // The recycle bin's size and the group for notes of unknown groups:
    // set on the user-interface thread whenever the settings change, read
    // by the run.
    void setLocalSettings(int keepInRecycleBin, int defaultGroupId);
    // Extra trusted certificate for https (a server with a private CA).
    void setCaFile(const QString &caFile);

    // The runner of one run with these settings (never nullptr: a setup
    // that cannot work makes a runner that says why).
    static std::unique_ptr<ISyncRunner> makeRunner(const std::shared_ptr<TSyncEngineHost> &host,
                                                   const TSyncSettings &settings,
                                                   const QString &password);

private:
    friend class TSyncEngineRunner;
    std::shared_ptr<TSyncEngine> engineFor(const TSyncConfig &config);

    const QString m_databaseFile;
    TRunState &m_run;
    TClock &m_clock;
    std::shared_ptr<ISyncLocalNotes> m_localNotes;
    std::mutex m_mutex;
    int m_keepInRecycleBin = 0;
    int m_defaultGroupId = 0;
    QString m_caFile;
    TSyncConfig m_engineConfig;
    std::shared_ptr<TSyncEngine> m_engine;
};

// One run: a WebDAV client of its own (one connection for the whole run)
// and the engine, on the calling thread. `stop` is passed on to the engine
// while it runs.
class TSyncEngineRunner : public ISyncRunner
{
public:
    TSyncEngineRunner(std::shared_ptr<TSyncEngineHost> host, TSyncConfig config,
                      std::optional<TWebDavAccount> account, QString setupProblem);
    TSyncOutcome runOnce(const std::atomic<bool> &stop) override;

    // The outcome the user reads for a run's result.
    static TSyncOutcome outcomeOf(const TSyncResult &result);

private:
    std::shared_ptr<TSyncEngineHost> m_host;
    TSyncConfig m_config;
    std::optional<TWebDavAccount> m_account;
    QString m_setupProblem;
};
