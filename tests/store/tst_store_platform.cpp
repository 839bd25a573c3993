/*
 * Checks file copying, the autostart entry and the hand-over between program instances against a
 * real file system and real instance objects. The test functions share one TestEnvironment and use
 * different file names below its root. The copy test counts its waits on a manual clock instead of
 * sitting through them. The hand-over test needs two threads, because the sender blocks while the
 * receiver depends on a running event loop.
 */
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "uAutoRun.h"
#include "uCopyDataFile.h"
#include "uSingleInstance.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

class TestPlatform : public QObject
{
    Q_OBJECT
    TestEnvironment m_env;

private slots:
    void copyDataFileCopiesEveryByte_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one block") << 8192;
        // 8192 * 5 + 17 is 40977 bytes, so 17 bytes remain after the last full block and must be
        // copied too.
        QTest::newRow("several blocks and a tail") << 8192 * 5 + 17;
    }

    void copyDataFileCopiesEveryByte()
    {
        QFETCH(int, size);
        QByteArray data(size, Qt::Uninitialized);
        // Neighbouring bytes differ, so a copy shifted by one byte does not compare equal.
        for (int i = 0; i < size; ++i)
            data[i] = char(i * 7 + 3);
        const QString src = m_env.root() + "/src.bin";
        const QString dst = m_env.root() + "/dst.bin";
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        // The pauses after closing each file are waits on the clock.
        TManualClock clock;
        QVERIFY(CopyDataFile(src, dst, clock));
        // The total does not depend on the size: the empty file waits 200 ms as well.
        QCOMPARE(clock.sleptMs(), 200);
        QFile out(dst);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), data);
    }

    void copyDataFileFails()
    {
        QVERIFY(!CopyDataFile(m_env.root() + "/missing", m_env.root() + "/x"));
        // A missing source must not leave an empty target behind.
        QVERIFY(!QFile::exists(m_env.root() + "/x"));
        const QString src = m_env.root() + "/src2.bin";
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("abc");
        f.close();
        QVERIFY(!CopyDataFile(src, m_env.root() + "/no/folder/x"));
    }

    void autoRunEntry()
    {
        QVERIFY(AutoRun::CanWriteAutoRun());
        const QString exe = QStringLiteral("/opt/my \"odd\" folder/dudodiredur");
        AutoRun::WriteAutoRun(true, exe);
        QVERIFY(AutoRun::EntryPath().endsWith("/autostart/QZ7 DudodiRedur.desktop"));
        QVERIFY(AutoRun::EntryPath().startsWith(m_env.home()));
        QFile f(AutoRun::EntryPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains("[Desktop Entry]"));
        // Quoting the path puts a backslash before each inner quote, and the string rules of
        // desktop files then double that backslash, so each inner quote follows two of them.
        QVERIFY2(text.contains("Exec=\"/opt/my \\\\\"odd\\\\\" folder/dudodiredur\"\n"), qPrintable(text));
        AutoRun::WriteAutoRun(false, exe);
        QVERIFY(!AutoRun::IsAutoRunEntryPresent());
    }

    void autoRunFolderNotWritable()
    {
        // A file where the autostart folder should be: nothing can be written.
        const QString config = m_env.root() + "/blocked-config";
        QFile block(config);
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        // The configuration path is a plain file here, so no autostart folder can be created below
        // it.
        QVERIFY(!AutoRun::CanWriteAutoRun());
        AutoRun::WriteAutoRun(true, "/usr/bin/x");
        QVERIFY(!AutoRun::IsAutoRunEntryPresent());
        qputenv("XDG_CONFIG_HOME", old);
    }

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
        // This wait runs the event loop, which lets the first instance receive the message and
        // answer.
        QTRY_COMPARE(spy.count(), 1);
        sent.waitForFinished();
        QVERIFY(sent.result());

        // Releasing the first instance frees its place, although the second object still exists.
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

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_store_platform.moc"
