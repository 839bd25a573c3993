#pragma once

#include <QObject>

#include <chrono>
#include <memory>

class QSocketNotifier;
class QTimer;

// The kernel's side of watching the wall clock: a file descriptor that
// becomes readable when the timer behind it expires or the clock is set.
class IClockTimer
{
public:
    enum class Event { None, Expired, ClockSet };
    virtual ~IClockTimer() = default;
    // -1 when the timer could not be made.
    virtual int fd() const = 0;
    virtual bool arm() = 0;
    // Takes one waiting event; None when nothing waits.
    virtual Event take() = 0;
    // Seconds until the timer expires, -1 when it is not armed.
    virtual qint64 secondsUntilExpiry() const = 0;
};

// Linux: a timerfd on the real-time clock armed with TFD_TIMER_CANCEL_ON_SET.
// Setting the clock cancels the timer and its read fails with ECANCELED.
class TRealTimeClockTimer : public IClockTimer
{
public:
    // armAhead: how far ahead of now the timer is set.
    explicit TRealTimeClockTimer(std::chrono::seconds armAhead);
    ~TRealTimeClockTimer() override;
    int fd() const override { return m_fd; }
    bool arm() override;
    Event take() override;
    qint64 secondsUntilExpiry() const override;

private:
    std::chrono::seconds m_armAhead;
    int m_fd = -1;
};

// Emits clockChanged() when the wall clock has been set (by the user, NTP
// stepping it, or a time-zone tool), so that times computed from the old
// clock can be worked out again. Adjustments that slew the clock gradually
// are not reported.
//
// The timer is armed far ahead and is not meant to expire; if it does, it is
// armed again without a report. A virtual machine's clock may be set many
// times a second: sets that come close together are one report, given once
// the settle time after the first of them has passed.
class TClockChange : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultSettle { 500 };

    explicit TClockChange(QObject *parent = nullptr);
    // Tests hand in a timer of their own.
    TClockChange(std::unique_ptr<IClockTimer> timer, std::chrono::milliseconds settle,
                 QObject *parent);
    ~TClockChange() override;

    bool isWatching() const { return m_watching; }
    // Seconds until the timer expires, -1 when it is not armed.
    qint64 secondsUntilExpiry() const;
    // A set has been seen and its report waits for the settle time.
    bool isSettling() const;

signals:
    void clockChanged();

private:
    void onReadable();

    std::unique_ptr<IClockTimer> m_timer;
    bool m_watching = false;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_settle = nullptr;
};
