#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;

// Emits clockChanged() whenever the wall clock is set (by the user, NTP
// stepping it, or a time-zone tool), so that times computed from the old
// clock can be worked out again. Adjustments that slew the clock gradually
// are not reported.
//
// Linux tells us through a timerfd on the real-time clock armed with
// TFD_TIMER_CANCEL_ON_SET: setting the clock cancels the timer and its read
// fails with ECANCELED. The timer itself is armed far ahead and is not
// meant to expire; if it does, it is armed again without a report.
class TClockChange : public QObject
{
    Q_OBJECT
public:
    explicit TClockChange(QObject *parent = nullptr);
    // armAhead: how far ahead of now the timer is set; only tests shorten it.
    TClockChange(std::chrono::seconds armAhead, QObject *parent);
    ~TClockChange() override;

    bool isWatching() const { return m_fd >= 0; }
    // Seconds until the timer expires, -1 when it is not armed.
    qint64 secondsUntilExpiry() const;

signals:
    void clockChanged();

private:
    bool arm();
    void onReadable();

    std::chrono::seconds m_armAhead;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
