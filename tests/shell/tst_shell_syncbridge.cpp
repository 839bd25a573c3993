// The sync thread's way to the note windows: its saves run on the
// user-interface thread and are waited for; while the user-interface thread
// itself waits for the sync thread (the end of the program), they return at
// once instead of waiting for each other.

#include "TestMain.h"

#include "shell/uSyncNoteWindows.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

class TestShellSyncBridge : public QObject
{
    Q_OBJECT

    struct Counts
    {
        int saves = 0;
        QStringList saved;
        QList<TSyncNoteChange> changes;
    };
    static std::unique_ptr<TSyncLocalNotesBridge> bridgeFor(QObject *receiver, Counts &counts)
    {
        return std::make_unique<TSyncLocalNotesBridge>(
                receiver,
                TSyncLocalNotesBridge::THandlers {
                        [&counts] { ++counts.saves; },
                        [&counts](const QString &id) { counts.saved << id; },
                        [&counts](const TSyncNoteChange &change) { counts.changes << change; } });
    }

private slots:
    void savesRunOnTheWindowsThreadAndAreWaitedFor()
    {
        QObject receiver;
        Counts counts;
        const auto bridge = bridgeFor(&receiver, counts);
        std::atomic<int> savesSeenAfterReturn { -1 };
        std::unique_ptr<QThread> sync(QThread::create([&] {
            bridge->saveOpenNotes();
            bridge->saveNote(QStringLiteral("20270104093000"));
            savesSeenAfterReturn = counts.saves + int(counts.saved.size());
            bridge->noteChanged({ TSyncNoteChange::Kind::Added, QStringLiteral("x") });
        }));
        sync->start();
        QVERIFY(QTest::qWaitFor([&] { return sync->isFinished(); }, 5000));
        // Each call returned once its save had run here.
        QCOMPARE(savesSeenAfterReturn.load(), 2);
        QCOMPARE(counts.saved, QStringList { QStringLiteral("20270104093000") });
        QTRY_COMPARE(counts.changes.size(), 1);
    }

    void theEndOfTheProgramDoesNotWaitForTheWindows()
    {
        // The user-interface thread waits for the sync thread without running
        // its events: the saves return at once, and none runs later.
        QObject receiver;
        Counts counts;
        const auto bridge = bridgeFor(&receiver, counts);
        std::atomic<bool> waiting { false };
        std::unique_ptr<QThread> sync(QThread::create([&] {
            waiting = true;
            bridge->saveOpenNotes(); // posted before the end began: given up
            bridge->saveNote(QStringLiteral("a")); // after: not posted at all
        }));
        sync->start();
        // Without running this thread's events, as the end of the program.
        QElapsedTimer started;
        started.start();
        while (!waiting && started.elapsed() < 5000)
            QThread::msleep(1);
        QVERIFY(waiting);
        QThread::msleep(100); // the first save is posted and waited for
        QElapsedTimer clock;
        clock.start();
        {
            const TSyncHoldOff holdOff(bridge.get());
            QVERIFY(sync->wait(3000));
        }
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCoreApplication::processEvents();
        QCOMPARE(counts.saves, 0);
        QVERIFY(counts.saved.isEmpty());
    }

    void detachedWindowsGetNothing()
    {
        QObject receiver;
        Counts counts;
        const auto bridge = bridgeFor(&receiver, counts);
        bridge->detach();
        bridge->allowWaits(); // a detached bridge stays held off
        std::unique_ptr<QThread> sync(QThread::create([&] {
            bridge->saveOpenNotes();
            bridge->noteChanged({ TSyncNoteChange::Kind::Removed, QStringLiteral("x") });
        }));
        sync->start();
        QVERIFY(sync->wait(3000));
        QCoreApplication::processEvents();
        QCOMPARE(counts.saves, 0);
        QVERIFY(counts.changes.isEmpty());
    }

    void holdOffsNest()
    {
        // A restore's hold-off inside another ends only with the outer one.
        QObject receiver;
        Counts counts;
        const auto bridge = bridgeFor(&receiver, counts);
        std::unique_ptr<QThread> sync;
        {
            const TSyncHoldOff outer(bridge.get());
            {
                const TSyncHoldOff inner(bridge.get());
            }
            sync.reset(QThread::create([&] { bridge->saveOpenNotes(); }));
            sync->start();
            QVERIFY(sync->wait(3000));
        }
        QCoreApplication::processEvents();
        QCOMPARE(counts.saves, 0);
    }
};

DD_TEST_MAIN(TestShellSyncBridge)
#include "tst_shell_syncbridge.moc"
