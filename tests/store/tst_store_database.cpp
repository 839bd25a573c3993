/*
 * Runs the database opening and upgrade code against real SQLite files under the test folder and
 * judges it by what it leaves there: reported versions, table columns, rows, file modes and
 * content hashes. Most tests open a database, alter it with plain SQL, close it and open it again,
 * so that the second opening meets the state under test. The helpers share one connection name,
 * which means a connection has to be closed before the next opening. Other tests plant foreign,
 * damaged, read-only or locked files and expect them back byte for byte. Write failures come from
 * FaultyVfs, permission failures from acting for a moment as an ordinary user.
 */
#include "ProgramData.h"
#include "FaultyVfs.h"
#include "TestMain.h"
#include "files/uFilesAndPaths.h"
#include "files/uSettings.h"
#include "store/uDatabase.h"
#include "store/uStoreConnection.h"
#include "store/uWorkerConnection.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// open(), db() and closeDb() meet only through this name. No handle is kept as a member, since a
// living copy would still refer to a connection that has been removed.
const QString Conn = QStringLiteral("tst");

// Names come in table order, so comparing the result with a list checks the order of the columns
// as well as their presence. A table that does not exist gives an empty list.
QStringList columnsOf(QSqlDatabase &db, const QString &table)
{
    QStringList names;
    const QSqlRecord r = db.record(table);
    for (int i = 0; i < r.count(); ++i)
        names << r.fieldName(i);
    return names;
}

