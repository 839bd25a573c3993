#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class QThread;

// Reads the sync password from the desktop's keyring on one thread that
// lives as long as the program. The keyring's library keeps its connection
// to the Secret Service bound to the thread that first asked; asked from
// each run's own short-lived thread, it stops answering after the first
// runs. The thread starts with the first read (none while sync is off).
// Thread-safe; the read waits at most as long as the keyring does.
class TSyncPasswordReader
{
public:
    TSyncPasswordReader();
    ~TSyncPasswordReader();
    TSyncPasswordReader(const TSyncPasswordReader &) = delete;
    TSyncPasswordReader &operator=(const TSyncPasswordReader &) = delete;

    // Nothing when the keyring did not answer; empty when it holds none.
    // Never call it on the reader's own thread.
    std::optional<QString> read();

private:
    std::mutex m_mutex;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<QObject> m_worker; // lives on m_thread
};
