#pragma once

#include "platform/uClock.h"

// A clock that only moves when told to; waiting on it moves it.
class TManualClock : public TClock
{
public:
    explicit TManualClock(const QDateTime &start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)))
        : m_now(start)
    {
    }
    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonic; }
    void sleepMs(int ms) override
    {
        m_sleptMs += ms;
        advanceMs(ms);
    }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_monotonic += ms;
    }
    void setNow(const QDateTime &now) { m_now = now; }
    // Everything waited on this clock so far.
    qint64 sleptMs() const { return m_sleptMs; }

private:
    QDateTime m_now;
    qint64 m_monotonic = 1000000;
    qint64 m_sleptMs = 0;
};
