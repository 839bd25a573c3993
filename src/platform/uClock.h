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
