/*
 * Exercises the single-instance mechanism by letting several TSingleInstance objects in one
 * process play separate program starts. One object takes the role of first instance and listens;
 * another sends it a hand-over or a command and blocks until it is answered. Most sends therefore
 * run on a worker thread while the test thread spins the event loop through the QTRY macros. The
 * remaining tests feed byte buffers straight to the command decoder and check which runtime folder
 * is chosen under different values of XDG_RUNTIME_DIR.
 */
#include "TestMain.h"
#include "platform/uSingleInstance.h"

#include <QDir>
#include <QFile>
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

        // The first object is still in scope here, so the third can only succeed if release()
        // itself gives up the role, without help from the destructor.
        first.release();
        TSingleInstance third;
        QVERIFY(third.tryBecomeFirstInstance());
        third.release();
    }

    void handOverWithoutFirstInstanceEndsSilently()
    {
        TSingleInstance lone;
        QVERIFY(!lone.sendHandOver(200));
        // The result is an optional, so the negation holds only when no answer came at all; a
        // reply with a non-zero code would still count as an answer.
        QVERIFY(!lone.sendCommand({ QStringLiteral("show-all"), {} }, 200, 200));
    }

    void commandReachesTheFirstInstanceAndItsAnswerComesBack()
    {
        TSingleInstance first;
        QVERIFY(first.tryBecomeFirstInstance());
        QVERIFY(first.startListening());
        QList<TInstanceCommand> received;
        first.setCommandHandler([&received](const TInstanceCommand &command) {
            received << command;
            if (command.name == QLatin1String("show-group"))
                return TInstanceReply { 2, QStringLiteral("there is no colour group 'x'") };
            return TInstanceReply {};
        });

        // Megabytes of text, with characters outside Latin-1, go whole.
        const QString big =
                QString(8 * 1024 * 1024 - 16, u'x') + QStringLiteral("\u00e9\U0001F600 end");
        TSingleInstance second;
        QVERIFY(!second.tryBecomeFirstInstance());
        auto sent = QtConcurrent::run([&second, &big] {
            QList<std::optional<TInstanceReply>> replies;
            replies << second.sendCommand({ QStringLiteral("new-note"), big }, 2000, 5000);
            // Sent only after the first call has returned, which fixes the order in which the
            // handler sees the two commands and lets the checks below use indexes.
            replies << second.sendCommand({ QStringLiteral("show-group"), QStringLiteral("x") },
                                          2000, 5000);
            return replies;
        });
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 10000);
        sent.waitForFinished();
        const auto replies = sent.result();
        // The text is 8388592 x's plus 7 more UTF-16 units (one for the accented letter, two for
        // the emoji's surrogate pair, four for " end"). Comparing the whole string catches a lost
        // tail as well as a damaged character.
        QCOMPARE(received.at(0), (TInstanceCommand { QStringLiteral("new-note"), big }));
        QCOMPARE(replies.at(0), std::optional<TInstanceReply>(TInstanceReply {}));
        QCOMPARE(replies.at(1),
                 std::optional<TInstanceReply>(
                         TInstanceReply { 2, QStringLiteral("there is no colour group 'x'") }));
    }

    // A command whose answer comes later (a sync that runs first): the
    // sender waits for it while the first instance goes on with its events.
    void deferredCommandIsAnsweredLater()
    {
        TSingleInstance first;
        QVERIFY(first.tryBecomeFirstInstance());
        QVERIFY(first.startListening());
        // Stays false only if a name given to setDeferredCommand bypasses the general handler.
        bool plainHandlerCalled = false;
        first.setCommandHandler([&](const TInstanceCommand &) {
            plainHandlerCalled = true;
            return TInstanceReply {};
        });
        TSingleInstance::ReplyFunction pending;
        first.setDeferredCommand(QStringLiteral("sync-now"),
                                 [&](const TInstanceCommand &, TSingleInstance::ReplyFunction r) {
                                     // Keeping the reply function lets it outlive this call; until
                                     // it is invoked the sender has no answer and stays blocked.
                                     pending = std::move(r);
                                 });
        TSingleInstance second;
        auto sent = QtConcurrent::run([&second] {
            return second.sendCommand({ QStringLiteral("sync-now"), {} }, 2000, 5000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(bool(pending), 5000);
        // Serves events for a while, so that an answer sent too early would reach the sender and
        // finish the future before the next check.
        QTest::qWait(100);
        QVERIFY(!sent.isFinished());
        // After this call the test thread blocks in waitForFinished() and runs no event loop, so
        // the answer has to get out without one.
        pending({ 1, QStringLiteral("The server answered 507: storage full") });
        sent.waitForFinished();
        QCOMPARE(sent.result(),
                 std::optional<TInstanceReply>(TInstanceReply {
                         1, QStringLiteral("The server answered 507: storage full") }));
        QVERIFY(!plainHandlerCalled);
    }

    void commandWaitsForAFirstInstanceStillStarting()
    {
        TSingleInstance first;
        QVERIFY(first.tryBecomeFirstInstance());
        bool handled = false;
        first.setCommandHandler([&handled](const TInstanceCommand &) {
            handled = true;
            return TInstanceReply {};
        });
        TSingleInstance second;
        auto sent = QtConcurrent::run([&second] {
            // Both limits are far above the 300 ms during which nobody listens, so the sender must
            // keep trying rather than give up at the first refusal.
            return second.sendCommand({ QStringLiteral("hide-all"), {} }, 5000, 5000);
        });
        // Holds the lock, listens only later: the command is not lost.
        QTest::qWait(300);
        QVERIFY(first.startListening());
        QTRY_VERIFY_WITH_TIMEOUT(handled, 5000);
        sent.waitForFinished();
        QVERIFY(sent.result().has_value());
    }

    void framesAreReadWholeAndStrangeOnesRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("decode");

        const QByteArray good = InstanceMessage::encodeCommand(
                { QStringLiteral("search"), QStringLiteral("milk") });
        QTest::newRow("whole") << good << int(InstanceMessage::TDecode::Done);
        // The rows rely on a 10-byte header: the protocol version in byte 5 and the payload length
        // in bytes 6 to 9, high byte first. Seven bytes end inside the length, so the decoder
        // cannot yet know how much to expect.
        QTest::newRow("header cut") << good.left(7) << int(InstanceMessage::TDecode::NeedMore);
        QTest::newRow("payload cut")
                << good.left(good.size() - 1) << int(InstanceMessage::TDecode::NeedMore);
        QByteArray version = good;
        version[5] = 2;
        QTest::newRow("other protocol version") << version << int(InstanceMessage::TDecode::Bad);
        // Announces 0x7fffffff bytes, about 2 GiB, with no payload behind it. The answer must be
        // Bad and not NeedMore, or a reader would go on waiting and buffering for it.
        QByteArray huge = good.left(6) + QByteArray("\x7f\xff\xff\xff", 4);
        QTest::newRow("length beyond the limit") << huge << int(InstanceMessage::TDecode::Bad);
        QByteArray junk = good;
        junk.insert(10, QByteArray("\x01\x02"));
        // The low byte of the length grows by the two inserted bytes, so the frame is complete by
        // its header and has to be refused for its content.
        junk[9] = char(quint8(junk[9]) + 2);
        QTest::newRow("payload with bytes left over") << junk << int(InstanceMessage::TDecode::Bad);
        // Header and size stay valid and only the payload is overwritten, which again leaves the
        // refusal to the payload's decoding.
        QTest::newRow("garbage payload") << good.left(10) + QByteArray(good.size() - 10, '\xff')
                                         << int(InstanceMessage::TDecode::Bad);
    }

    void framesAreReadWholeAndStrangeOnesRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, decode);
        TInstanceCommand command;
        QByteArray buffer = bytes;
        QCOMPARE(int(InstanceMessage::decodeCommand(buffer, &command)), decode);
        if (decode == int(InstanceMessage::TDecode::Done)) {
            QCOMPARE(command,
                     (TInstanceCommand { QStringLiteral("search"), QStringLiteral("milk") }));
            // A decoded frame is taken out of the buffer; as this one held exactly one frame,
            // nothing may remain.
            QVERIFY(buffer.isEmpty());
        }
    }

    void runtimeFolderIsPrivate()
    {
        // The test's own runtime folder (0700) is used as it is.
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QCOMPARE(TSingleInstance::runtimeFolder(), runtime);

        // One that others may enter, or none at all: a 0700 folder of our own.
        const QString open = TestMain::environment().root() + QStringLiteral("/open");
        QVERIFY(QDir().mkpath(open));
        // Adds to the permissions the folder already has, so the owner keeps full access and only
        // the opening to others can disqualify it.
        QFile::setPermissions(
                open, QFile::permissions(open) | QFileDevice::ReadOther | QFileDevice::ExeOther);
        const QStringList settings { open, QString() };
        for (const QString &value : settings) {
            qputenv("XDG_RUNTIME_DIR", value.toLocal8Bit());
            const QString own = TSingleInstance::runtimeFolder();
            QVERIFY2(own.startsWith(TestMain::environment().dataHome()), qPrintable(own));
            // In Qt's flags 0x0070 is the group and 0x0007 everyone else, so the mask leaves out
            // the owner's bits: a 0700 folder reads as 0x7700 and gives 0.
            QCOMPARE(QFile::permissions(own) & 0x0077, QFileDevice::Permissions());
        }
        // The environment belongs to the whole process, so the value saved at the start is put
        // back for whatever runs afterwards.
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    }
};

DD_TEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_platform_singleinstance.moc"
