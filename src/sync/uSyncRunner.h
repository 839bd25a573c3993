#pragma once

#include <QDateTime>
#include <QString>

#include <atomic>

// What one sync run came to, for the tray hint, the Sync page and
// --sync-status. A run that failed keeps every local change queued; the
// message says once, for the user, what happened (no secrets in it).
struct TSyncOutcome
{
    bool ok = false;
    QString message;
    QDateTime finishedAt;
    int uploaded = 0;
    int downloaded = 0;
    int conflicts = 0;
};

// Runs one sync with the settings it was made with. Called on a worker
// thread, never on the user-interface thread; `stop` asks it to end early
// (the program is closing), leaving nothing half done.
class ISyncRunner
{
public:
    virtual ~ISyncRunner() = default;
    virtual TSyncOutcome runOnce(const std::atomic<bool> &stop) = 0;
};
