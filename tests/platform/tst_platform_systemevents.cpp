#include "TestMain.h"
#include "ManualClock.h"
#include "PrivateSessionBus.h"
#include "platform/uClockChange.h"
#include "platform/uGlobalHotKeys.h"
#include "platform/uIdleTime.h"
#include "platform/uPowerEvents.h"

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
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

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

// Plays the kernel for the clock watch: each byte written is one event, "E"
// for an expiry and "S" for a set clock, read back one at a time.
class ScriptedClockTimer : public IClockTimer
{
public:
    ScriptedClockTimer()
    {
        if (::pipe2(m_ends, O_CLOEXEC | O_NONBLOCK) != 0)
            m_ends[0] = m_ends[1] = -1;
    }
    ~ScriptedClockTimer() override
    {
        ::close(m_ends[0]);
        ::close(m_ends[1]);
    }
    int arms = 0;
    void push(const QByteArray &events)
    {
        QCOMPARE(::write(m_ends[1], events.constData(), size_t(events.size())),
                 ssize_t(events.size()));
    }
    int waiting() const
    {
        int n = 0;
        return ::ioctl(m_ends[0], FIONREAD, &n) == 0 ? n : -1;
    }
    int fd() const override { return m_ends[0]; }
    bool arm() override
    {
        ++arms;
        return true;
    }
    Event take() override
    {
        char c = 0;
        if (::read(m_ends[0], &c, 1) != 1)
            return Event::None;
        return c == 'S' ? Event::ClockSet : Event::Expired;
    }
    qint64 secondsUntilExpiry() const override { return 60; }

private:
    int m_ends[2];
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
    void kernelTimerTellsExpiryFromClockSet();
    void clockTimerExpiryIsNoClockChange();
    void burstOfClockSetsIsOneReport_data();
    void burstOfClockSetsIsOneReport();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<PrivateSessionBus> m_bus;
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
    m_bus = std::make_unique<PrivateSessionBus>(m_folder->path());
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

// The kernel's timer tells an expiry from a set clock. Armed for now, it
// expires at once; the machine's clock may be set by someone else at any
// moment (a virtual machine's is, many times a second), which reads as a
// set, so a few tries are allowed, but an expiry must be seen and nothing
// else may be read.
void TestSystemEvents::kernelTimerTellsExpiryFromClockSet()
{
    TRealTimeClockTimer timer(std::chrono::seconds(0));
    QVERIFY(timer.fd() >= 0);
    bool expirySeen = false;
    for (int attempt = 0; attempt < 20 && !expirySeen; ++attempt) {
        QVERIFY(timer.arm());
        pollfd p { timer.fd(), POLLIN, 0 };
        QCOMPARE(::poll(&p, 1, 5000), 1);
        const IClockTimer::Event event = timer.take();
        QVERIFY(event != IClockTimer::Event::None);
        expirySeen = event == IClockTimer::Event::Expired;
    }
    QVERIFY(expirySeen);
    QCOMPARE(timer.take(), IClockTimer::Event::None); // read, nothing waits
}

void TestSystemEvents::clockTimerExpiryIsNoClockChange()
{
    auto *timer = new ScriptedClockTimer;
    TClockChange clockChange(std::unique_ptr<IClockTimer>(timer), std::chrono::milliseconds(50),
                             nullptr);
    QVERIFY(clockChange.isWatching());
    QCOMPARE(timer->arms, 1);
    QSignalSpy spy(&clockChange, &TClockChange::clockChanged);
    timer->push("EE");
    // Read and armed again, without a report or one on its way.
    QTRY_COMPARE(timer->arms, 2);
    QVERIFY(!clockChange.isSettling());
    QCOMPARE(spy.count(), 0);
    QCOMPARE(timer->waiting(), 0);
}

// Sets that come together (a virtual machine's clock corrected many times a
// second) are one report, given after the burst; a later burst is another.
void TestSystemEvents::burstOfClockSetsIsOneReport_data()
{
    QTest::addColumn<QStringList>("bursts"); // S: clock set, E: expiry
    QTest::addColumn<int>("reports");
    QTest::newRow("one set") << QStringList { u"S"_s } << 1;
    QTest::newRow("fifteen sets") << QStringList { QString(15, u'S') } << 1;
    QTest::newRow("sets and an expiry") << QStringList { u"SSESS"_s } << 1;
    QTest::newRow("two bursts") << QStringList { u"SSSS"_s, u"SS"_s } << 2;
    QTest::newRow("expiries only") << QStringList { u"EEE"_s } << 0;
}

void TestSystemEvents::burstOfClockSetsIsOneReport()
{
    QFETCH(QStringList, bursts);
    QFETCH(int, reports);
    auto *timer = new ScriptedClockTimer;
    TClockChange clockChange(std::unique_ptr<IClockTimer>(timer), std::chrono::milliseconds(50),
                             nullptr);
    QSignalSpy spy(&clockChange, &TClockChange::clockChanged);
    int expected = 0;
    for (const QString &burst : std::as_const(bursts)) {
        const int armsBefore = timer->arms;
        timer->push(burst.toLatin1());
        // The whole burst is taken at one wake-up and the timer armed again.
        QTRY_COMPARE(timer->waiting(), 0);
        QCOMPARE(timer->arms, armsBefore + 1);
        const bool set = burst.contains(u'S');
        QCOMPARE(clockChange.isSettling(), set);
        QCOMPARE(spy.count(), expected); // not yet: the burst may go on
        expected += set ? 1 : 0;
        QTRY_COMPARE(spy.count(), expected);
    }
    QCOMPARE(expected, reports);
    QTest::qWait(150); // three settle times: nothing more comes
    QCOMPARE(spy.count(), reports);
}

// Nothing here needs a display, even when the run has one.
static std::optional<int> beforeStart(int, char **)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::nullopt;
}

DD_TEST_MAIN(TestSystemEvents, beforeStart)

#include "tst_platform_systemevents.moc"
