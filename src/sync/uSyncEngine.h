#pragma once

#include "sync/uSyncConfig.h"
#include "sync/uSyncLocalNotes.h"
#include "sync/uWebDav.h"

#include <atomic>
#include <memory>

class TClock;
class TRunState;

// One sync of every note with one WebDAV folder. run() works on the calling
// thread (a worker thread, never the user-interface thread) through its own
// database connection, and calls ISyncLocalNotes for the open windows.
class TSyncEngine
{
public:
    TSyncEngine(TSyncConfig config, TRunState &run, ISyncLocalNotes *localNotes, TClock &clock);
    ~TSyncEngine();
    TSyncEngine(const TSyncEngine &) = delete;
    TSyncEngine &operator=(const TSyncEngine &) = delete;

    // One run at a time: a second caller meanwhile gets a failed result at
    // once and changes nothing.
    TSyncResult run(IWebDav &dav);
    // Ends a run between two notes (the program is closing); thread-safe.
    void requestStop() { m_stop = true; }

private:
    TSyncConfig m_config;
    TRunState &m_run;
    TClock &m_clock;
    ISyncLocalNotes *m_localNotes;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_running { false };
    int m_runsSinceFullListing = -1; // -1: none yet
};
