#include "platform/uClockChange.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {
constexpr std::chrono::seconds DefaultArmAhead = std::chrono::hours(24 * 365 * 10);
// A burst is drained in one go, but a descriptor that never stops being
// readable must not hold the event loop.
constexpr int MaxEventsPerWakeUp = 1000;
} // namespace

// --- The kernel's timer -----------------------------------------------------

TRealTimeClockTimer::TRealTimeClockTimer(std::chrono::seconds armAhead) : m_armAhead(armAhead)
{
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
}

TRealTimeClockTimer::~TRealTimeClockTimer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TRealTimeClockTimer::arm()
{
    if (m_fd < 0)
        return false;
    timespec now = {};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    itimerspec timer = {};
    timer.it_value.tv_sec = now.tv_sec + time_t(m_armAhead.count());
    timer.it_value.tv_nsec = now.tv_nsec;
    return ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &timer, nullptr)
            == 0;
}

IClockTimer::Event TRealTimeClockTimer::take()
{
    if (m_fd < 0)
        return Event::None;
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
    if (got == ssize_t(sizeof expirations))
        return Event::Expired;
    if (got < 0 && errno == ECANCELED)
        return Event::ClockSet;
    return Event::None;
}

qint64 TRealTimeClockTimer::secondsUntilExpiry() const
{
    if (m_fd < 0)
        return -1;
    itimerspec timer = {};
    if (::timerfd_gettime(m_fd, &timer) != 0
        || (timer.it_value.tv_sec == 0 && timer.it_value.tv_nsec == 0))
        return -1;
    return timer.it_value.tv_sec;
}

// --- The watch --------------------------------------------------------------

TClockChange::TClockChange(QObject *parent)
    : TClockChange(std::make_unique<TRealTimeClockTimer>(DefaultArmAhead), DefaultSettle, parent)
{
}

TClockChange::TClockChange(std::unique_ptr<IClockTimer> timer, std::chrono::milliseconds settle,
                           QObject *parent)
    : QObject(parent), m_timer(std::move(timer))
{
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(settle);
    connect(m_settle, &QTimer::timeout, this, &TClockChange::clockChanged);
    if (m_timer->fd() < 0 || !m_timer->arm())
        return;
    m_watching = true;
    m_notifier = new QSocketNotifier(m_timer->fd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TClockChange::onReadable);
}

TClockChange::~TClockChange()
{
    // The notifier goes before the descriptor it watches.
    delete m_notifier;
}

qint64 TClockChange::secondsUntilExpiry() const
{
    return m_watching ? m_timer->secondsUntilExpiry() : -1;
}

bool TClockChange::isSettling() const
{
    return m_settle->isActive();
}

void TClockChange::onReadable()
{
    bool clockWasSet = false;
    bool any = false;
    for (int n = 0; n < MaxEventsPerWakeUp; ++n) {
        const IClockTimer::Event event = m_timer->take();
        if (event == IClockTimer::Event::None)
            break;
        any = true;
        clockWasSet = clockWasSet || event == IClockTimer::Event::ClockSet;
    }
    if (!any)
        return;
    // Either way the timer is no longer armed: a cancelled timer stays
    // cancelled, and an expired one has no interval.
    m_timer->arm();
    // The first set of a burst starts the wait; the others join it. The
    // timer is not restarted, so sets that never stop still cost one
    // report per settle time.
    if (clockWasSet && !m_settle->isActive())
        m_settle->start();
}
