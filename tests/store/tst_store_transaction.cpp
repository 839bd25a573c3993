/*
 * Exercises scoped transactions on a real SQLite file: which inserts survive when one transaction
 * is opened inside another, what a commit that fails on disk leaves behind, and how a second
 * thread works on the same file. Before each run init() makes a new folder and database with a
 * one-column table T, and cleanup() clears the disk faults and lets go of the data. The nesting
 * and fault tests take their cases from data rows and judge the outcome by reading T back with
 * plain SQL.
 */
#include "ProgramData.h"
#include "FaultyVfs.h"
#include "TestMain.h"
#include "store/uNotesStore.h"
#include "store/uTransaction.h"
#include "store/uWorkerConnection.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <sqlite3.h>

namespace {
// Sorted, so the expected lists do not depend on insertion order: "before" and then "after" come
// back as { "after", "before" }. A failed query gives the one entry "error", which no test can
// take for an empty table.
QStringList values(const QSqlDatabase &db)
{
    QStringList list;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT V FROM T ORDER BY V")))
        return { QStringLiteral("error") };
    while (q.next())
        list << q.value(0).toString();
    return list;
}

bool insert(const QSqlDatabase &db, const QString &value)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO T (V) VALUES (?)"));
    q.addBindValue(value);
    return q.exec();
}
} // namespace

class TestTransaction : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    std::unique_ptr<TProgramData> m_data;

    QSqlDatabase db() const { return m_data->database(); }

private slots:
    // Runs once, ahead of the first init(), because SQLite ties a connection to its VFS when the
    // database is opened.
    void initTestCase() { QVERIFY(FaultyVfs::install()); }

    void init()
    {
        // QtTest calls init() for each data row too, so the four rows of nesting() get four
        // folders and no row sees another's inserts.
        static int run = 0;
        TFilesAndPaths paths;
        paths.DataFolder = m_env.root() + QStringLiteral("/run%1/").arg(++run);
        paths.DatabaseFile = paths.DataFolder + QStringLiteral("notes.data");
        QDir().mkpath(paths.DataFolder);
        m_data = std::make_unique<TProgramData>(paths);
        QCOMPARE(m_data->OpenDatabase().status, Database::OpenStatus::Opened);
        QSqlQuery q(db());
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (V TEXT)")));
    }

    void cleanup()
    {
        // Faults go first: a test that returned early at a failed check may have left one armed,
        // and releasing m_data could still write to the file.
        FaultyVfs::reset();
        m_data.reset();
    }

    // Which changes survive, by what the inner and the outer transaction do.
    void nesting_data()
    {
        QTest::addColumn<bool>("innerCommits");
        QTest::addColumn<bool>("outerCommits");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("both commit") << true << true << QStringList { "inner", "outer" };
        QTest::newRow("inner undone, outer kept") << false << true << QStringList { "outer" };
        QTest::newRow("outer undone takes the inner along") << true << false << QStringList {};
        QTest::newRow("nothing committed") << false << false << QStringList {};
    }

    void nesting()
    {
        QFETCH(bool, innerCommits);
        QFETCH(bool, outerCommits);
        QFETCH(QStringList, expected);
        {
            // The block ends both objects before T is read. One that was not committed is undone
            // as it goes out of scope, which is what the rows with false rely on.
            TTransaction outer(m_data->connection());
            QVERIFY(outer.isActive());
            QVERIFY(!outer.isNested());
            QVERIFY(insert(db(), QStringLiteral("outer")));
            {
                TTransaction inner(m_data->connection());
                QVERIFY(inner.isActive());
                QVERIFY(inner.isNested());
                QVERIFY(insert(db(), QStringLiteral("inner")));
                if (innerCommits)
                    QVERIFY(inner.commit());
            }
            if (outerCommits)
                QVERIFY(outer.commit());
        }
        QCOMPARE(values(db()), expected);
        // The connection is out of every transaction: a new one is outermost.
        TTransaction next(m_data->connection());
        QVERIFY(next.isActive());
        QVERIFY(!next.isNested());
    }

    void failedCommitRollsBack_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("error");
        QTest::newRow("full disk") << "full" << int(TStoreError::DiskFull);
        QTest::newRow("failed sync") << "sync" << int(TStoreError::IoError);
    }

    void failedCommitRollsBack()
    {
        QFETCH(QString, fault);
        QFETCH(int, error);
        // Written outside any transaction, so it is already permanent and has to outlive the
        // rollback.
        QVERIFY(insert(db(), QStringLiteral("before")));
        TTransaction transaction(m_data->connection());
        QVERIFY(insert(db(), QStringLiteral("lost")));
        // Armed only after the insert has succeeded, so that commit() is the call that meets the
        // fault.
        if (fault == QLatin1String("full"))
            FaultyVfs::failAllWrites(SQLITE_FULL);
        else
            FaultyVfs::failNextSync(SQLITE_IOERR);
        const TStoreResult<void> committed = transaction.commit();
        QVERIFY(!committed);
        QCOMPARE(int(committed.error()), error);
        QVERIFY(!transaction.isActive());
        // Needed before the table is used again, or the write fault would also hit the insert of
        // "after".
        FaultyVfs::reset();
        QCOMPARE(values(db()), QStringList { "before" });
        // The connection works on, outside any transaction.
        QVERIFY(insert(db(), QStringLiteral("after")));
        QCOMPARE(values(db()), (QStringList { "after", "before" }));
    }

    // A worker thread reaches the same file through the same store classes
    // on a connection of its own, set up like the user-interface one, and
    // the connection is gone when the worker is done.
    void workerConnectionOnItsOwnThread()
    {
        QSqlQuery add(db());
        QVERIFY(add.exec(QStringLiteral("INSERT INTO Notes (UniqueID, SkinID) VALUES ('n1', 1)")));
        QString name;
        QStringList pragmas;
        bool saved = false;
        bool sawNote = false;
        const QString file = m_data->FilesAndPaths.DatabaseFile;
        // The lambda only records what it finds; the checks follow on the test's own thread once
        // the worker has ended.
        QThread *thread = QThread::create([&] {
            TWorkerConnection worker(file);
            name = worker.connection().name();
            if (!worker.isOpen())
                return;
            // Declared after worker, so this handle and the query are destroyed before it. Qt
            // complains when a connection is removed while copies of it are in use.
            QSqlDatabase own = worker.connection().database();
            QSqlQuery q(own);
            for (const char *pragma : { "journal_mode", "synchronous", "busy_timeout" }) {
                if (q.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma))) && q.next())
                    pragmas << q.value(0).toString();
            }
            q.finish();
            TNotesStore notes(worker.connection());
            sawNote = notes.exists(QStringLiteral("n1"));
            saved = notes.saveText(QStringLiteral("n1"), "<p>from the worker</p>").ok();
        });
        thread->start();
        QVERIFY(thread->wait(10000));
        delete thread;
        QVERIFY(!name.isEmpty());
        QVERIFY(name != m_data->connection().name());
        QCOMPARE(pragmas, (QStringList { "wal", "2", "5000" }));
        QVERIFY(sawNote);
        QVERIFY(saved);
        // The worker object died with the lambda, and its connection name must have left Qt's
        // registry with it.
        QVERIFY(!QSqlDatabase::contains(name));
        QCOMPARE(TNotesStore(m_data->connection()).readRow(QStringLiteral("n1")).value()->RVFData,
                 QByteArray("<p>from the worker</p>"));
    }
};

DD_TEST_GUILESS_MAIN(TestTransaction)
#include "tst_store_transaction.moc"
