/*
 * Follows logind's sleep signal and holds the delay lock as an open file descriptor. The
 * constructor subscribes first and requests the lock only if that worked. Going to sleep closes
 * the descriptor after suspending() has been emitted, and waking up requests a new one. The
 * descriptor and two flags allow one lock or one pending request at a time.
 */
#include "platform/uPowerEvents.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

namespace {
const QString LoginService = QStringLiteral("org.freedesktop.login1");
const QString LoginPath = QStringLiteral("/org/freedesktop/login1");
const QString LoginManager = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace

TPowerEvents::TPowerEvents(QObject *parent) : TPowerEvents(QDBusConnection::systemBus(), parent) { }

TPowerEvents::TPowerEvents(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    m_listening =
            m_bus.connect(LoginService, LoginPath, LoginManager, QStringLiteral("PrepareForSleep"),
                          this, SLOT(onPrepareForSleep(bool)));
    if (m_listening)
        takeSleepDelay();
}

TPowerEvents::~TPowerEvents()
{
    releaseSleepDelay();
}

void TPowerEvents::onPrepareForSleep(bool goingToSleep)
{
    // Set before the signal, so that a grant arriving while a receiver runs an event loop is
    // already refused.
    m_asleep = goingToSleep;
    if (goingToSleep) {
        emit suspending();
        // The receivers ran synchronously; the machine may sleep now.
        releaseSleepDelay();
    } else {
        emit resumed();
        if (m_listening)
            takeSleepDelay();
    }
}

void TPowerEvents::takeSleepDelay()
{
    // A request still pending across a sleep and wake-up is enough: m_asleep is false again when
    // its grant arrives, so the grant is kept.
    if (m_delayFd >= 0 || m_delayRequested)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(LoginService, LoginPath, LoginManager,
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("QZ7 DudodiRedur")
         << QStringLiteral("Saving the open notes") << QStringLiteral("delay");
    // Asynchronous: start-up must not wait for logind.
    m_delayRequested = true;
    // The watcher is a child of this object, so destroying the object also drops the pending
    // callback.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                m_delayRequested = false;
                // The reply closes its own descriptor when it goes, so the lock survives only
                // through the duplicate made below.
                const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
                if (reply.isError() || !reply.value().isValid())
                    return; // no logind, or it refused: sleep simply does not wait for us
                // A lock granted after the machine started going to sleep would only hold it up.
                if (m_delayFd < 0 && !m_asleep)
                    m_delayFd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
            });
}

void TPowerEvents::releaseSleepDelay()
{
    if (m_delayFd < 0)
        return;
    ::close(m_delayFd);
    // Makes a second release do nothing and lets takeSleepDelay() ask again.
    m_delayFd = -1;
}
