/*
 * Runs the program against a database where writing fails and checks what it prints on standard
 * error. Each data row builds its own home folder with a new database and takes its digest. It
 * then either holds an exclusive lock from this process or preloads a library with a control file
 * that names the fault. Once the program has ended and any lock is released, the digest is taken
 * again and must match the first.
 */
#include "ProgramProcess.h"
#include "TestMain.h"
#include "store/uDatabase.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
} // namespace

// The real program, started on a healthy database it cannot write to, says
// why in plain words and leaves the file as it was.
class TestStartupDatabase : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();

private slots:
    void cannotWriteIsReportedAsWhatItIs_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full disk") << "full"
                                   << "The disk is full.";
        QTest::newRow("I/O error") << "ioerr"
                                   << "Writing to it failed (disk I/O error";
        QTest::newRow("locked by another program") << "locked"
                                                   << "Another program is using it.";
    }

    void cannotWriteIsReportedAsWhatItIs()
    {
        QFETCH(QString, problem);
        QFETCH(QString, expected);
        // The row's name becomes the folder: "full disk" gives "full-disk", while the slash in
        // "I/O error" gives a folder "I" with "O-error" inside, which mkpath creates as well.
        const QString home = m_env.root() + QStringLiteral("/")
                + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
        const QString folder = home + QStringLiteral("/.local/share/QZ7 Software/QZ7 DudodiRedur/");
        QVERIFY(QDir().mkpath(folder));
        const QString db = folder + QStringLiteral("QZ7DudodiRedur.data");
        {
            QCOMPARE(Database::OpenDatabase(QStringLiteral("setup"), db).versionAfter, 400);
            QSqlDatabase setup = QSqlDatabase::database(QStringLiteral("setup"));
            // Leaving WAL mode puts all content into the one file that is digested. It also makes
            // the exclusive lock below shut out readers, which WAL would let through.
            QVERIFY(QSqlQuery(setup).exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
            setup.close();
        }
        // Qt wants no handle left on a connection when it is removed, so the block above has to
        // end first.
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        // Read before any lock is taken: closing a descriptor of the file
        // would drop this process's locks on it.
        const QByteArray before = digest(db);

        ProgramProcess p(home);
        QSqlDatabase holder;
        if (problem == QLatin1String("locked")) {
            holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            holder.setDatabaseName(db);
            QVERIFY(holder.open());
            QSqlQuery q(holder);
            QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            QVERIFY(q.exec(QStringLiteral("UPDATE Settings SET int2 = 1")));
        } else {
            const QString control = home + QStringLiteral("/fault");
            QFile f(control);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // f is closed, and so flushed, at the end of this block, before the program starts.
            f.write(problem.toLatin1());
            p.setEnv(QStringLiteral("LD_PRELOAD"),
                     QStringLiteral(DD_TESTS_DIR "/libdd_faultyvfs_preload.so"));
            p.setEnv(QStringLiteral("DD_FAULT_VFS_CONTROL"), control);
        }

        QVERIFY(p.start());
        QVERIFY2(p.waitForStderr(expected, 20000), qPrintable(p.stderrText()));
        const QString text = p.stderrText();
        QVERIFY(text.contains(db));
        QVERIFY(!text.contains(QStringLiteral("damaged")));
        QVERIFY(!text.contains(QStringLiteral("backup")));
        p.terminate();
        QVERIFY(p.waitForEnd(10000));
        QVERIFY(!p.crashed());

        if (holder.isOpen()) {
            // Takes back the uncommitted UPDATE, so the holder itself leaves no change for the
            // digest to find.
            QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
            holder.close();
            // Drops the last handle, which removeDatabase needs.
            holder = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        }
        QCOMPARE(digest(db), before);
    }
};

DD_TEST_GUILESS_MAIN(TestStartupDatabase)
#include "tst_store_startupdatabase.moc"
