/*
 * Checks the idle time that TIdleTime reports against real input. Each step makes xdotool move the
 * mouse or press a key, waits for the reading to fall below 500 ms, then lets time pass without
 * input and expects the reading to grow. Without an X display or xdotool the whole run is skipped.
 */
#include "TestMain.h"
#include "X11TestSupport.h"
#include "platform/uIdleTime.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>

using X11TestSupport::xdotool;

// The X server's own idle time: input from any client counts, not only ours.
class TestIdleTime : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void growsWithoutInputAndDropsOnInput();

private:
    // Raised by 10 before each move (110, then 120), so the pointer really changes place.
    int m_x = 100;
};

void TestIdleTime::initTestCase()
{
    if (!qEnvironmentVariableIsSet("DISPLAY")
        || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under scripts/with-desktop)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool to move the mouse");
}

void TestIdleTime::growsWithoutInputAndDropsOnInput()
{
    TIdleTime idle;
    QVERIFY(idle.isSystemWide());

    QVERIFY(xdotool(
            { QStringLiteral("mousemove"), QString::number(m_x += 10), QStringLiteral("200") }));
    QTRY_VERIFY(idle.msSinceLastInput() < 500);

    QTest::qWait(1500);
    const qint64 quiet = idle.msSinceLastInput();
    // The limits sit 100 ms below the waits: 1500 gives 1400, 500 gives 400.
    QVERIFY2(quiet >= 1400, qPrintable(QString::number(quiet)));
    QTest::qWait(500);
    QVERIFY(idle.msSinceLastInput() >= quiet + 400);

    // Input through another client (xdotool), never seen by this program.
    QVERIFY(xdotool(
            { QStringLiteral("mousemove"), QString::number(m_x += 10), QStringLiteral("200") }));
    QTRY_VERIFY(idle.msSinceLastInput() < 500);

    QTest::qWait(1000);
    QVERIFY(idle.msSinceLastInput() >= 900);
    QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("shift") }));
    QTRY_VERIFY(idle.msSinceLastInput() < 500);
}

DD_TEST_MAIN(TestIdleTime, X11TestSupport::choosePlatform)

#include "tst_platform_idletime.moc"