// Reads the first column of the first row only. A query that fails or finds no row gives -1, which
// keeps it apart from a count of 0, while SQL NULL reads as 0.
int scalar(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Returns -1 when the path cannot be examined, which no expected mode equals.
int modeOf(const QString &path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    // The mask drops the file type bits and keeps the permission bits, so a private regular file
    // compares equal to 0600.
    return int(st.st_mode & 07777);
}

// Permissions do not hold back root, and the tests may run as root: the part
// that must meet them runs as "nobody", on files handed to nobody.
class AsOrdinaryUser
{
public:
    // Serves as user id and as group id alike.
    static constexpr uid_t Nobody = 65534;
    // Does nothing unless the process is root: an ordinary user already meets the permission
    // checks. The paths must exist by then, and the new identity lasts until the object goes out
    // of scope.
    explicit AsOrdinaryUser(const QStringList &paths) : m_switch(::geteuid() == 0)
    {
        if (!m_switch)
            return;
        // Ownership has to change while the process is still root. Afterwards nobody is the owner,
        // so the owner bits of each mode are the ones that apply.
        for (const QString &path : paths) {
            if (::chown(QFile::encodeName(path).constData(), Nobody, Nobody) != 0)
                qWarning("chown %s failed", qPrintable(path));
        }
        // The group goes first. Once the effective user is nobody, the process no longer has the
        // right to change its group.
        if (::setegid(Nobody) != 0 || ::seteuid(Nobody) != 0)
            qFatal("cannot act as nobody");
    }
    // Goes back in the opposite order: the user first, because only root may then set the group
    // back to 0. This works because seteuid() changed the effective id alone and left the saved
    // one in place.
    ~AsOrdinaryUser()
    {
        if (m_switch && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("cannot return to root");
    }

private:
    // Remembers the answer from construction. The destructor cannot ask geteuid() again, as it
    // reports nobody by then.
    bool m_switch;
};

// Two equal digests taken around a call show that the call left the contents of the file as they
// were.
QByteArray digest(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, also when
// a check has ended the test early. Each run therefore starts without a database file and with no
// connection left open, and a test may leave its own connection for cleanup() to close.
class TestDatabase : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    // The file that open() works on. init() sets it, and a test may point it elsewhere before it
    // calls open().
    QString m_path;
    // Counts the calls of the callback handed over by open(). A test that opens twice either sets
    // it back to 0 in between or expects the count of the first opening to stand.
    int m_afterStep400 = 0;

    // The callback captures this object and is the tests' only direct sign that step 400 was
    // carried out during an opening.
    Database::OpenResult open()
    {
        return Database::OpenDatabase(Conn, m_path, [this] { ++m_afterStep400; });
    }

    // May be called when nothing is open or when the connection is already gone. Some tests close
    // by themselves and cleanup() then calls it once more.
    void closeDb()
    {
        {
            // The inner block ends the handle before removeDatabase(), which warns about a
            // connection still in use if a copy is alive. The argument false keeps the lookup from
            // opening a closed connection.
            QSqlDatabase db = QSqlDatabase::database(Conn, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(Conn);
    }

    // Looks the connection up without opening it. After closeDb() and a new open() the handle must
    // be fetched again, because the old one belongs to the removed connection.
    QSqlDatabase db() { return QSqlDatabase::database(Conn, false); }

private slots:
    // The rows of a data-driven test share one path, since it is built from the function name
    // alone. What the previous row left there has to go first.
    void init()
    {
        m_path = m_env.root() + QStringLiteral("/db-")
                + QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(".data");
        QFile::remove(m_path);
        m_afterStep400 = 0;
    }

    // Runs once before the first test. If it fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(FaultyVfs::install()); }

    // Faults are switched off before the connection closes, so that closing does not meet write
    // errors left over from a test that ended early.
    void cleanup()
    {
        FaultyVfs::reset();
        closeDb();
    }

    // Creates a database from nothing and checks the finished schema, the values the engine fills
    // in, the keys and the journal mode.
    void newInstallationEndsAt400WithEveryColumn()
    {
        const Database::OpenResult r = open();
        QCOMPARE(r.status, Database::OpenStatus::Opened);
        // A file that did not exist counts as version 300, so the upgrade steps run on it as they
        // do on an old database.
        QCOMPARE(r.versionBefore, 300);
        QCOMPARE(r.versionAfter, 400);
        QCOMPARE(m_afterStep400, 1);
        QSqlDatabase d = db();
        QCOMPARE(scalar(d, "SELECT int1 FROM Settings"), 400);
        QCOMPARE(scalar(d, "SELECT count(*) FROM Settings"), 1);

        // The order of the tables does not matter here, but the order of names within each list
        // does: it must match the order of the columns in the table.
        const QHash<QString, QStringList> expected {
            { "Notes",
              { "UniqueID",  "RVFData",    "TextData", "Created",   "SkinID",       "WHandle",
                "LockData",  "HasTask",    "Sleeping", "Minimized", "SearchResult", "DontHide",
                "StayOnTop", "ReLoadTags", "WP_T",     "WP_B",      "WP_R",         "WP_L",
                "WPM_H",     "WPM_W",      "Tags" } },
            { "Tasks",
              { "UniqueID", "DoSendEMail", "DoRemind", "EMailTo", "EMailSubject", "TaskDateTime",
                "Executed", "DoExecProgram", "BeepSpeaker", "PlaySound", "ExecProgram" } },
            { "Groups",
              { "AutoID",
                "ID",
                "Name",
                "CustomName",
                "Height",
                "Width",
                "FontName",
                "FontColor",
                "FontSize",
                "Transparency",
                "ShowOnStartup",
                "StayOnTop",
                "OrderNumber",
                "ImgIdx1",
                "ImgIdx2",
                "ImgIdx3",
                "GroupMembersCount",
                "IsActive",
                "SkinFolder",
                "Param1",
                "Param2",
                "Param3",
                "Param4" } },
            { "Addressbook", { "Name", "Address", "ID" } },
            { "Recycled",
              { "ID", "UniqueID", "RVFData", "TextData", "Created", "Deleted", "SkinID", "WP_T",
                "WP_B", "WP_R", "WP_L", "WPM_H", "WPM_W", "Tags", "Int1", "Logical1" } },
        };
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(columnsOf(d, it.key()), it.value());
        // For Settings only the number of columns is checked, not their names.
        QCOMPARE(columnsOf(d, "Settings").size(), 24);

        // Engine-filled counters and defaults.
        QSqlQuery q(d);
        // Two rows are added so that the counter can be judged by its growth: the second AutoID
        // must be exactly one above the first, whatever number the first one got.
        QVERIFY(q.exec("INSERT INTO Groups (ID) VALUES (5)"));
        QVERIFY(q.exec("INSERT INTO Groups (ID) VALUES (6)"));
        QCOMPARE(scalar(d, "SELECT AutoID FROM Groups WHERE ID = 6")
                         - scalar(d, "SELECT AutoID FROM Groups WHERE ID = 5"),
                 1);
        QCOMPARE(scalar(d, "SELECT GroupMembersCount FROM Groups WHERE ID = 5"), 0);
        QCOMPARE(scalar(d, "SELECT OrderNumber FROM Groups WHERE ID = 5"), 0);
        QVERIFY(!q.exec("INSERT INTO Groups (ID) VALUES (5)")); // ID is the key
        QVERIFY(q.exec("INSERT INTO Addressbook (Name, Address) VALUES ('a', 'a@example.org')"));
        // The insert gave no ID, so the 1 was filled in by the engine for the first row.
        QCOMPARE(scalar(d, "SELECT ID FROM Addressbook"), 1);

        // Notes are keyed by UniqueID without regard to case.
        QVERIFY(q.exec("INSERT INTO Notes (UniqueID) VALUES ('abc')"));
        QVERIFY(!q.exec("INSERT INTO Notes (UniqueID) VALUES ('ABC')"));
        QSqlQuery mode(d);
        QVERIFY(mode.exec("PRAGMA journal_mode") && mode.next());
        QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
    }

    // The count is not reset between the openings. It is 1 after the first, and a 1 at the end
    // means that the second did not call back.
    void reopeningRunsNothing()
    {
        QCOMPARE(open().versionAfter, 400);
        closeDb();
        const Database::OpenResult r = open();
        QCOMPARE(r.versionBefore, 400);
        QCOMPARE(r.versionAfter, 400);
        QCOMPARE(m_afterStep400, 1);
    }

    // Sets a finished database back to 303 by changing its version number, then plants rows that
    // each step would alter. What changes after reopening tells which steps ran.
    void databaseAt303RunsOnlyStep400()
    {
        QCOMPARE(open().versionAfter, 400);
        QSqlDatabase d = db();
        QSqlQuery q(d);
        QVERIFY(q.exec("UPDATE Settings SET int1 = 303"));
        QVERIFY(q.exec(
                "INSERT INTO Notes (UniqueID, SkinID, Sleeping, Tags) VALUES ('1', 5, 1, X'01')"));
        QVERIFY(q.exec("INSERT INTO Notes (UniqueID, SkinID, Sleeping) VALUES ('2', 7, 1)"));
        QVERIFY(q.exec("INSERT INTO Recycled (UniqueID, SkinID, Tags) VALUES ('3', 4, X'01')"));
        QVERIFY(q.exec("CREATE TABLE Skins (x INTEGER)"));
        // Ends the statement before closeDb() closes the connection it runs on.
        q.finish();
        closeDb();
        // Forgets the call from creating the database, so the count below belongs to the second
        // opening alone.
        m_afterStep400 = 0;

        const Database::OpenResult r = open();
        QCOMPARE(r.versionBefore, 303);
        QCOMPARE(r.versionAfter, 400);
        QCOMPARE(m_afterStep400, 1);
        // The handle fetched earlier refers to the connection that closeDb() removed.
        d = db();
        // The notes had skins 5 and 7, and step 400 sets both to 1. It also empties Tags, which
        // only the first note had filled.
        QCOMPARE(scalar(d, "SELECT count(*) FROM Notes WHERE SkinID = 1"), 2);
        QCOMPARE(scalar(d, "SELECT count(*) FROM Notes WHERE Tags IS NOT NULL"), 0);
        QCOMPARE(scalar(d, "SELECT count(*) FROM Recycled WHERE SkinID = 1 AND Tags IS NULL"), 1);
        // Step 303 did not run again: Sleeping keeps what it had.
        QCOMPARE(scalar(d, "SELECT count(*) FROM Notes WHERE Sleeping = 1"), 2);
        // The table planted above is dropped by step 400.
        QVERIFY(!d.tables().contains("Skins"));
    }

    // With no row to read the version from, the database counts as 300 and all steps run over
    // tables that already exist. The user's rows must survive this, though steps still reset their
    // fields.
    void emptySettingsTableRerunsEveryStepHarmlessly()
    {
        QCOMPARE(open().versionAfter, 400);
        QSqlDatabase d = db();
        QSqlQuery q(d);
        QVERIFY(q.exec("DELETE FROM Settings"));
        QVERIFY(q.exec(
                "INSERT INTO Addressbook (Name, Address) VALUES ('Ann', 'ann@example.org')"));
        QVERIFY(q.exec("INSERT INTO Notes (UniqueID, SkinID, Sleeping) VALUES ('1', 5, 1)"));
        q.finish();
        closeDb();

        const Database::OpenResult r = open();
        QCOMPARE(r.versionBefore, 300);
        QCOMPARE(r.versionAfter, 400);
        d = db();
        // The rerun puts back the single settings row, and neither none nor two.
        QCOMPARE(scalar(d, "SELECT count(*) FROM Settings"), 1);
        QCOMPARE(scalar(d, "SELECT count(*) FROM Addressbook WHERE Name = 'Ann'"), 1);
        // Sleeping goes from 1 to 0 here, whereas a database at 303 keeps it. That difference
        // shows that step 303 took part this time.
        QCOMPARE(scalar(d, "SELECT Sleeping FROM Notes"), 0);
        QCOMPARE(scalar(d, "SELECT SkinID FROM Notes"), 1);
    }

    // Builds the old file by hand, opens it through the normal path and checks that tables gain
    // columns without losing rows.
    void oldDatabaseGainsTheUpgradeColumns()
    {
        // A file from before versioning: address book without ID, tasks
        // without the program columns, no recycle bin.
        {
            // Uses the shared connection name, so closeDb() can remove it. The block ends the
            // handle and its query before that happens.
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", Conn);
            d.setDatabaseName(m_path);
            QVERIFY(d.open());
            QSqlQuery q(d);
            QVERIFY(q.exec("CREATE TABLE Addressbook (Name VARCHAR(256), Address VARCHAR(256))"));
            QVERIFY(q.exec("INSERT INTO Addressbook VALUES ('Bo', 'bo@example.org')"));
            QVERIFY(q.exec("INSERT INTO Addressbook VALUES ('Cy', 'cy@example.org')"));
            QVERIFY(q.exec("CREATE TABLE Tasks (UniqueID VARCHAR(16), DoSendEMail LOGICAL, "
                           "DoRemind LOGICAL,"
                           " EMailTo VARCHAR(256), EMailSubject VARCHAR(256), TaskDateTime "
                           "VARCHAR(12), Executed LOGICAL)"));
            QVERIFY(q.exec(
                    "INSERT INTO Tasks (UniqueID, TaskDateTime) VALUES ('1', '202601011200')"));
        }
        closeDb();
        QCOMPARE(open().versionAfter, 400);
        QSqlDatabase d = db();
        // The new column is appended after the existing ones.
        QCOMPARE(columnsOf(d, "Addressbook"), (QStringList { "Name", "Address", "ID" }));
        // Existing rows are numbered as the column is added: Bo was inserted first, so Cy gets 2.
        QCOMPARE(scalar(d, "SELECT ID FROM Addressbook WHERE Name = 'Cy'"), 2);
        QVERIFY(columnsOf(d, "Tasks").contains("ExecProgram"));
        QCOMPARE(scalar(d, "SELECT count(*) FROM Tasks"), 1);
        QVERIFY(d.tables().contains("Recycled"));
    }

    // A version higher than the last step means no step runs: the number stays 401, the callback
    // is not called and the note keeps skin 5, which step 400 would have set to 1.
    void versionAbove400IsLeftAlone()
    {
        QCOMPARE(open().versionAfter, 400);
        QSqlDatabase d = db();
        QSqlQuery q(d);
        QVERIFY(q.exec("UPDATE Settings SET int1 = 401"));
        QVERIFY(q.exec("INSERT INTO Notes (UniqueID, SkinID) VALUES ('1', 5)"));
        q.finish();
        closeDb();
        m_afterStep400 = 0;
        const Database::OpenResult r = open();
        QCOMPARE(r.versionAfter, 401);
        QCOMPARE(m_afterStep400, 0);
        d = db();
        QCOMPARE(scalar(d, "SELECT SkinID FROM Notes"), 5);
    }

    // A settings row whose version is NULL reads as 0 and gets no upgrade. This differs from a
    // table without any row, which counts as 300 and runs all steps.
    void versionZeroRunsNothing()
    {
        QCOMPARE(open().versionAfter, 400);
        QSqlDatabase d = db();
        QSqlQuery q(d);
        QVERIFY(q.exec("UPDATE Settings SET int1 = NULL"));
        QVERIFY(q.exec("INSERT INTO Notes (UniqueID, SkinID) VALUES ('1', 5)"));
        q.finish();
        closeDb();
        QCOMPARE(open().versionAfter, 0);
        d = db();
        QCOMPARE(scalar(d, "SELECT SkinID FROM Notes"), 5);
    }

    // Calls the steps directly, one at a time, to see the result of each. The version moves only
    // when a step succeeds: 302 becomes 303, then stays there when step 400 fails.
    void failedStepKeepsItsVersionAndLaterStepsRun()
    {
        QCOMPARE(open().versionAfter, 400);
        QSqlDatabase d = db();
        QSqlQuery q(d);
        // Without a Recycled table step 400 cannot finish; 303 still runs.
        QVERIFY(q.exec("UPDATE Settings SET int1 = 302"));
        QVERIFY(q.exec("DROP TABLE Recycled"));
        QVERIFY(q.exec("INSERT INTO Notes (UniqueID, SkinID, Sleeping) VALUES ('1', 5, 1)"));
        q.finish();
        QVERIFY(Database::UpgradeStep(d, 303));
        QVERIFY(!Database::UpgradeStep(d, 400));
        QCOMPARE(scalar(d, "SELECT int1 FROM Settings"), 303);
        QCOMPARE(scalar(d, "SELECT Sleeping FROM Notes"), 0);
        // The failed step left nothing half done.
        QCOMPARE(scalar(d, "SELECT SkinID FROM Notes"), 5);
        // A number between the steps, here 350, is refused as well and leaves the version alone.
        QVERIFY(!Database::UpgradeStep(d, 350));
        QCOMPARE(scalar(d, "SELECT int1 FROM Settings"), 303);
    }

    // A database file may come from anywhere: every connection the program
    // opens distrusts its schema and keeps SQL from rewriting the catalogue.
    void connectionsRefuseSchemaTricks_data()
    {
        QTest::addColumn<bool>("worker");
        QTest::newRow("the program's connection") << false;
        QTest::newRow("a worker thread's connection") << true;
    }
    void connectionsRefuseSchemaTricks()
    {
        QFETCH(bool, worker);
        QCOMPARE(open().versionAfter, 400);
        // Declared before the handle and the query, so it is destroyed after them. The worker's
        // connection must outlive both.
        std::unique_ptr<TWorkerConnection> own;
        QSqlDatabase conn = db();
        if (worker) {
            own = std::make_unique<TWorkerConnection>(m_path);
            QVERIFY(own->isOpen());
            conn = own->connection().database();
        }
        QSqlQuery q(conn);
        QVERIFY(q.exec(QStringLiteral("PRAGMA trusted_schema")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        q.finish();
        // writable_schema is ignored in defensive mode: the catalogue stays
        // read-only and the table keeps its definition.
        q.exec(QStringLiteral("PRAGMA writable_schema = ON"));
        QVERIFY(!q.exec(QStringLiteral(
                "UPDATE sqlite_master SET sql = 'CREATE TABLE Notes (x)' WHERE name = 'Notes'")));
        QVERIFY(!q.exec(QStringLiteral("DELETE FROM sqlite_master WHERE name = 'Notes'")));
        QVERIFY(q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Notes'"))
                && q.next());
        QVERIFY(q.value(0).toString().contains(QStringLiteral("RVFData")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
    }

    // Expected codes: 0 for a matching header, 1 for no file, 2 for a file too short to hold the
    // header, 3 for other contents.
    void checkDatabaseFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("create");
        QTest::addColumn<int>("expected");
        QTest::newRow("missing") << QByteArray() << false << 1;
        QTest::newRow("10 bytes") << QByteArray("0123456789") << true << 2;
        QTest::newRow("20-byte text") << QByteArray("just some plain text") << true << 3;
        // The length is given because the text contains a zero byte, at which a plain conversion
        // would stop. It is 15 characters, the zero byte and 10 more, so 26.
        QTest::newRow("header in other case")
                << QByteArray("sqlite format 3\0rest of it", 26) << true << 3;
        // Only the header is compared: the ten bytes after it are no database, and the result is
        // still 0.
        QTest::newRow("header") << QByteArray("SQLite format 3\0rest of it", 26) << true << 0;
    }

    // A row with create set to false relies on init() having removed the file.
    void checkDatabaseFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, create);
        QFETCH(int, expected);
        if (create) {
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        QCOMPARE(Database::CheckDatabaseFile(m_path), expected);
    }

    // The check reads the file while the connection still has it open.
    void realDatabaseFilePassesTheCheck()
    {
        QCOMPARE(open().versionAfter, 400);
        QCOMPARE(Database::CheckDatabaseFile(m_path), 0);
    }

    void unusableFileIsNeverTouched_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("another program's file")
                << QByteArray("%PDF-1.4 this is not a notes database at all");
        // The 16 header bytes are right and the 4080 after them are junk, 4096 in all. A look at
        // the header alone cannot tell this file from a database, so it has to be refused later,
        // on opening.
        QByteArray damaged("SQLite format 3\0", 16);
        damaged += QByteArray(4080, '\x7f');
        QTest::newRow("damaged database") << damaged;
    }

    void unusableFileIsNeverTouched()
    {
        QFETCH(QByteArray, contents);
        {
            // The block closes the file, so all bytes are on disk before the digest is taken.
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        const QByteArray before = digest(m_path);
        const Database::OpenResult r = open();
        QCOMPARE(r.status, Database::OpenStatus::NotADatabase);
        QVERIFY(!r.error.isEmpty());
        // Closes first, so that anything written while closing would show in the digest too.
        closeDb();
        QCOMPARE(digest(m_path), before);
        QVERIFY(!QFile::exists(m_path + "-wal"));
    }

    // Opens without a callback, which is optional. SQLite creates a missing file but no missing
    // folders.
    void missingFolderCannotCreate()
    {
        const Database::OpenResult r =
                Database::OpenDatabase(Conn, m_env.root() + "/no/such/folder/x.data");
        QCOMPARE(r.status, Database::OpenStatus::CannotCreate);
    }

    void legacyMove_data()
    {
        // The word OTHER stands for a path that is known only at run time, and the test replaces
        // it.
        QTest::addColumn<QString>("location"); // value of the location key, "" = key absent
        QTest::addColumn<bool>("fromDocuments");
        QTest::addColumn<bool>("isDatabase");
        QTest::newRow("documents folder") << QString() << true << true;
        // Lower case and surrounding spaces show that the value is compared without regard to
        // either.
        QTest::newRow("DEFAULT means documents") << QStringLiteral(" default ") << true << true;
        QTest::newRow("other file") << QStringLiteral("OTHER") << false << true;
        QTest::newRow("not a database stays") << QStringLiteral("OTHER") << false << false;
    }

    // Moves a database from its old place into the data folder, then tries again with the target
    // already there. A source that is not a database must stay where it is, unchanged.
    void legacyMove()
    {
        QFETCH(QString, location);
        QFETCH(bool, fromDocuments);
        QFETCH(bool, isDatabase);
        const TFilesAndPaths paths = ComputePaths(m_env.root() + "/program");
        QDir().mkpath(paths.DataFolder);
        // The program folder is shared by all rows, so a database or settings file from the
        // previous row is removed first. An old database would otherwise block the move.
        QFile::remove(paths.DatabaseFile);
        QFile::remove(paths.SettingsFile);
        WriteSettingsDefaults(paths.SettingsFile);

        const QString legacy = paths.DocumentsFolder + QLatin1String(Paths::LegacyDatabaseFileName);
        const QString other = m_env.root() + "/elsewhere.data";
        const QString source = fromDocuments ? legacy : other;
        if (location == QLatin1String("OTHER"))
            location = other;
        // Tests for null, not for empty: a null string means that the key is not written at all.
        if (!location.isNull())
            QVERIFY(WriteSetting(paths.SettingsFile, QLatin1String(Settings::KeyDataFileLocation),
                                 location));
        // The two kinds differ in their first bytes, which decide whether the file is moved. The
        // padding gives both a body of 20000 bytes to compare afterwards.
        QByteArray contents = isDatabase ? QByteArray("SQLite format 3\0", 16)
                                         : QByteArray("PK\3\4 an archive, 20 bytes");
        contents += QByteArray(20000, 'x');
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        Database::MoveLegacyDatabase(paths);
        if (!isDatabase) {
            QVERIFY(!QFile::exists(paths.DatabaseFile));
            QFile kept(source);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), contents);
            // Cleans up the source, because its path lies outside what is cleared at the start of
            // the next row.
            kept.remove();
            return;
        }
        QVERIFY(!QFile::exists(source));
        QCOMPARE(modeOf(paths.DatabaseFile), 0600);
        QFile moved(paths.DatabaseFile);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), contents);

        // Never over an existing database.
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("newer");
        }
        Database::MoveLegacyDatabase(paths);
        QVERIFY(QFile::exists(source));
        QFile::remove(source);
    }

    // A database that cannot be written is reported as what stands in the
    // way, before anything is written; never as a damaged file.
    void unusableForWriting_data()
    {
        // writeError is other than None only where the status is CannotWrite. Unreadable and
        // Locked already name the obstacle by themselves.
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("writeError");
        QTest::newRow("read-only file")
                << "file" << int(Database::OpenStatus::CannotWrite) << int(TStoreError::ReadOnly);
        QTest::newRow("read-only folder")
                << "folder" << int(Database::OpenStatus::CannotWrite) << int(TStoreError::ReadOnly);
        QTest::newRow("unreadable file")
                << "unreadable" << int(Database::OpenStatus::Unreadable) << int(TStoreError::None);
        QTest::newRow("full disk")
                << "full" << int(Database::OpenStatus::CannotWrite) << int(TStoreError::DiskFull);
        QTest::newRow("I/O error")
                << "ioerr" << int(Database::OpenStatus::CannotWrite) << int(TStoreError::IoError);
        QTest::newRow("locked by another program")
                << "locked" << int(Database::OpenStatus::Locked) << int(TStoreError::None);
    }

    // Prepares a healthy database, puts one obstacle in its way, opens it, and then checks the
    // report and that the file has not changed by a single byte.
    void unusableForWriting()
    {
        QFETCH(QString, problem);
        QFETCH(int, status);
        QFETCH(int, writeError);
        const bool locked = problem == QLatin1String("locked");
        // A healthy database at version 400, in a folder of its own that an
        // ordinary user can reach.
        QTemporaryDir top;
        // A temporary folder is open to its owner alone. The execute bits for group and others let
        // nobody pass through it to the data folder below.
        QFile::setPermissions(top.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ExeOther
                                      | QFileDevice::ExeGroup);
        const QString folder = top.path() + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(folder));
        m_path = folder + QStringLiteral("/QZ7DudodiRedur.data");
        // The first opening brings the file to 400, so the second has no upgrade to do and any
        // failure comes from the obstacle.
        QCOMPARE(open().versionAfter, 400);
        closeDb();
        // Leaves the database file alone in its folder, so that opening it again has to create the
        // journals anew.
        QFile::remove(m_path + "-wal");
        QFile::remove(m_path + "-shm");
        QSqlDatabase holder;
        if (locked) {
            // Another program holds the file in an exclusive transaction.
            holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            holder.setDatabaseName(m_path);
            QVERIFY(holder.open());
            // In WAL mode other connections could go on reading beside a writer. With a rollback
            // journal an exclusive transaction shuts them out altogether.
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
        }
        // Taken after the change of journal mode, because that mode is stored in the file's header
        // and changes its bytes.
        const QByteArray before = digest(m_path);

        // The modes set here stay when the files are handed to nobody, who then meets them as the
        // owner. A folder without the write bit still lets the database be found, but no journal
        // can be created beside it.
        if (problem == QLatin1String("file"))
            QVERIFY(QFile::setPermissions(m_path, QFileDevice::ReadOwner));
        else if (problem == QLatin1String("folder"))
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        else if (problem == QLatin1String("unreadable"))
            QVERIFY(QFile::setPermissions(m_path, QFileDevice::Permissions()));
        else if (problem == QLatin1String("full"))
            FaultyVfs::failAllWrites(SQLITE_FULL);
        else if (problem == QLatin1String("ioerr"))
            FaultyVfs::failAllWrites(SQLITE_IOERR);

        Database::OpenResult r;
        if (locked) {
            QSqlQuery lock(holder);
            QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            // The change is never committed. The rollback below drops it, so the digest can still
            // match.
            QVERIFY(lock.exec(QStringLiteral("UPDATE Settings SET int2 = 1")));
            r = open();
            lock.exec(QStringLiteral("ROLLBACK"));
        } else {
            // Opening and closing both happen as the ordinary user. The end of the block returns
            // to root, before the permissions are put back.
            AsOrdinaryUser user({ folder, m_path });
            r = open();
            closeDb();
        }
        // Comes before the comparisons, since a failing one leaves the function at once.
        FaultyVfs::reset();
        QCOMPARE(int(r.status), status);
        QCOMPARE(int(r.writeError), writeError);
        QVERIFY(!r.error.isEmpty());
        closeDb();
        // The handle is replaced by an empty one before its connection is removed, as no copy may
        // be in use at that point.
        if (holder.isValid()) {
            holder.close();
            holder = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        }
        // Access is restored so that the digest can read the file and the temporary folder can be
        // deleted.
        QFile::setPermissions(
                folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(digest(m_path), before);
    }

    // Notes are private whatever the umask: the folder 0700, the database
    // and its journals 0600.
    void filesArePrivate()
    {
        // With the mask at 0 nothing is withheld from new files. Private modes can then only come
        // from the code under test, not from the environment.
        const mode_t old = ::umask(0);
        const TFilesAndPaths paths = ComputePaths(m_env.root() + "/program");
        {
            // The modes are read inside this block, while the connection is open: SQLite removes
            // the -wal and -shm files when the last connection closes.
            TProgramData data(paths);
            data.createDataFolder();
            QCOMPARE(data.OpenDatabase().status, Database::OpenStatus::Opened);
            QSqlQuery write(data.database());
            // A write makes sure that there are journal files to look at.
            QVERIFY(write.exec(QStringLiteral("UPDATE Settings SET int2 = 1")));
            QCOMPARE(modeOf(paths.DataFolder), 0700);
            QCOMPARE(modeOf(paths.DatabaseFile), 0600);
            QCOMPARE(modeOf(paths.DatabaseFile + "-wal"), 0600);
            QCOMPARE(modeOf(paths.DatabaseFile + "-shm"), 0600);
        }
        // A database made by someone else's program, and a backup.
        const QString other = m_env.root() + "/other.data";
        const QString backup = m_env.root() + "/backup.zip";
        for (const QString &file : { other, backup }) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The mode becomes 0604, readable by everyone else, so opening the database has something
        // to take away.
        QFile::setPermissions(
                other, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        // The file is empty, which SQLite accepts as a new database, so it opens normally and must
        // end at 0600.
        m_path = other;
        QCOMPARE(open().status, Database::OpenStatus::Opened);
        QCOMPARE(modeOf(other), 0600);
        // Works on any file, not only on a database.
        QVERIFY(Database::MakePrivateFile(backup));
        QCOMPARE(modeOf(backup), 0600);
        ::umask(old);
    }
};

DD_TEST_GUILESS_MAIN(TestDatabase)
#include "tst_store_database.moc"
