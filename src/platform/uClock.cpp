/*
 * Serves wall time, elapsed time and sleeping from Qt, through one shared clock made on first use.
 */
#include "platform/uClock.h"

#include <QThread>

TSystemClock::TSystemClock()
{
    m_elapsed.start();
}

QDateTime TSystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 TSystemClock::monotonicMs() const
{
    return m_elapsed.elapsed();
}

void TSystemClock::sleepMs(int ms)
{
    QThread::msleep(ms);
}

TClock &TClock::system()
{
    static TSystemClock clock;
    return clock;
}
