#include "TestMain.h"
#include "ManualClock.h"
#include "uClockChange.h"
#include "uGlobalHotKeys.h"
#include "uIdleTime.h"
#include "uPowerEvents.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>

namespace {
const QString LoginService = QStringLiteral("org.freedesktop.login1");
const QString LoginPath = QStringLiteral("/org/freedesktop/login1");
const QString LoginManager = QStringLiteral("org.freedesktop.login1.Manager");

// Stands in for logind on a private bus: hands out inhibitor locks as pipes
// and keeps the reading ends, which see end-of-file once the lock is let go.
class FakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogind() override
    {
        for (int fd : std::as_const(lockReadEnds))
            ::close(fd);
    }

    QList<QStringList> inhibitCalls;
    QList<int> lockReadEnds;

    bool lockReleased(int index) const
    {
        pollfd p { lockReadEnds.at(index), POLLIN, 0 };
        char byte = 0;
        return ::poll(&p, 1, 0) == 1 && ::read(lockReadEnds.at(index), &byte, 1) == 0;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode)
    {
        inhibitCalls.append({ what, who, why, mode });
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return {};
        lockReadEnds.append(ends[0]);
        QDBusUnixFileDescriptor lock(ends[1]); // keeps its own duplicate
        ::close(ends[1]);
        return lock;
    }
};

// A bus daemon of our own, since a test may neither need nor touch the
// machine's system bus.
class PrivateBus
{
public:
    explicit PrivateBus(const QString &folder)
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       { QStringLiteral("--session"), QStringLiteral("--nofork"),
                         QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                         QStringLiteral("--address=unix:path=") + folder + "/bus" });
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(10000))
            m_address = QString::fromLocal8Bit(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }
    QString address() const { return m_address; }

    // Each connection gets a name of its own: QtDBus closes connections in
    // its own thread, and reusing a name that is still closing crashes it.
    QDBusConnection connect(const QString &purpose)
    {
        const QString name = QStringLiteral("%1-%2").arg(purpose).arg(++s_connectionCount);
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
    static inline int s_connectionCount = 0;
};

void sendPrepareForSleep(QDBusConnection &bus, bool goingToSleep)
{
    QDBusMessage signal =
            QDBusMessage::createSignal(LoginPath, LoginManager, QStringLiteral("PrepareForSleep"));
    signal << goingToSleep;
    QVERIFY(bus.send(signal));
}
} // namespace

class TestSystemEvents : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hotKeysWithoutX11AreRefused();

    void idleTimeWithoutX11CountsOwnInput_data();
    void idleTimeWithoutX11CountsOwnInput();

    void prepareForSleepFromLogind_data();
    void prepareForSleepFromLogind();
    void prepareForSleepFromAnotherSenderIsIgnored();
    void sleepWaitsForSuspendingHandlers();
    void withoutSystemBusNothingHappens();

    void clockTimerIsArmedFarAhead();
    void clockTimerExpiryIsNoClockChange();
    void settingTheClockIsReported();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<FakeLogind> m_logind;
    QString m_logindConnection;
};

void TestSystemEvents::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

void TestSystemEvents::init()
{
    // The tests of logind's signal get a private bus with a fake logind on it.
    const QString test = QString::fromLatin1(QTest::currentTestFunction());
    if (!test.contains(QLatin1String("sleep"), Qt::CaseInsensitive))
        return;
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        QSKIP("needs dbus-daemon for a private bus");
    m_folder = std::make_unique<QTemporaryDir>();
    m_bus = std::make_unique<PrivateBus>(m_folder->path());
    QVERIFY(!m_bus->address().isEmpty());
    QDBusConnection logind = m_bus->connect(QStringLiteral("logind"));
    m_logindConnection = logind.name();
    QVERIFY(logind.isConnected());
    m_logind = std::make_unique<FakeLogind>();
    QVERIFY(logind.registerObject(LoginPath, m_logind.get(), QDBusConnection::ExportAllSlots));
    QVERIFY(logind.registerService(LoginService));
}

