/*
 * Injects write and sync faults underneath SQLite and checks that they come back through Qt's SQL
 * layer as the expected codes, hit just the operations chosen and leave the committed rows intact.
 * One test sets the faults by calling FaultyVfs in its own process; the other starts this same
 * binary as a child with a preloaded module and steers it through a control file. Both go through
 * openDatabase, insertRow and rowCount, so parent and child work under the same database settings.
 * The faults are shared by everything in the process, so they have to be reset between tests.
 */
#include "FaultyVfs.h"
#include "TestMain.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Inserts one row and tells the extended SQLite code of the failure (0 = it worked).
int insertRow(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("INSERT INTO T (V) VALUES (randomblob(3000))")))
        return 0;
    return q.lastError().nativeErrorCode().toInt();
}

int rowCount(QSqlDatabase &db)
{
    QSqlQuery q(db);
    // A failed query gives -1, so it cannot pass for an empty table, which gives 0.
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM T")) && q.next() ? q.value(0).toInt() : -1;
}

QSqlDatabase openDatabase(const QString &name, const QString &file)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    if (db.open()) {
        QSqlQuery q(db);
        // In WAL mode a commit syncs the log when synchronous is FULL, but not when it is NORMAL.
        // Without the FULL below, a plain insert would give failNextSync no sync to hit.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // IF NOT EXISTS lets a second connection open the same file and find the rows of the
        // first.
        q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS T (V BLOB)"));
    }
    return db;
}

// Child mode for the LD_PRELOAD test: one insert per line read, the answer
// (0 or the SQLite code) written back.
int runChild(const QString &file)
{
    {
        // The inner block destroys the handle before removeDatabase, which must not run while a
        // copy of the connection is alive.
        QSqlDatabase db = openDatabase(QStringLiteral("child"), file);
        if (!db.isOpen())
            return 2;
        std::string line;
        // The text of the line is ignored. The loop ends when the parent closes its end of the
        // pipe.
        while (std::getline(std::cin, line)) {
            // The insert runs before the count, so the count already includes a row that went in.
            // std::endl flushes; otherwise the answer could sit in the buffer while the parent
            // waits.
            std::cout << insertRow(db) << ' ' << rowCount(db) << std::endl;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("child"));
    return 0;
}

} // namespace

class TestFaultyVfs : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();

