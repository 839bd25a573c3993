#include "uClockChange.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {
constexpr std::chrono::seconds DefaultArmAhead = std::chrono::hours(24 * 365 * 10);
}

TClockChange::TClockChange(QObject *parent) : TClockChange(DefaultArmAhead, parent) { }

TClockChange::TClockChange(std::chrono::seconds armAhead, QObject *parent)
    : QObject(parent), m_armAhead(armAhead)
{
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd < 0)
        return;
    if (!arm()) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TClockChange::onReadable);
}

TClockChange::~TClockChange()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TClockChange::arm()
{
    timespec now = {};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return false;
    itimerspec timer = {};
    timer.it_value.tv_sec = now.tv_sec + time_t(m_armAhead.count());
    timer.it_value.tv_nsec = now.tv_nsec;
    return ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &timer, nullptr)
            == 0;
}

qint64 TClockChange::secondsUntilExpiry() const
{
    if (m_fd < 0)
        return -1;
    itimerspec timer = {};
    if (::timerfd_gettime(m_fd, &timer) != 0
        || (timer.it_value.tv_sec == 0 && timer.it_value.tv_nsec == 0))
        return -1;
    return timer.it_value.tv_sec;
}

void TClockChange::onReadable()
{
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
    if (got < 0 && errno == EAGAIN)
        return;
    const bool clockWasSet = got < 0 && errno == ECANCELED;
    // Either way the timer is no longer armed: a cancelled timer stays
    // cancelled, and an expired one has no interval.
    arm();
    if (clockWasSet)
        emit clockChanged();
}