void TestSystemEvents::cleanup()
{
    if (m_bus)
        m_bus->disconnectAll();
    m_logindConnection.clear();
    m_logind.reset();
    m_bus.reset();
    m_folder.reset();
}

void TestSystemEvents::hotKeysWithoutX11AreRefused()
{
    // The offscreen platform has an X11 interface with no connection behind it.
    TGlobalHotKeys hotKeys;
    QSignalSpy spy(&hotKeys, &TGlobalHotKeys::activated);
    QVERIFY(!hotKeys.registerHotKey(1, 'N', TGlobalHotKeys::Ctrl | TGlobalHotKeys::Alt));
    QVERIFY(!hotKeys.isRegistered(1));
    hotKeys.unregisterHotKey(1);
    hotKeys.unregisterAll();
    QCOMPARE(spy.count(), 0);
}

void TestSystemEvents::idleTimeWithoutX11CountsOwnInput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("counts");

    QTest::newRow("key press") << "key" << true;
    QTest::newRow("mouse click") << "click" << true;
    QTest::newRow("mouse move") << "move" << true;
    QTest::newRow("wheel") << "wheel" << true;
    QTest::newRow("repaint is no input") << "paint" << false;
}

void TestSystemEvents::idleTimeWithoutX11CountsOwnInput()
{
    QFETCH(QString, input);
    QFETCH(bool, counts);

    TManualClock clock;
    TIdleTime idle(clock);
    QVERIFY(!idle.isSystemWide());
    QCOMPARE(idle.msSinceLastInput(), 0);
    clock.advanceMs(31000);
    QCOMPARE(idle.msSinceLastInput(), 31000);

    QWidget widget;
    widget.resize(100, 100);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    clock.advanceMs(1000);
    if (input == QLatin1String("key")) {
        QTest::keyClick(&widget, Qt::Key_A);
    } else if (input == QLatin1String("click")) {
        QTest::mouseClick(&widget, Qt::LeftButton);
    } else if (input == QLatin1String("move")) {
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), widget.mapToGlobal(QPointF(10, 10)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
    } else if (input == QLatin1String("wheel")) {
        QWheelEvent wheel(QPointF(10, 10), widget.mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&widget, &wheel);
    } else {
        widget.repaint();
    }
    QCOMPARE(idle.msSinceLastInput(), counts ? 0 : 32000);
    clock.advanceMs(2500);
    QCOMPARE(idle.msSinceLastInput(), counts ? 2500 : 34500);
}

void TestSystemEvents::prepareForSleepFromLogind_data()
{
    QTest::addColumn<bool>("goingToSleep");
    QTest::newRow("going to sleep") << true;
    QTest::newRow("woken up") << false;
}

void TestSystemEvents::prepareForSleepFromLogind()
{
    QFETCH(bool, goingToSleep);

    TPowerEvents power(m_bus->connect(QStringLiteral("program")));
    QVERIFY(power.isListening());
    QSignalSpy suspending(&power, &TPowerEvents::suspending);
    QSignalSpy resumed(&power, &TPowerEvents::resumed);

    QDBusConnection logind(m_logindConnection);
    sendPrepareForSleep(logind, goingToSleep);
    QTRY_COMPARE(suspending.count() + resumed.count(), 1);
    QCOMPARE(suspending.count(), goingToSleep ? 1 : 0);
    QCOMPARE(resumed.count(), goingToSleep ? 0 : 1);
}

void TestSystemEvents::prepareForSleepFromAnotherSenderIsIgnored()
{
    TPowerEvents power(m_bus->connect(QStringLiteral("program")));
    QSignalSpy suspending(&power, &TPowerEvents::suspending);

    QDBusConnection impostor = m_bus->connect(QStringLiteral("impostor"));
    sendPrepareForSleep(impostor, true);
    QDBusConnection logind(m_logindConnection);
    sendPrepareForSleep(logind, false); // sent after the impostor's, so it arrives after it
    QSignalSpy resumed(&power, &TPowerEvents::resumed);
    QTRY_COMPARE(resumed.count(), 1);
    QCOMPARE(suspending.count(), 0);
}

