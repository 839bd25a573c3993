/*
 * Writes a source file with a known pattern, copies it with CopyDataFile() and compares the result
 * byte by byte. A manual clock takes the place of real waiting and adds up the pauses asked for.
 * Failed copies must return false.
 */
#include "ManualClock.h"
#include "TestMain.h"
#include "store/uCopyDataFile.h"

#include <QFile>
#include <QtTest>

class TestCopyDataFile : public QObject
{
    Q_OBJECT
    const TestEnvironment &m_env = TestMain::environment();

private slots:
    void copyDataFileCopiesEveryByte_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<TCopyPauses>("pauses");
        QTest::addColumn<int>("pausedMs");
        // The pauses come to 200 ms whatever the size, even for an empty file.
        QTest::newRow("empty") << 0 << TCopyPauses::AfterEachClose << 200;
        QTest::newRow("one block") << 8192 << TCopyPauses::AfterEachClose << 200;
        // 40977 bytes: five full blocks of 8192 and a tail of 17.
        QTest::newRow("several blocks and a tail")
                << 8192 * 5 + 17 << TCopyPauses::AfterEachClose << 200;
        QTest::newRow("without pauses") << 8192 * 2 + 5 << TCopyPauses::None << 0;
    }

    void copyDataFileCopiesEveryByte()
    {
        QFETCH(int, size);
        QFETCH(TCopyPauses, pauses);
        QFETCH(int, pausedMs);
        QByteArray data(size, Qt::Uninitialized);
        // Neighbouring bytes differ (3, 10, 17 and so on), so a lost or shifted byte shows.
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
        QVERIFY(CopyDataFile(src, dst, clock, pauses));
        QCOMPARE(clock.sleptMs(), pausedMs);
        QFile out(dst);
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), data);
    }

    void copyDataFileFails()
    {
        QVERIFY(!CopyDataFile(m_env.root() + "/missing", m_env.root() + "/x"));
        // A missing source must not leave an empty destination behind.
        QVERIFY(!QFile::exists(m_env.root() + "/x"));
        const QString src = m_env.root() + "/src2.bin";
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("abc");
        f.close();
        // The source is readable here; the copy fails because it does not create the destination's
        // folder.
        QVERIFY(!CopyDataFile(src, m_env.root() + "/no/folder/x"));
    }
};

DD_TEST_GUILESS_MAIN(TestCopyDataFile)
#include "tst_store_copydatafile.moc"
