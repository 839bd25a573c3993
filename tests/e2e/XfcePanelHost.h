#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>

// A session bus of the test's own and Xfce's panel on it: the panel's
// notification area is a real StatusNotifierWatcher and host (and an XEmbed
// tray too). Nothing here reaches the user's session bus or files: every
// process gets the private bus and the test's HOME, and dies with the test,
// even when the test itself is killed.
class XfcePanelHost
{
public:
    static constexpr auto WatcherService = "org.kde.StatusNotifierWatcher";

    // root: an empty folder of the test's; home: the HOME the panel runs in.
    XfcePanelHost(const QString &root, const QString &home) : m_root(root), m_home(home) { }

    ~XfcePanelHost()
    {
        stopPanel();
        stop(m_xfconf);
        if (!m_address.isEmpty())
            QDBusConnection::disconnectFromBus(QStringLiteral("xfce-panel-host"));
        stop(m_bus);
    }

    // Starts the private bus and Xfce's settings daemon; false if either
    // failed.
    bool start()
    {
        writeBusConfig();
        writePanelConfig();
        prepare(m_bus);
        m_bus.start(QStringLiteral("dbus-daemon"),
                    { QStringLiteral("--config-file=") + m_root + QStringLiteral("/bus.conf"),
                      QStringLiteral("--print-address"), QStringLiteral("--nofork") });
        if (!m_bus.waitForStarted(5000) || !m_bus.waitForReadyRead(5000))
            return false;
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        if (!bus().isConnected())
            return false;
        prepare(m_xfconf);
        m_xfconf.start(QStringLiteral(XFCONFD), {});
        return m_xfconf.waitForStarted(5000) && waitForService("org.xfce.Xfconf", true);
    }

    // The bus address, for every process of the test desktop.
    QString address() const { return m_address; }

    // The test's own connection to the private bus.
    QDBusConnection bus() const
    {
        return QDBusConnection::connectToBus(m_address, QStringLiteral("xfce-panel-host"));
    }

    // Environment for a process on this bus, in the test's HOME.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
        // The system's panel layouts stay out: only ours is read.
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_root + QStringLiteral("/xdg"));
        // No accessibility bus, settings daemon or virtual file systems to
        // look for: none of them exists on this bus.
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        env.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        env.remove(QStringLiteral("SESSION_MANAGER"));
        return env;
    }

    bool startPanel()
    {
        prepare(m_panel);
        m_panel.start(QStringLiteral("xfce4-panel"), { QStringLiteral("--disable-wm-check") });
        return m_panel.waitForStarted(5000) && waitForService(WatcherService, true);
    }

    // The panel ends as at a log-out; its watcher leaves the bus with it.
    bool stopPanel()
    {
        if (m_panel.state() == QProcess::NotRunning)
            return true;
        stop(m_panel);
        return waitForService(WatcherService, false);
    }

    bool waitForService(const char *name, bool present, int ms = 10000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (bus().interface()->isServiceRegistered(QLatin1String(name)).value() == present)
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    QString panelOutput() { return QString::fromUtf8(m_panel.readAll()); }

private:
    // Children die with the test (a crash or a watchdog kill included).
    void prepare(QProcess &process) const
    {
        if (&process != &m_bus)
            process.setProcessEnvironment(environment());
        process.setProcessChannelMode(&process == &m_bus ? QProcess::SeparateChannels
                                                         : QProcess::MergedChannels);
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    }

    static void stop(QProcess &process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    // A bus that listens in the test's folder and starts no services of its
    // own: whatever runs on it, the test started.
    void writeBusConfig() const
    {
        QFile file(m_root + QStringLiteral("/bus.conf"));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(
                QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                               "Configuration 1.0//EN\"\n"
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig>\n"
                               "  <type>session</type>\n"
                               "  <listen>unix:dir=%1</listen>\n"
                               "  <auth>EXTERNAL</auth>\n"
                               "  <policy context=\"default\">\n"
                               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                               "    <allow eavesdrop=\"true\"/>\n"
                               "    <allow own=\"*\"/>\n"
                               "  </policy>\n"
                               "</busconfig>\n")
                        .arg(m_root)
                        .toUtf8());
    }

    // One panel along the bottom edge holding the notification area alone.
    void writePanelConfig() const
    {
        QDir().mkpath(m_root + QStringLiteral("/xdg"));
        const QString folder = m_home + QStringLiteral("/.config/xfce4/xfconf/xfce-perchannel-xml");
        QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/xfce4-panel.xml"));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)");
    }

    QString m_root;
    QString m_home;
    QString m_address;
    QProcess m_bus;
    QProcess m_xfconf;
    QProcess m_panel;
};
