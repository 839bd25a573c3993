#pragma once

#include <QDBusConnection>
#include <QObject>

// Tells the program when the machine is about to sleep and when it woke up,
// from logind's PrepareForSleep signal on the system bus. Without a system
// bus or logind it stays silent.
//
// logind only waits for programs that hold a "delay" inhibitor lock, so one
// is held while the machine is awake and let go once everyone connected to
// suspending() has run: open notes get saved before the machine sleeps.
class TPowerEvents : public QObject
{
    Q_OBJECT
public:
    explicit TPowerEvents(QObject *parent = nullptr); // the system bus
    explicit TPowerEvents(const QDBusConnection &bus, QObject *parent = nullptr);
    ~TPowerEvents() override;

    bool isListening() const { return m_listening; }
    bool holdsSleepDelay() const { return m_delayFd >= 0; }

public slots:
    // true: the machine is going to sleep; false: it has woken up.
    void onPrepareForSleep(bool goingToSleep);

signals:
    void suspending();
    void resumed();

private:
    void takeSleepDelay();
    void releaseSleepDelay();

    QDBusConnection m_bus;
    bool m_listening = false;
    bool m_delayRequested = false;
    bool m_asleep = false;
    int m_delayFd = -1;
};
