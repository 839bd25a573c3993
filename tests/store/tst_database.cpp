/*
 * Exercises the opening, stepwise upgrade, file check and legacy move of the notes database
 * against real SQLite files in a test folder. The usual path is to open a new file at version 400,
 * edit it into an older or odd state, close it, open it again and compare versions and rows. The
 * version lives in Settings.int1, and a callback counter tells whether step 400 ran. Tests share
 * one connection name, so a connection has to be removed before the file is opened again.
 */
#include "TestEnvironment.h"
#include "uDatabase.h"
#include "uFilesAndPaths.h"
#include "uSettings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
const QString Conn = QStringLiteral("tst");

// Gives the names in table order, so comparing two lists also checks the order of the columns. A
// table that does not exist gives an empty list.
QStringList columnsOf(QSqlDatabase &db, const QString &table)
{
    QStringList names;
    const QSqlRecord r = db.record(table);
    for (int i = 0; i < r.count(); ++i)
        names << r.fieldName(i);
    return names;
}

// Returns -1 when the statement fails or gives no row, which a count can never be. An SQL NULL
// comes back as 0, so a check against 0 cannot tell the two apart.
int scalar(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Hashes the whole content, so equal digests before and after an open mean that no byte of the
// file changed.
QByteArray digest(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

    TestEnvironment m_env;
    QString m_path;
    // Counts calls of the callback that open() passes to OpenDatabase. Tests that open twice
    // either reset it in between or expect the total of both opens.
    int m_afterStep400 = 0;

    Database::OpenResult open()
    {
        return Database::OpenDatabase(Conn, m_path, [this] { ++m_afterStep400; });
    }

    void closeDb()
    {
        {
            // The handle sits in its own block so that this function no longer holds a copy when
            // removeDatabase runs; Qt warns about connections still in use. Passing false keeps
            // the lookup from opening a closed connection.
            QSqlDatabase db = QSqlDatabase::database(Conn, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(Conn);
    }

    QSqlDatabase db() { return QSqlDatabase::database(Conn, false); }

private slots:
    void init()
    {
        // The name carries the test function, so tests do not share a file. The rows of a
        // data-driven test do share one, which is why any leftover is removed here.
        m_path = m_env.root() + QStringLiteral("/db-") + QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(".data");
        QFile::remove(m_path);
        m_afterStep400 = 0;
    }

    // Qt Test calls this after a failed test too, so the shared connection name is free again for
    // the next one.
    void cleanup() { closeDb(); }

    void newInstallationEndsAt400WithEveryColumn()
    {
        const Database::OpenResult r = open();
        QCOMPARE(r.status, Database::OpenStatus::Opened);
        // A file that did not exist counts as version 300, so a new installation goes through the
        // same upgrade steps as an old one.
        QCOMPARE(r.versionBefore, 300);
        QCOMPARE(r.versionAfter, 400);
        QCOMPARE(m_afterStep400, 1);
        QSqlDatabase d = db();
        QCOMPARE(scalar(d, "SELECT int1 FROM Settings"), 400);
        QCOMPARE(scalar(d, "SELECT count(*) FROM Settings"), 1);

        // Full column lists in table order: adding, dropping or moving a column in the schema
        // needs the same change here. The hash has no fixed iteration order, but each table is
        // checked on its own, so that does not matter.
        const QHash<QString, QStringList> expected{
            {"Notes", {"UniqueID", "RVFData", "TextData", "Created", "SkinID", "WHandle", "LockData", "HasTask",
                       "Sleeping", "Minimized", "SearchResult", "DontHide", "StayOnTop", "ReLoadTags", "WP_T", "WP_B",
                       "WP_R", "WP_L", "WPM_H", "WPM_W", "Tags"}},
            {"Tasks", {"UniqueID", "DoSendEMail", "DoRemind", "EMailTo", "EMailSubject", "TaskDateTime", "Executed",
                       "DoExecProgram", "BeepSpeaker", "PlaySound", "ExecProgram"}},
            {"Groups", {"AutoID", "ID", "Name", "CustomName", "Height", "Width", "FontName", "FontColor", "FontSize",
                        "Transparency", "ShowOnStartup", "StayOnTop", "OrderNumber", "ImgIdx1", "ImgIdx2", "ImgIdx3",
                        "GroupMembersCount", "IsActive", "SkinFolder", "Param1", "Param2", "Param3", "Param4"}},
            {"Addressbook", {"Name", "Address", "ID"}},
            {"Recycled", {"ID", "UniqueID", "RVFData", "TextData", "Created", "Deleted", "SkinID", "WP_T", "WP_B",
                          "WP_R", "WP_L", "WPM_H", "WPM_W", "Tags", "Int1", "Logical1"}},
        };
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(columnsOf(d, it.key()), it.value());
        // Settings is checked by its number of columns only, so a renamed column there would go
        // unnoticed.
        QCOMPARE(columnsOf(d, "Settings").size(), 24);

        // Engine-filled counters and defaults.
        QSqlQuery q(d);
        QVERIFY(q.exec("INSERT INTO Groups (ID) VALUES (5)"));
        QVERIFY(q.exec("INSERT INTO Groups (ID) VALUES (6)"));
        // Compares the difference of two neighbours, so the test does not depend on where the
        // counter starts.
        QCOMPARE(scalar(d, "SELECT AutoID FROM Groups WHERE ID = 6") - scalar(d, "SELECT AutoID FROM Groups WHERE ID = 5"), 1);
        QCOMPARE(scalar(d, "SELECT GroupMembersCount FROM Groups WHERE ID = 5"), 0);
        QCOMPARE(scalar(d, "SELECT OrderNumber FROM Groups WHERE ID = 5"), 0);
        QVERIFY(!q.exec("INSERT INTO Groups (ID) VALUES (5)")); // ID is the key
        QVERIFY(q.exec("INSERT INTO Addressbook (Name, Address) VALUES ('a', 'a@example.org')"));
        QCOMPARE(scalar(d, "SELECT ID FROM Addressbook"), 1);

        // Notes are keyed by UniqueID without regard to case.
        QVERIFY(q.exec("INSERT INTO Notes (UniqueID) VALUES ('abc')"));
        QVERIFY(!q.exec("INSERT INTO Notes (UniqueID) VALUES ('ABC')"));
        QSqlQuery mode(d);
        QVERIFY(mode.exec("PRAGMA journal_mode") && mode.next());
        QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
    }

    void reopeningRunsNothing()
    {
        QCOMPARE(open().versionAfter, 400);
        closeDb();
        // The counter is not reset before this second open, so the 1 expected below belongs to the
        // first open alone.
        const Database::OpenResult r = open();
        QCOMPARE(r.versionBefore, 400);
        QCOMPARE(r.versionAfter, 400);
        QCOMPARE(m_afterStep400, 1);
    }

    void databaseAt303RunsOnlyStep400()
    {
        QCOMPARE(open().versionAfter, 400);
        QSqlDatabase d = db();
        QSqlQuery q(d);
        // Sets the stored version back so that the next open takes the file for one at 303. The
        // rows below carry values that step 400 is expected to change: SkinID 5, 7 and 4 become 1
        // and Tags become NULL.
        QVERIFY(q.exec("UPDATE Settings SET int1 = 303"));
        QVERIFY(q.exec("INSERT INTO Notes (UniqueID, SkinID, Sleeping, Tags) VALUES ('1', 5, 1, X'01')"));
        QVERIFY(q.exec("INSERT INTO Notes (UniqueID, SkinID, Sleeping) VALUES ('2', 7, 1)"));
        QVERIFY(q.exec("INSERT INTO Recycled (UniqueID, SkinID, Tags) VALUES ('3', 4, X'01')"));
        QVERIFY(q.exec("CREATE TABLE Skins (x INTEGER)"));
        // Resets the statement so that it holds nothing open in the file when the connection is
        // closed.
        q.finish();
        closeDb();
        m_afterStep400 = 0;

        const Database::OpenResult r = open();
        QCOMPARE(r.versionBefore, 303);
        QCOMPARE(r.versionAfter, 400);
        QCOMPARE(m_afterStep400, 1);
        // The old handle belongs to the connection that closeDb removed, so a new one has to be
        // fetched.
        d = db();
        QCOMPARE(scalar(d, "SELECT count(*) FROM Notes WHERE SkinID = 1"), 2);
        QCOMPARE(scalar(d, "SELECT count(*) FROM Notes WHERE Tags IS NOT NULL"), 0);
        QCOMPARE(scalar(d, "SELECT count(*) FROM Recycled WHERE SkinID = 1 AND Tags IS NULL"), 1);
        // Step 303 did not run again: Sleeping keeps what it had.
        QCOMPARE(scalar(d, "SELECT count(*) FROM Notes WHERE Sleeping = 1"), 2);
        QVERIFY(!d.tables().contains("Skins"));
    }

    void emptySettingsTableRerunsEveryStepHarmlessly()
    {
        QCOMPARE(open().versionAfter, 400);
        QSqlDatabase d = db();
        QSqlQuery q(d);
        // With no row there is no version to read, and the file is treated as 300 like a new one.
        // All steps then run over tables that already hold data.
        QVERIFY(q.exec("DELETE FROM Settings"));
        QVERIFY(q.exec("INSERT INTO Addressbook (Name, Address) VALUES ('Ann', 'ann@example.org')"));
        QVERIFY(q.exec("INSERT INTO Notes (UniqueID, SkinID, Sleeping) VALUES ('1', 5, 1)"));
        q.finish();
        closeDb();

        const Database::OpenResult r = open();
        QCOMPARE(r.versionBefore, 300);
        QCOMPARE(r.versionAfter, 400);
        d = db();
        QCOMPARE(scalar(d, "SELECT count(*) FROM Settings"), 1);
        // The address must survive the rerun. Sleeping going from 1 to 0 shows that step 303 ran,
        // and SkinID going from 5 to 1 shows the same for step 400.
        QCOMPARE(scalar(d, "SELECT count(*) FROM Addressbook WHERE Name = 'Ann'"), 1);
        QCOMPARE(scalar(d, "SELECT Sleeping FROM Notes"), 0);
        QCOMPARE(scalar(d, "SELECT SkinID FROM Notes"), 1);
    }

    void oldDatabaseGainsTheUpgradeColumns()
    {
        // A file from before versioning: address book without ID, tasks
        // without the program columns, no recycle bin.
        {
            // Built by hand under the same connection name, so closeDb has to remove it before
            // open() can use the name.
            QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", Conn);
            d.setDatabaseName(m_path);
            QVERIFY(d.open());
            QSqlQuery q(d);
            QVERIFY(q.exec("CREATE TABLE Addressbook (Name VARCHAR(256), Address VARCHAR(256))"));
            QVERIFY(q.exec("INSERT INTO Addressbook VALUES ('Bo', 'bo@example.org')"));
            QVERIFY(q.exec("INSERT INTO Addressbook VALUES ('Cy', 'cy@example.org')"));
            QVERIFY(q.exec("CREATE TABLE Tasks (UniqueID VARCHAR(16), DoSendEMail LOGICAL, DoRemind LOGICAL,"
                           " EMailTo VARCHAR(256), EMailSubject VARCHAR(256), TaskDateTime VARCHAR(12), Executed LOGICAL)"));
            QVERIFY(q.exec("INSERT INTO Tasks (UniqueID, TaskDateTime) VALUES ('1', '202601011200')"));
        }
        closeDb();
        QCOMPARE(open().versionAfter, 400);
        QSqlDatabase d = db();
        QCOMPARE(columnsOf(d, "Addressbook"), (QStringList{"Name", "Address", "ID"}));
        // Rows that were there before the ID column get numbers too: Cy, inserted second, is
        // expected to have 2.
        QCOMPARE(scalar(d, "SELECT ID FROM Addressbook WHERE Name = 'Cy'"), 2);
        QVERIFY(columnsOf(d, "Tasks").contains("ExecProgram"));
        QCOMPARE(scalar(d, "SELECT count(*) FROM Tasks"), 1);
        QVERIFY(d.tables().contains("Recycled"));
    }

    void versionAbove400IsLeftAlone()
    {
        QCOMPARE(open().versionAfter, 400);
        QSqlDatabase d = db();
        QSqlQuery q(d);
        QVERIFY(q.exec("UPDATE Settings SET int1 = 401"));
        // Serves as a marker: step 400 would turn this 5 into 1, so finding 5 after the open
        // proves that it did not run.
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

    void versionZeroRunsNothing()
    {
        QCOMPARE(open().versionAfter, 400);
        QSqlDatabase d = db();
        QSqlQuery q(d);
        // A NULL version in an existing row reads as 0 and stops the upgrade, unlike a missing
        // row, which counts as 300 and runs every step.
        QVERIFY(q.exec("UPDATE Settings SET int1 = NULL"));
        QVERIFY(q.exec("INSERT INTO Notes (UniqueID, SkinID) VALUES ('1', 5)"));
        q.finish();
        closeDb();
        QCOMPARE(open().versionAfter, 0);
        d = db();
        QCOMPARE(scalar(d, "SELECT SkinID FROM Notes"), 5);
    }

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
        // The steps are called directly on the open connection to see the result of each. Starting
        // at 302, step 303 succeeds and stores 303; step 400 fails and must leave that number as
        // it is.
        QVERIFY(Database::UpgradeStep(d, 303));
        QVERIFY(!Database::UpgradeStep(d, 400));
        QCOMPARE(scalar(d, "SELECT int1 FROM Settings"), 303);
        QCOMPARE(scalar(d, "SELECT Sleeping FROM Notes"), 0);
        // The failed step left nothing half done.
        QCOMPARE(scalar(d, "SELECT SkinID FROM Notes"), 5);
        // A number that has no step of its own is refused, and the stored version stays the same.
        QVERIFY(!Database::UpgradeStep(d, 350));
        QCOMPARE(scalar(d, "SELECT int1 FROM Settings"), 303);
    }

    void checkDatabaseFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("create");
        QTest::addColumn<int>("expected");
        // The codes expected here are 0 for a file with the right header, 1 for no file, 2 for one
        // of 10 bytes and 3 for a header that does not match. With create false nothing is
        // written, and init has already removed the path.
        QTest::newRow("missing") << QByteArray() << false << 1;
        QTest::newRow("10 bytes") << QByteArray("0123456789") << true << 2;
        QTest::newRow("20-byte text") << QByteArray("just some plain text") << true << 3;
        // The length is given because the text contains a zero byte, at which QByteArray would
        // otherwise stop: 15 characters, the zero and 10 more make 26.
        QTest::newRow("header in other case") << QByteArray("sqlite format 3\0rest of it", 26) << true << 3;
        QTest::newRow("header") << QByteArray("SQLite format 3\0rest of it", 26) << true << 0;
    }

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

    void realDatabaseFilePassesTheCheck()
    {
        QCOMPARE(open().versionAfter, 400);
        QCOMPARE(Database::CheckDatabaseFile(m_path), 0);
    }

    void unusableFileIsNeverTouched_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("another program's file") << QByteArray("%PDF-1.4 this is not a notes database at all");
        // The first 16 bytes are a correct SQLite header, so a look at the header alone would
        // accept this file. The filler brings it to 4096 bytes, and the fault shows only when
        // SQLite reads further.
        QByteArray damaged("SQLite format 3\0", 16);
        damaged += QByteArray(4080, '\x7f');
        QTest::newRow("damaged database") << damaged;
    }

    void unusableFileIsNeverTouched()
    {
        QFETCH(QByteArray, contents);
        {
            QFile f(m_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        const QByteArray before = digest(m_path);
        const Database::OpenResult r = open();
        QCOMPARE(r.status, Database::OpenStatus::NotADatabase);
        QVERIFY(!r.error.isEmpty());
        // Closed before hashing, so that anything written while closing would show up in the
        // digest as well.
        closeDb();
        QCOMPARE(digest(m_path), before);
        // A leftover -wal file would mean that the open had begun to work on the foreign file.
        QVERIFY(!QFile::exists(m_path + "-wal"));
    }

    void missingFolderCannotCreate()
    {
        const Database::OpenResult r = Database::OpenDatabase(Conn, m_env.root() + "/no/such/folder/x.data");
        QCOMPARE(r.status, Database::OpenStatus::CannotCreate);
    }

    void legacyMove_data()
    {
        QTest::addColumn<QString>("location"); // value of the location key, "" = key absent
        QTest::addColumn<bool>("fromDocuments");
        QTest::newRow("documents folder") << QString() << true;
        QTest::newRow("DEFAULT means documents") << QStringLiteral(" default ") << true;
        // OTHER is a placeholder: the real path depends on the test folder and is filled in by the
        // test.
        QTest::newRow("other file") << QStringLiteral("OTHER") << false;
    }

    void legacyMove()
    {
        QFETCH(QString, location);
        QFETCH(bool, fromDocuments);
        const TFilesAndPaths paths = ComputePaths(m_env.root() + "/program");
        QDir().mkpath(paths.DataFolder);
        // All rows use the same paths, and a database left by the row before would block the move,
        // as the end of this test shows.
        QFile::remove(paths.DatabaseFile);
        QFile::remove(paths.SettingsFile);
        WriteSettingsDefaults(paths.SettingsFile);

        const QString legacy = paths.DocumentsFolder + QLatin1String(Paths::LegacyDatabaseFileName);
        const QString other = m_env.root() + "/elsewhere.data";
        const QString source = fromDocuments ? legacy : other;
        if (location == QLatin1String("OTHER"))
            location = other;
        // For a null location the key is not written, and the move has to find the file in the
        // documents folder without it.
        if (!location.isNull())
            QVERIFY(WriteSetting(paths.SettingsFile, QLatin1String(Settings::KeyDataFileLocation), location));
        QByteArray contents("SQLite format 3\0", 16);
        contents += QByteArray(20000, 'x');
        {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        Database::MoveLegacyDatabase(paths);
        // The source must be gone and the target must hold all 20016 bytes: a move, neither a copy
        // nor a cut-off file.
        QVERIFY(!QFile::exists(source));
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
        // Clears away the file that was refused, so that the next row starts without it.
        QFile::remove(source);
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
