#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

// A bus daemon of the test's own: nothing reaches the user's session bus or
// the machine's system bus. It ends with the object.
class PrivateSessionBus
{
public:
    explicit PrivateSessionBus(const QString &folder)
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       { QStringLiteral("--session"), QStringLiteral("--nofork"),
                         QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                         QStringLiteral("--address=unix:path=") + folder + "/bus" });
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromLocal8Bit(m_daemon.readLine().trimmed());
    }
    ~PrivateSessionBus()
    {
        disconnectAll();
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    QString address() const { return m_address; }

    // Each connection gets a name of its own: QtDBus closes connections in
    // its own thread, and reusing a name that is still closing crashes it.
    QDBusConnection connect(const QString &purpose)
    {
        const QString name = QStringLiteral("%1-%2").arg(purpose).arg(++s_count);
        m_names.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }
    void disconnectAll()
    {
        for (const QString &name : std::as_const(m_names))
            QDBusConnection::disconnectFromBus(name);
        m_names.clear();
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
    static inline int s_count = 0;
};
