#include "uSingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
constexpr auto LockBaseName = "!QZ7!Quilby!Notes!";

QString userName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    if (user.isEmpty())
        user = QDir::home().dirName();
    return user;
}

QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                + QStringLiteral("/QZ7 Software/QZ7 DudodiRedur");
    }
    QDir().mkpath(dir);
    return dir;
}
} // namespace

TSingleInstance::TSingleInstance(QObject *parent) : QObject(parent) { }

TSingleInstance::~TSingleInstance()
{
    release();
}

QString TSingleInstance::lockFilePath()
{
    return runtimeFolder() + u'/' + QLatin1String(LockBaseName) + userName()
            + QStringLiteral(".lock");
}

QString TSingleInstance::serverPath()
{
    return runtimeFolder() + u'/' + QLatin1String(LockBaseName) + userName()
            + QStringLiteral(".socket");
}

bool TSingleInstance::tryBecomeFirstInstance()
{
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // A lock left by a crashed instance is recognised through its process id;
    // age alone never makes a lock stale, the first instance may run for weeks.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    m_lock.reset();
    return false;
}

bool TSingleInstance::startListening()
{
    if (!m_lock || m_server)
        return m_server != nullptr;
    // Only the lock holder may take the socket name over; a name left by a
    // crashed instance is removed first.
    QLocalServer::removeServer(serverPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::onNewConnection);
    return m_server->listen(serverPath());
}

void TSingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() < qint64(sizeof(quint32)))
                return;
            QDataStream in(socket);
            quint32 message = 0;
            in >> message;
            if (message != HandOverMessage)
                return;
            // Answer only once the message has been handled, so the sender
            // ends after the Control Panel is up, as with a sent message.
            emit handOverReceived();
            QDataStream out(socket);
            out << message;
            socket->flush();
        });
    }
}

bool TSingleInstance::sendHandOver(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QDataStream out(&socket);
    out << HandOverMessage;
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.waitForReadyRead(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

void TSingleInstance::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}
