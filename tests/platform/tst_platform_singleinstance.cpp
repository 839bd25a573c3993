#include "TestMain.h"
#include "uSingleInstance.h"

#include <QSignalSpy>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void singleInstanceHandOver()
    {
        TSingleInstance first;
        QVERIFY(first.tryBecomeFirstInstance());
        QVERIFY(first.startListening());
        QSignalSpy spy(&first, &TSingleInstance::handOverReceived);

        TSingleInstance second;
        QVERIFY(!second.tryBecomeFirstInstance());
        // The sender blocks until the first instance has answered, so it
        // runs on another thread while this one serves the event loop.
        auto sent = QtConcurrent::run([&second] { return second.sendHandOver(2000); });
        QTRY_COMPARE(spy.count(), 1);
        sent.waitForFinished();
        QVERIFY(sent.result());

        first.release();
        TSingleInstance third;
        QVERIFY(third.tryBecomeFirstInstance());
        third.release();
    }

    void handOverWithoutFirstInstanceEndsSilently()
    {
        TSingleInstance lone;
        QVERIFY(!lone.sendHandOver(200));
    }
};

DD_TEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_platform_singleinstance.moc"