void TestSystemEvents::sleepWaitsForSuspendingHandlers()
{
    auto power = std::make_unique<TPowerEvents>(m_bus->connect(QStringLiteral("program")));
    QTRY_VERIFY(power->holdsSleepDelay());
    QCOMPARE(m_logind->inhibitCalls.size(), 1);
    QCOMPARE(m_logind->inhibitCalls.at(0).at(0), QStringLiteral("sleep"));
    QCOMPARE(m_logind->inhibitCalls.at(0).at(3), QStringLiteral("delay"));
    QTest::qWait(100);
    QVERIFY(!m_logind->lockReleased(0));

    // The lock is still held while the handlers run and let go right after.
    bool heldDuringHandler = false;
    connect(power.get(), &TPowerEvents::suspending, this,
            [&] { heldDuringHandler = power->holdsSleepDelay() && !m_logind->lockReleased(0); });
    QDBusConnection logind(m_logindConnection);
    sendPrepareForSleep(logind, true);
    QTRY_VERIFY(!power->holdsSleepDelay());
    QVERIFY(heldDuringHandler);
    QTRY_VERIFY(m_logind->lockReleased(0));

    // Awake again: a new lock for the next sleep, given back when the program ends.
    sendPrepareForSleep(logind, false);
    QTRY_VERIFY(power->holdsSleepDelay());
    QCOMPARE(m_logind->inhibitCalls.size(), 2);
    QVERIFY(!m_logind->lockReleased(1));
    power.reset();
    QTRY_VERIFY(m_logind->lockReleased(1));
}

void TestSystemEvents::withoutSystemBusNothingHappens()
{
    const QString name = QStringLiteral("no-bus");
    const QTemporaryDir folder;
    {
        const QDBusConnection none = QDBusConnection::connectToBus(
                QStringLiteral("unix:path=") + folder.path() + QStringLiteral("/no-bus-here"),
                name);
        QVERIFY(!none.isConnected());
        TPowerEvents power(none);
        QVERIFY(!power.isListening());
        QVERIFY(!power.holdsSleepDelay());

        // The handler itself still works when called directly.
        QSignalSpy suspending(&power, &TPowerEvents::suspending);
        QSignalSpy resumed(&power, &TPowerEvents::resumed);
        power.onPrepareForSleep(true);
        power.onPrepareForSleep(false);
        QCOMPARE(suspending.count(), 1);
        QCOMPARE(resumed.count(), 1);
        QVERIFY(!power.holdsSleepDelay());
    }
    QDBusConnection::disconnectFromBus(name);
}

void TestSystemEvents::clockTimerIsArmedFarAhead()
{
    TClockChange clockChange;
    QVERIFY(clockChange.isWatching());
    // Years ahead: it must not expire while the program runs.
    QVERIFY(clockChange.secondsUntilExpiry() > qint64(5) * 365 * 24 * 3600);
}

void TestSystemEvents::clockTimerExpiryIsNoClockChange()
{
    TClockChange clockChange(std::chrono::seconds(1), nullptr);
    QVERIFY(clockChange.isWatching());
    QSignalSpy spy(&clockChange, &TClockChange::clockChanged);
    QTest::qWait(1500);
    // Expired, read and armed again, without a report.
    QCOMPARE(spy.count(), 0);
    QVERIFY(clockChange.secondsUntilExpiry() >= 0);
    QTest::qWait(1000);
    QCOMPARE(spy.count(), 0);
    QVERIFY(clockChange.secondsUntilExpiry() >= 0);
}

void TestSystemEvents::settingTheClockIsReported()
{
    QSKIP("only setting the machine's real-time clock cancels the timer, and a test must not "
          "change "
          "the clock of the machine it runs on");
}

// Nothing here needs a display, even when the run has one.
static std::optional<int> beforeStart(int, char **)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::nullopt;
}

DD_TEST_MAIN(TestSystemEvents, beforeStart)

#include "tst_platform_systemevents.moc"
