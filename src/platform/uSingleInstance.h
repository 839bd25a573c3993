#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running copy per user session. The first instance holds a lock file
// and listens on a local socket; a later start sends the hand-over message
// through that socket and ends.
class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    // The message a second start sends to the running instance.
    static constexpr quint32 HandOverMessage = 0x8037;

    explicit TSingleInstance(QObject *parent = nullptr);
    ~TSingleInstance() override;

    // Takes the lock; true when this process is the first instance. Only
    // then does it listen for hand-overs.
    bool tryBecomeFirstInstance();

    // Sent by a later start: delivers the hand-over to the first instance and
    // waits until it has been taken. False when no first instance answered.
    bool sendHandOver(int timeoutMs = 3000);

    // Listening is started by the caller once the receiver is ready (the
    // main form exists); hand-overs before that find nobody, as intended.
    bool startListening();

    void release();

    static QString lockFilePath();
    static QString serverPath();

signals:
    void handOverReceived();

private:
    void onNewConnection();

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
