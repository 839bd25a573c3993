#pragma once

#include <QByteArray>
#include <QHash>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

// A command given on the command line, carried to the running copy.
struct TInstanceCommand
{
    QString name; // "new-note", "show-all", ...
    QString argument; // empty when the command has none
    bool operator==(const TInstanceCommand &) const = default;
};

// What the running copy answers: the exit code of the command-line start
// and a text for its standard error (empty on success).
struct TInstanceReply
{
    int exitCode = 0;
    QString message;
    bool operator==(const TInstanceReply &) const = default;
};

// The messages on the single-instance socket. The plain hand-over is the
// bare 32-bit number 0x8037, answered with the same number. A command is a
// framed message: 0x8038, a 16-bit protocol version, a 32-bit length and
// that many bytes; the reply is framed the same way. All numbers are big
// endian.
namespace InstanceMessage {
inline constexpr quint32 HandOver = 0x8037;
inline constexpr quint32 Command = 0x8038;
inline constexpr quint16 Version = 1;
// A note text of some megabytes is fine (the command line takes 8 MB);
// anything beyond this is refused before it is read.
inline constexpr quint32 MaxPayload = 16 * 1024 * 1024;

enum class TDecode { NeedMore, Done, Bad };

QByteArray encodeCommand(const TInstanceCommand &command);
QByteArray encodeReply(const TInstanceReply &reply);
// Takes one whole message from the front of buffer when it is complete.
TDecode decodeCommand(QByteArray &buffer, TInstanceCommand *command);
TDecode decodeReply(QByteArray &buffer, TInstanceReply *reply);
} // namespace InstanceMessage

// One running copy per user session. The first instance holds a lock file
// and listens on a local socket; a later start sends the hand-over message
// or a command through that socket and ends. Lock and socket live in the
// user's runtime folder (mode 0700), so another user's session never
// reaches them; a connection from another user is refused all the same.
class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    // The message a second start sends to the running instance.
    static constexpr quint32 HandOverMessage = InstanceMessage::HandOver;

    explicit TSingleInstance(QObject *parent = nullptr);
    ~TSingleInstance() override;

    // Takes the lock; true when this process is the first instance. Only
    // then does it listen for hand-overs.
    bool tryBecomeFirstInstance();

    // Sent by a later start: delivers the hand-over to the first instance and
    // waits until it has been taken. False when no first instance answered.
    bool sendHandOver(int timeoutMs = 3000);

    // Sent by a later start: delivers a command and waits for its answer.
    // While the first instance is still starting (it holds the lock but does
    // not listen yet) the connection is tried again until connectMs. Nothing
    // when no first instance answered.
    std::optional<TInstanceReply> sendCommand(const TInstanceCommand &command,
                                              int connectMs = 15000, int replyMs = 30000);

    // Runs a command received from a later start; its answer goes back.
    using CommandHandler = std::function<TInstanceReply(const TInstanceCommand &)>;
    void setCommandHandler(CommandHandler handler) { m_commandHandler = std::move(handler); }

    // A command whose answer comes later (a sync that has to run first):
    // the handler gets the function that sends the answer, to be called
    // once on this thread; a sender gone meanwhile gets nothing.
    using ReplyFunction = std::function<void(const TInstanceReply &)>;
    using DeferredHandler = std::function<void(const TInstanceCommand &, ReplyFunction reply)>;
    void setDeferredCommand(const QString &name, DeferredHandler handler);

    // Listening is started by the caller once the receiver is ready (the
    // main form exists); hand-overs before that find nobody, as intended.
    bool startListening();

    void release();

    // The user's runtime folder: XDG_RUNTIME_DIR when it is set and ours,
    // else a folder of our own in the data folder; made 0700 either way.
    static QString runtimeFolder();
    static QString lockFilePath();
    static QString serverPath();

signals:
    void handOverReceived();

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    CommandHandler m_commandHandler;
    QHash<QString, DeferredHandler> m_deferred;
    QHash<QLocalSocket *, QByteArray> m_buffers;
};
