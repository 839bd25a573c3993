#include "platform/uSingleInstance.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr auto LockBaseName = "!QZ7!Quilby!Notes!";
// The header of a framed message: kind, version, length.
constexpr int FrameHeaderSize = 4 + 2 + 4;
constexpr int ReplyHeaderSize = FrameHeaderSize + 4;

QString userName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("LOGNAME");
    if (user.isEmpty())
        user = QDir::home().dirName();
    return user;
}

// A folder only this user can enter: ours, and no rights for group or others.
bool isPrivateFolder(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

QByteArray frame(quint32 kind, const QByteArray &payload, std::optional<qint32> status = {})
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kind << InstanceMessage::Version;
    if (status)
        out << *status;
    out << quint32(payload.size());
    bytes += payload;
    return bytes;
}

// Reads the header of a framed message of the given kind; extra is the
// size of the fields between version and length (the reply's status).
InstanceMessage::TDecode readFrame(QByteArray &buffer, quint32 kind, qint32 *status,
                                   QByteArray *payload)
{
    using InstanceMessage::TDecode;
    const int headerSize = status ? ReplyHeaderSize : FrameHeaderSize;
    if (buffer.size() < headerSize)
        return TDecode::NeedMore;
    QDataStream in(buffer);
    quint32 got = 0;
    quint16 version = 0;
    quint32 length = 0;
    in >> got >> version;
    if (status)
        in >> *status;
    in >> length;
    if (got != kind || version != InstanceMessage::Version || length > InstanceMessage::MaxPayload)
        return TDecode::Bad;
    if (buffer.size() < headerSize + qsizetype(length))
        return TDecode::NeedMore;
    *payload = buffer.mid(headerSize, length);
    buffer.remove(0, headerSize + qsizetype(length));
    return TDecode::Done;
}

bool peerIsThisUser(QLocalSocket *socket)
{
    struct ucred peer
    {
    };
    socklen_t size = sizeof(peer);
    const int fd = int(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::getuid();
}
} // namespace

namespace InstanceMessage {

QByteArray encodeCommand(const TInstanceCommand &command)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    // UTF-8: a long text travels in as few bytes as it has.
    out << command.name.toUtf8() << command.argument.toUtf8();
    return frame(Command, payload);
}

QByteArray encodeReply(const TInstanceReply &reply)
{
    return frame(Command, reply.message.toUtf8(), qint32(reply.exitCode));
}

TDecode decodeCommand(QByteArray &buffer, TInstanceCommand *command)
{
    QByteArray payload;
    const TDecode result = readFrame(buffer, Command, nullptr, &payload);
    if (result != TDecode::Done)
        return result;
    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    QByteArray name;
    QByteArray argument;
    in >> name >> argument;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return TDecode::Bad;
    *command = { QString::fromUtf8(name), QString::fromUtf8(argument) };
    return TDecode::Done;
}

TDecode decodeReply(QByteArray &buffer, TInstanceReply *reply)
{
    QByteArray payload;
    qint32 status = 0;
    const TDecode result = readFrame(buffer, Command, &status, &payload);
    if (result != TDecode::Done)
        return result;
    reply->exitCode = status;
    reply->message = QString::fromUtf8(payload);
    return TDecode::Done;
}

} // namespace InstanceMessage

TSingleInstance::TSingleInstance(QObject *parent) : QObject(parent) { }

TSingleInstance::~TSingleInstance()
{
    release();
}

QString TSingleInstance::runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    // No runtime folder of the session (or one others may enter): a folder
    // of our own that only we may enter.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/QZ7 Software/QZ7 DudodiRedur/run");
    QDir().mkpath(own);
    ::chmod(QFile::encodeName(own).constData(), 0700);
    return own;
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
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
        if (!peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

void TSingleInstance::onReadyRead(QLocalSocket *socket)
{
    // What arrived so far stays with the socket until a message is whole.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    if (buffer.size() < qsizetype(sizeof(quint32)))
        return;
    quint32 kind = 0;
    QDataStream(buffer) >> kind;

    if (kind == InstanceMessage::HandOver) {
        m_buffers.remove(socket);
        // Answer only once the message has been handled, so the sender
        // ends after the Control Panel is up, as with a sent message.
        emit handOverReceived();
        QDataStream out(socket);
        out << kind;
        socket->flush();
        return;
    }

    TInstanceCommand command;
    switch (InstanceMessage::decodeCommand(buffer, &command)) {
    case InstanceMessage::TDecode::NeedMore:
        return;
    case InstanceMessage::TDecode::Bad:
        m_buffers.remove(socket);
        // Another program, or a copy speaking another version of the protocol.
        socket->write(InstanceMessage::encodeReply(
                { 1, QStringLiteral("the running copy does not understand this request") }));
        socket->flush();
        socket->disconnectFromServer();
        return;
    case InstanceMessage::TDecode::Done:
        break;
    }
    m_buffers.remove(socket);
    if (const auto deferred = m_deferred.constFind(command.name); deferred != m_deferred.cend()) {
        const QPointer<QLocalSocket> guard(socket);
        (*deferred)(command, [guard](const TInstanceReply &reply) {
            if (!guard || guard->state() != QLocalSocket::ConnectedState)
                return;
            guard->write(InstanceMessage::encodeReply(reply));
            guard->flush();
        });
        return;
    }
    const TInstanceReply reply = m_commandHandler
            ? m_commandHandler(command)
            : TInstanceReply { 1, QStringLiteral("the running copy takes no commands") };
    // The handler may have run an event loop: the sender may be gone.
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    socket->write(InstanceMessage::encodeReply(reply));
    socket->flush();
}

void TSingleInstance::setDeferredCommand(const QString &name, DeferredHandler handler)
{
    if (handler)
        m_deferred.insert(name, std::move(handler));
    else
        m_deferred.remove(name);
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

std::optional<TInstanceReply> TSingleInstance::sendCommand(const TInstanceCommand &command,
                                                           int connectMs, int replyMs)
{
    QLocalSocket socket;
    const QDeadlineTimer connectDeadline(connectMs);
    for (;;) {
        socket.connectToServer(serverPath());
        if (socket.waitForConnected(qMax(qint64(1), connectDeadline.remainingTime())))
            break;
        // A copy that holds the lock but does not listen yet is starting:
        // worth waiting for. Without a lock holder nobody will answer.
        QLockFile probe(lockFilePath());
        probe.setStaleLockTime(0);
        if (probe.tryLock(0) || connectDeadline.hasExpired())
            return std::nullopt;
        QThread::msleep(50);
    }

    socket.write(InstanceMessage::encodeCommand(command));
    const QDeadlineTimer replyDeadline(replyMs);
    QByteArray buffer;
    for (;;) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(int(qMax(qint64(1), replyDeadline.remainingTime())));
        else
            socket.waitForReadyRead(int(qMax(qint64(1), replyDeadline.remainingTime())));
        buffer += socket.readAll();
        TInstanceReply reply;
        switch (InstanceMessage::decodeReply(buffer, &reply)) {
        case InstanceMessage::TDecode::Done:
            return reply;
        case InstanceMessage::TDecode::Bad:
            return std::nullopt;
        case InstanceMessage::TDecode::NeedMore:
            break;
        }
        if (replyDeadline.hasExpired() || socket.state() != QLocalSocket::ConnectedState)
            return std::nullopt;
    }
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
