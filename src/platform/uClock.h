#pragma once

#include <QDateTime>
#include <QElapsedTimer>

// Everything that reads the time or waits goes through a clock, so tests can
// move time forward without sleeping.
class TClock
{
public:
    virtual ~TClock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never jumps (for idle time and timeouts).
    virtual qint64 monotonicMs() const = 0;
    virtual void sleepMs(int ms) = 0;

    // The clock the program runs on.
    static TClock &system();
};

class TSystemClock : public TClock
{
public:
    TSystemClock();
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    void sleepMs(int ms) override;

private:
    QElapsedTimer m_elapsed;
};

// A clock that only moves when told to.
class TManualClock : public TClock
{
public:
    explicit TManualClock(const QDateTime &start = QDateTime(QDate(2026, 1, 1), QTime(12, 0)))
        : m_now(start)
    {
    }
    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonic; }
    void sleepMs(int ms) override { advanceMs(ms); }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_monotonic += ms;
    }
    void setNow(const QDateTime &now) { m_now = now; }

private:
    QDateTime m_now;
    qint64 m_monotonic = 1000000;
};