private slots:
    // A connection takes its VFS when it is opened, so this has to come before the first
    // openDatabase.
    void initTestCase() { QVERIFY(FaultyVfs::install()); }

    void cleanup()
    {
        // Also runs after a check has failed and left the test early, so an armed fault or an open
        // connection name does not reach the next data row.
        FaultyVfs::reset();
        QSqlDatabase::removeDatabase(QStringLiteral("t"));
    }

    void inProcessControls_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expectedWrite");
        QTest::addColumn<int>("expectedSync");
        // A full disk has one code for both operations, while a general I/O error comes back as
        // the extended code of the operation that failed.
        QTest::newRow("full") << SQLITE_FULL << SQLITE_FULL << SQLITE_FULL;
        QTest::newRow("ioerr") << SQLITE_IOERR << SQLITE_IOERR_WRITE << SQLITE_IOERR_FSYNC;
    }

    void inProcessControls()
    {
        QFETCH(int, code);
        QFETCH(int, expectedWrite);
        QFETCH(int, expectedSync);
        const QString file = m_env.root() + QStringLiteral("/%1.db").arg(QTest::currentDataTag());
        int expectedRows = -1;
        {
            QSqlDatabase db = openDatabase(QStringLiteral("t"), file);
            QVERIFY(db.isOpen());
            QCOMPARE(insertRow(db), 0);

            // The third write from now fails, whichever insert makes it,
            // and only that one.
            const int before = FaultyVfs::writeCount();
            FaultyVfs::failWriteAfter(3, code);
            int inserted = 1;
            int failure = 0;
            // One insert may make several writes, so the test does not assume which attempt fails.
            // If none of the five does, failure stays 0 and the comparison below reports it.
            for (int attempt = 0; attempt < 5 && failure == 0; ++attempt) {
                failure = insertRow(db);
                if (failure == 0)
                    ++inserted;
            }
            QCOMPARE(failure, expectedWrite);
            // The failed write is counted too, so a difference of 3 also shows that nothing was
            // written after it.
            QCOMPARE(FaultyVfs::writeCount() - before, 3);
            QCOMPARE(rowCount(db), inserted);
            QCOMPARE(insertRow(db), 0);
            ++inserted;
            QCOMPARE(rowCount(db), inserted);

            FaultyVfs::failNextSync(code);
            // The failed sync fails the whole insert, so its row is not counted. The next insert
            // works because one sync was armed.
            QCOMPARE(insertRow(db), expectedSync);
            QCOMPARE(insertRow(db), 0);

            FaultyVfs::failAllWrites(code);
            QCOMPARE(insertRow(db), expectedWrite);
            QCOMPARE(insertRow(db), expectedWrite);
            FaultyVfs::reset();
            QCOMPARE(insertRow(db), 0);
            // Of the five inserts since the last count two went in: the one after the failed sync
            // and the one after reset.
            inserted += 2;
            QCOMPARE(rowCount(db), inserted);
            expectedRows = inserted;
        }
        // What passed is really on the disk: a fresh connection reads it.
        QSqlDatabase::removeDatabase(QStringLiteral("t"));
        QSqlDatabase db = openDatabase(QStringLiteral("t"), file);
        QCOMPARE(rowCount(db), expectedRows);
    }

    // A running program, started with the module preloaded, meets a full
    // disk when the control file says so and recovers when it is emptied.
    void preloadedModuleFollowsControlFile()
    {
        const QString module = QCoreApplication::applicationDirPath()
                + QStringLiteral("/libdd_faultyvfs_preload.so");
        // The loader merely warns about a preload library it cannot find and starts the program
        // anyway, so a missing module would look like faults that never happen.
        QVERIFY2(QFile::exists(module), qPrintable(module));
        const QString control = m_env.root() + QStringLiteral("/fault-control");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), module);
        env.insert(QStringLiteral("DD_FAULT_VFS_CONTROL"), control);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    { QStringLiteral("--child"), m_env.root() + QStringLiteral("/preload.db") });
        QVERIFY(child.waitForStarted());

        // Parent and child take strict turns, one line each way. A silent child yields "no answer"
        // after ten seconds, which fails the comparison instead of hanging the test.
        auto step = [&child]() {
            child.write("x\n");
            if (!child.waitForReadyRead(10000))
                return QByteArray("no answer");
            return child.readLine().trimmed();
        };
        // An empty mode removes the file, which is also the state before the first call. Otherwise
        // f is closed, and so flushed, when the lambda returns, so the mode is in the file before
        // the next step.
        auto setMode = [&control](const QByteArray &mode) {
            QFile f(control);
            if (mode.isEmpty()) {
                f.remove();
                return;
            }
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(mode);
        };

        QCOMPARE(step(), QByteArray("0 1"));
        setMode("full");
        // 13 is SQLITE_FULL. The row count stays at 1 because the refused insert leaves nothing
        // behind.
        QCOMPARE(step(), QByteArray("13 1"));
        setMode("ioerr");
        QCOMPARE(step(), QByteArray(QByteArray::number(SQLITE_IOERR_WRITE) + " 1"));
        setMode("");
        QCOMPARE(step(), QByteArray("0 2"));
        // End of input ends the child's read loop, and it then leaves with code 0.
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitCode(), 0);
    }
};

// Started again with --child, the binary is the process whose writes fail.
static std::optional<int> beforeStart(int argc, char **argv)
{
    // Gives the child's exit code for exactly "--child" and a file, and no value for other command
    // lines. The application object is needed before Qt can load its SQL driver.
    if (argc == 3 && std::string(argv[1]) == "--child") {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]));
    }
    return std::nullopt;
}

DD_TEST_GUILESS_MAIN(TestFaultyVfs, beforeStart)

#include "tst_store_faultyvfs.moc"
