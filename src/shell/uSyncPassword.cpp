/*
 * Runs every keyring read on a single worker thread, which the first read() starts and the
 * destructor ends; read() blocks its caller until the answer is there.
 */
#include "shell/uSyncPassword.h"

#include "files/uKeyring.h"

#include <QThread>

TSyncPasswordReader::TSyncPasswordReader() = default;

TSyncPasswordReader::~TSyncPasswordReader()
{
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait();
    // The worker's thread has ended: it is deleted here, not there.
    m_worker.reset();
}

std::optional<QString> TSyncPasswordReader::read()
{
    {
        // Two first callers must not start two threads.
        const std::lock_guard lock(m_mutex);
        if (!m_thread) {
            m_thread = std::make_unique<QThread>();
            m_thread->setObjectName(QStringLiteral("keyring"));
            m_worker = std::make_unique<QObject>();
            m_worker->moveToThread(m_thread.get());
            m_thread->start(QThread::LowPriority);
        }
    }
    std::optional<QString> password;
    // The wait keeps the local password alive while the worker writes into it by reference.
    QMetaObject::invokeMethod(
            m_worker.get(),
            [&password] { password = TKeyringPassword(Keyring::SyncPasswordKey, nullptr).read(); },
            Qt::BlockingQueuedConnection);
    return password;
}
