/*
 * Tests the storage of notes against a real SQLite database: making identities, adding and closing
 * notes, deleting them into the bin and repairing rows at startup. QtTest runs init() before each
 * test function and each of its data rows, giving it a new folder, database, hand-set clock and
 * record object; cleanup() then clears leftover faults and closes the data. Tests call the record
 * object, and many then read the tables with plain SQL, so that a wrong value cannot hide behind
 * the class that wrote it. Triggers and a faulty file layer make chosen writes fail. Group counts
 * live in the database, the reminder count in memory.
 */
#include "ProgramData.h"
#include "FaultyVfs.h"
#include "TestMain.h"
#include "ManualClock.h"
#include "store/uNoteRecords.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <sqlite3.h>

namespace {
// Returns -1 when the query fails or gives no row. The tests here expect zero or more, so a broken
// statement cannot pass for a count. An SQL NULL comes back as 0.
int scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}
} // namespace

class TestNoteRecords : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    // Members are destroyed in reverse order, so the record object goes before the clock and the
    // data it was built on.
    std::unique_ptr<TProgramData> m_data;
    std::unique_ptr<TManualClock> m_clock;
    std::unique_ptr<TNoteRecords> m_records;

    // A failed check inside a helper leaves the helper, not the test function that called it: the
    // test is marked as failed, but its next lines still run.
    void exec(const QString &sql)
    {
        QSqlQuery q(m_data->database());
        QVERIFY2(q.exec(sql), qPrintable(sql));
    }

    // The defaults describe an unlocked note in group 1. Named initialisers have to follow the
    // order of declaration, so .lock comes after .hasTask.
    struct NoteRow
    {
        QString id;
        int group = 1;
        bool hasTask = false;
        QString lock = QStringLiteral("0");
    };

    // Writes the row with plain SQL, past the class under test, so no counter moves. A test that
    // needs a group count or TaskNoteCount has to set it itself.
    void addNote(const NoteRow &row)
    {
        QSqlQuery q(m_data->database());
        q.prepare("INSERT INTO Notes (UniqueID, SkinID, HasTask, LockData, WHandle, DontHide, "
                  "SearchResult)"
                  " VALUES (?, ?, ?, ?, 0, 0, 0)");
        q.addBindValue(row.id);
        q.addBindValue(row.group);
        q.addBindValue(row.hasTask ? 1 : 0);
        q.addBindValue(row.lock);
        QVERIFY(q.exec());
    }

    // Everything a failed delete must leave as it was.
    QString snapshot()
    {
        // Each table ends in a "|" part, so a row that turned up in another table would change the
        // string. In the failed delete below, the Notes part reads "a,3,1,;b,3,0,;|"; the empty
        // last field is RVFData, which addNote() does not set.
        QStringList parts;
        QSqlQuery q(m_data->database());
        for (const char *sql :
             { "SELECT UniqueID, SkinID, HasTask, RVFData FROM Notes ORDER BY UniqueID",
               "SELECT UniqueID, RVFData FROM Recycled ORDER BY ID",
               "SELECT ID, GroupMembersCount FROM Groups ORDER BY ID" }) {
            if (!q.exec(QLatin1String(sql)))
                return QStringLiteral("error");
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
                parts << row.join(u',');
            }
            parts << QStringLiteral("|");
        }
        // This count is held in memory, where an SQL rollback does not reach it, so it has to be
        // compared as well.
        parts << QString::number(m_data->run().TaskNoteCount.load());
        return parts.join(u';');
    }

private slots:
    // Runs once, before the first init() opens a database, so that the connections made there can
    // be given faults.
    void initTestCase() { QVERIFY(FaultyVfs::install()); }

    void init()
    {
        // The static counter outlives the calls, giving run1, run2 and so on, so no test finds the
        // rows of an earlier one.
        static int run = 0;
        const QString folder = m_env.root() + QStringLiteral("/run%1").arg(++run);
        // SQLite creates a missing database file but not its folder, so the folder has to be there
        // before OpenDatabase().
        QDir().mkpath(folder);
        TFilesAndPaths paths;
        paths.DataFolder = folder + "/";
        paths.DatabaseFile = paths.DataFolder + "notes.data";
        m_data = std::make_unique<TProgramData>(paths);
        QCOMPARE(m_data->OpenDatabase().versionAfter, 400);
        // A fixed moment makes identities predictable: 05:06:07.891 on 4 March 2026 gives
        // 2026030405060789, which several tests expect.
        m_clock = std::make_unique<TManualClock>(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 891)));
        m_records = std::make_unique<TNoteRecords>(*m_data, m_data->run(), *m_clock);
        exec("INSERT INTO Groups (ID, GroupMembersCount) VALUES (1, 0), (3, 0), (5, 0)");
    }

    void cleanup()
    {
        // A check that fails leaves the test early, past its own reset. Clearing the faults first
        // keeps them away from the closing of this database and from the next test.
        FaultyVfs::reset();
        m_records.reset();
        m_data.reset();
    }

    void uniqueIdFormatAndRetry()
    {
        // The last two characters come from the milliseconds: 891 gives 89, while 5 gives 05.
        // Dividing by ten would turn 5 into 00, so a change to the formatting has to keep both
        // cases.
        QCOMPARE(TNoteRecords::formatUniqueID(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 891))),
                 QStringLiteral("2026030405060789"));
        QCOMPARE(TNoteRecords::formatUniqueID(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 5))),
                 QStringLiteral("2026030405060705"));
        QDateTime first, second;
        const QString a = m_records->makeUniqueID(&first);
        const QString b = m_records->makeUniqueID(&second);
        QCOMPARE(a, QStringLiteral("2026030405060789"));
        QVERIFY(a != b);
        QVERIFY(second > first);
    }

    // The identity keeps tens of milliseconds: .051 and .055 give the same
    // one. A third note of the same second must not take the first's.
    void threeNotesInOneSecond()
    {
        const QDate day(2026, 3, 4);
        QStringList ids;
        // The clock steps back to 55 ms for the third note, still in the same second. Its identity
        // is left open, apart from the first 14 characters and being different from the other two.
        for (int ms : { 550, 600, 55 }) {
            m_clock->setNow(QDateTime(day, QTime(5, 6, 7, ms)));
            QString id;
            QDateTime created;
            QVERIFY(m_records->appendNewNote(&id, &created, 1, 0));
            QCOMPARE(TNoteRecords::formatUniqueID(created), id);
            ids << id;
        }
        QCOMPARE(ids[0], QStringLiteral("2026030405060755"));
        QCOMPARE(ids[1], QStringLiteral("2026030405060760"));
        QVERIFY(ids[2] != ids[0] && ids[2] != ids[1]);
        QCOMPARE(ids[2].left(14), QStringLiteral("20260304050607"));
        QCOMPARE(scalar(m_data->database(), "SELECT count(*) FROM Notes"), 3);
        // A row that exists already is refused, and said so.
        const TStoreResult<void> again = m_records->appendNewNoteRow(ids[0], m_clock->now(), 1, 0);
        QVERIFY(!again);
        // The code is the general one, so isDuplicateKey() is what tells a taken identity from
        // other refusals.
        QCOMPARE(again.error(), TStoreError::Other);
        QVERIFY(again.isDuplicateKey());
    }

    // Another program may add a note with the identity just made: the new
    // note then takes a fresh one instead of failing.
    void newNoteRetriesATakenIdentity()
    {
        // Stands in for the other program: it takes the first identity the
        // clock gives, just before our row goes in.
        exec("CREATE TRIGGER other BEFORE INSERT ON Notes WHEN NEW.UniqueID = '2026030405060789'"
             " BEGIN INSERT INTO Notes (UniqueID, SkinID) VALUES (NEW.UniqueID, 5); END");
        QString id;
        QDateTime created;
        // The trigger's row goes in first, so our insert breaks the unique key. SQLite undoes the
        // failed statement together with what its trigger wrote, and the retry, having another
        // identity, no longer matches the WHEN clause.
        const TStoreResult<void> appended = m_records->appendNewNote(&id, &created, 1, 0);
        QVERIFY(appended);
        QCOMPARE(appended.error(), TStoreError::None);
        // The taken identity ended in 89, the new one ends in 90. As created equals the clock's
        // present time, the clock itself has moved on from .891 during the retry.
        QCOMPARE(id, QStringLiteral("2026030405060790"));
        QCOMPARE(created, m_clock->now());
        QCOMPARE(m_records->readNoteRow(id)->SkinID, 1);
        QCOMPARE(scalar(m_data->database(), "SELECT count(*) FROM Notes"), 1);
    }

    // A note whose copy into the bin or whose commit fails is still there,
    // with the bin and every counter as they were, and nobody is told that
    // a group's count changed.
    void failedDeleteChangesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("error");
        QTest::newRow("copy refused") << "copy" << int(TStoreError::Other);
        QTest::newRow("disk full at commit") << "full" << int(TStoreError::DiskFull);
        QTest::newRow("I/O error at commit") << "ioerr" << int(TStoreError::IoError);
        QTest::newRow("sync fails at commit") << "sync" << int(TStoreError::IoError);
    }

    void failedDeleteChangesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(int, error);
        // The bin is full at 2 before the delete. A successful delete therefore has to drop the
        // oldest entry as well as add one, and a failed one has to leave both old entries.
        m_data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.NotesToKeepInRecycleBin = 2; });
        exec("UPDATE Groups SET GroupMembersCount = 2 WHERE ID = 3");
        addNote({ .id = "a", .group = 3, .hasTask = true });
        addNote({ .id = "b", .group = 3 });
        QVERIFY(m_records->addToRecycleBin("b", 3, QRect(0, 0, 10, 10), "old 1"));
        QVERIFY(m_records->addToRecycleBin("b", 3, QRect(0, 0, 10, 10), "old 2"));
        m_data->run().TaskNoteCount = 1;
        // Taken before the fault is set, and the fault comes after the setup, which itself has to
        // write to the database.
        const QString before = snapshot();

        if (fault == QLatin1String("copy"))
            exec("CREATE TRIGGER refuse BEFORE INSERT ON Recycled BEGIN SELECT RAISE(ABORT, "
                 "'refused'); END");
        else if (fault == QLatin1String("full"))
            FaultyVfs::failAllWrites(SQLITE_FULL);
        else if (fault == QLatin1String("ioerr"))
            FaultyVfs::failAllWrites(SQLITE_IOERR);
        else
            FaultyVfs::failNextSync(SQLITE_IOERR);

        QSignalSpy changed(m_records.get(), &TNoteRecords::groupCountsChanged);
        const TStoreResult<void> refused = m_records->deleteNote(
                "a", TNoteRecords::RecycleCopy { 3, QRect(1, 2, 30, 40), "<p>last words</p>" });
        QVERIFY(!refused);
        QCOMPARE(int(refused.error()), error);
        QCOMPARE(changed.count(), 0);
        FaultyVfs::reset();
        QCOMPARE(snapshot(), before);

        // Once the fault is gone the same delete goes through, in one piece.
        exec("DROP TRIGGER IF EXISTS refuse");
        const TStoreResult<void> deleted = m_records->deleteNote(
                "a", TNoteRecords::RecycleCopy { 3, QRect(1, 2, 30, 40), "<p>last words</p>" });
        QVERIFY(deleted);
        QCOMPARE(deleted.error(), TStoreError::None);
        // The spy has been counting since before the failed try, so 1 means a single signal for
        // the successful delete.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!m_records->noteRowExists("a"));
        QCOMPARE(m_data->run().TaskNoteCount.load(), 0);
        QCOMPARE(scalar(m_data->database(), "SELECT GroupMembersCount FROM Groups WHERE ID = 3"),
                 1);
        // 2 old entries + 1 copy - 1 trimmed = 2; the next check shows that the new copy is one of
        // them.
        QCOMPARE(scalar(m_data->database(), "SELECT count(*) FROM Recycled"), 2);
        QCOMPARE(scalar(m_data->database(), "SELECT count(*) FROM Recycled WHERE UniqueID = 'a'"),
                 1);
    }

    // Each note's close-write is committed on its own: a failing one leaves
    // its row as it was and says why, the ones before it are on the disk.
    void closeWritesAreEachCommitted()
    {
        addNote({ .id = "a" });
        addNote({ .id = "b" });
        TNoteCloseState state;
        state.rect = QRect(100, 200, 300, 150);
        state.groupId = 1;
        state.text = QByteArray("<p>a's text</p>");
        const TStoreResult<void> written = m_records->writeNoteOnClose("a", state);
        QVERIFY(written);
        QCOMPARE(written.error(), TStoreError::None);

        FaultyVfs::failAllWrites(SQLITE_FULL);
        state.text = QByteArray("<p>b's text</p>");
        const TStoreResult<void> refused = m_records->writeNoteOnClose("b", state);
        QVERIFY(!refused);
        QCOMPARE(refused.error(), TStoreError::DiskFull);
        FaultyVfs::reset();

        // What another connection (another process after a crash) reads.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        other.setDatabaseName(m_data->FilesAndPaths.DatabaseFile);
        QVERIFY(other.open());
        {
            QSqlQuery q(other);
            QVERIFY(q.exec("SELECT UniqueID, RVFData, WP_L, WP_T FROM Notes ORDER BY UniqueID"));
            QVERIFY(q.next());
            QCOMPARE(q.value(1).toByteArray(), QByteArray("<p>a's text</p>"));
            QCOMPARE(q.value(2).toInt(), 100);
            QCOMPARE(q.value(3).toInt(), 200);
            QVERIFY(q.next());
            // The write for b was refused, so its text is empty and its left edge 0, although the
            // state passed in had the left edge 100.
            QCOMPARE(q.value(1).toByteArray(), QByteArray());
            QCOMPARE(q.value(2).toInt(), 0);
        }
        // The query has gone with the inner block and the handle is cleared next, because Qt wants
        // no query or copy of a connection left when removeDatabase() is called.
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("other");

        // Saved again once there is room.
        QVERIFY(m_records->writeNoteOnClose("b", state));
        QCOMPARE(m_records->readNoteRow("b")->RVFData, QByteArray("<p>b's text</p>"));
    }

    void newRowValues()
    {
        QDateTime made;
        const QString id = m_records->makeUniqueID(&made);
        QVERIFY(m_records->appendNewNoteRow(id, made, 3, 4242));
        QSqlQuery q(m_data->database());
        QVERIFY(q.exec("SELECT UniqueID, SkinID, length(RVFData), length(TextData), WHandle, "
                       "LockData, HasTask,"
                       " Minimized, SearchResult, DontHide, Created FROM Notes"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), id);
        QCOMPARE(q.value(1).toInt(), 3);
        // length() of NULL is NULL, which toInt() makes 0, so these two checks accept a missing
        // text as well as an empty one.
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toInt(), 0);
        QCOMPARE(q.value(4).toLongLong(), 4242);
        QCOMPARE(q.value(5).toString(), QStringLiteral("0"));
        for (int i = 6; i <= 9; ++i)
            QCOMPARE(q.value(i).toInt(), 0);
        QCOMPARE(q.value(10).toDateTime(), made);
    }

    void startupCountsLockedNotesAndReminders()
    {
        // Notes 1 and 2 have a reminder, and 2 also has a LockData other than "0", which is what
        // counts as locked. That gives 1 locked note and 2 with reminders.
        addNote({ .id = "1", .hasTask = true });
        addNote({ .id = "2", .hasTask = true, .lock = "5f4dcc3b5aa765d61d8327deb882cf99" });
        addNote({ .id = "3", .group = 3 });
        exec("INSERT INTO Tasks (UniqueID, TaskDateTime, Executed) VALUES ('1', '209901011200', 0),"
             " ('2', '209901011200', 0)");
        m_records->DeleteExecutedTasks();
        QVERIFY(m_records->ResetNoteFlags());
        QCOMPARE(m_data->run().LockedNoteCount.load(), 1);
        QCOMPARE(m_data->run().TaskNoteCount.load(), 2);
        // Counted afresh at every run, whatever the counters held.
        m_data->run().TaskNoteCount = 17;
        QVERIFY(m_records->ResetNoteFlags());
        QCOMPARE(m_data->run().TaskNoteCount.load(), 2);
    }

    void firedTasksAreDeletedAndHasTaskCleared()
    {
        addNote({ .id = "1", .hasTask = true });
        addNote({ .id = "2", .hasTask = true });
        exec("INSERT INTO Tasks (UniqueID, TaskDateTime, Executed) VALUES ('1', '202001011200', 1),"
             " ('2', '202001011200', NULL)");
        // This has to come before ResetNoteFlags(), which clears HasTask once Tasks is empty. Both
        // reminders are dated 2020, one with Executed 1 and one with NULL, and both have to go.
        m_records->DeleteExecutedTasks();
        QCOMPARE(scalar(m_data->database(), "SELECT count(*) FROM Tasks"), 0);
        QVERIFY(m_records->ResetNoteFlags());
        QCOMPARE(scalar(m_data->database(), "SELECT count(*) FROM Notes WHERE HasTask <> 0"), 0);
        QCOMPARE(m_data->run().TaskNoteCount.load(), 0);
    }

    void pendingTaskKeepsHasTask()
    {
        // The one task left belongs to note 9, yet note 1 keeps its flag: HasTask is not checked
        // against a note's own tasks.
        addNote({ .id = "1", .hasTask = true });
        exec("INSERT INTO Tasks (UniqueID, TaskDateTime, Executed) VALUES ('9', '209901011200', "
             "0)");
        m_records->DeleteExecutedTasks();
        QVERIFY(m_records->ResetNoteFlags());
        QCOMPARE(scalar(m_data->database(), "SELECT HasTask FROM Notes"), 1);
    }

    void crashLeftoversComeBackClean()
    {
        exec("INSERT INTO Notes (UniqueID, SkinID, WHandle, DontHide, SearchResult, Minimized, "
             "StayOnTop)"
             " VALUES ('1', 1, 77, 1, 1, 1, 1)");
        exec("INSERT INTO Notes (UniqueID) VALUES (NULL)");
        QVERIFY(m_records->ResetNoteFlags());
        QSqlQuery q(m_data->database());
        QVERIFY(q.exec("SELECT WHandle, DontHide, SearchResult, Minimized, StayOnTop FROM Notes "
                       "WHERE UniqueID = '1'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(q.value(1).toInt(), 0);
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toInt(), 1); // rolled up and pinned notes stay so
        QCOMPARE(q.value(4).toInt(), 1);
        // NULLs repaired, the lost identity remade from the clock.
        QVERIFY(q.exec("SELECT UniqueID, LockData, SkinID, HasTask, WP_L, WPM_H FROM Notes WHERE "
                       "UniqueID <> '1'"));
        // A NULL identity would not satisfy <> '1' in SQL, so finding the row already shows that
        // it has an identity again.
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("2026030405060789"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("0"));
        for (int i = 2; i <= 5; ++i) {
            // Needed beside the next check, because toInt() would turn a NULL into the expected 0.
            QVERIFY(!q.value(i).isNull());
            QCOMPARE(q.value(i).toInt(), 0);
        }
    }

    void deletingANoteKeepsCountersAboveZero()
    {
        // Both counters start at 1, although two notes count towards them. The first delete takes
        // them to 0, and the second has to stay there instead of reaching -1.
        exec("UPDATE Groups SET GroupMembersCount = 1 WHERE ID = 3");
        addNote({ .id = "a", .group = 3, .hasTask = true });
        addNote({ .id = "b", .group = 3, .hasTask = true });
        m_data->run().TaskNoteCount = 1;
        QSignalSpy changed(m_records.get(), &TNoteRecords::groupCountsChanged);
        QVERIFY(m_records->deleteNoteRow("a"));
        QCOMPARE(m_data->run().TaskNoteCount.load(), 0);
        QCOMPARE(scalar(m_data->database(), "SELECT GroupMembersCount FROM Groups WHERE ID = 3"),
                 0);
        QVERIFY(m_records->deleteNoteRow("b"));
        QCOMPARE(m_data->run().TaskNoteCount.load(), 0);
        QCOMPARE(scalar(m_data->database(), "SELECT GroupMembersCount FROM Groups WHERE ID = 3"),
                 0);
        QCOMPARE(scalar(m_data->database(), "SELECT count(*) FROM Notes"), 0);
        // The second delete reports a change too, though the stored count was 0 before and after
        // it.
        QCOMPARE(changed.count(), 2);
        // A note's reminder rows stay; an unknown note deletes nothing.
        QVERIFY(!m_records->deleteNoteRow("nope"));
    }

    void groupCountFollowsCreateAndDelete()
    {
        for (const char *id : { "1", "2", "3" }) {
            // addNote() does not count, so the test adds 1 itself. deleteNoteRow() lowers the
            // count on its own: 3 - 1 = 2.
            addNote({ .id = id, .group = 3 });
            m_records->AdjustGroupMemberCount(3, +1);
        }
        QVERIFY(m_records->deleteNoteRow("2"));
        QCOMPARE(scalar(m_data->database(), "SELECT GroupMembersCount FROM Groups WHERE ID = 3"),
                 2);
        // A group that does not exist changes nothing.
        QSignalSpy changed(m_records.get(), &TNoteRecords::groupCountsChanged);
        m_records->AdjustGroupMemberCount(99, +1);
        QCOMPARE(changed.count(), 0);
    }

    void trimRecycleBin_data()
    {
        QTest::addColumn<int>("keep");
        QTest::newRow("15") << 15;
        QTest::newRow("3") << 3;
        QTest::newRow("0") << 0;
    }

    void trimRecycleBin()
    {
        QFETCH(int, keep);
        m_data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.NotesToKeepInRecycleBin = quint16(keep); });
        // 16 entries are one more than the largest limit tested, so there is something to trim in
        // each data row.
        for (int i = 0; i < 16; ++i) {
            const QString id = QString::number(1000 + i);
            addNote({ .id = id });
            QVERIFY(m_records->addToRecycleBin(id, 1, QRect(0, 0, 250, 250), "text"));
        }
        m_records->TrimRecycleBin();
        QSqlQuery q(m_data->database());
        QVERIFY(q.exec("SELECT UniqueID FROM Recycled ORDER BY ID"));
        QStringList left;
        while (q.next())
            left << q.value(0).toString();
        QStringList expected;
        // The oldest entries go first: a limit of 15 drops 1000 alone, 3 leaves 1013 to 1015, and
        // 0 leaves nothing.
        for (int i = 16 - keep; i < 16; ++i)
            expected << QString::number(1000 + i);
        QCOMPARE(left, expected);
    }

    void recycledCopyKeepsTheNote()
    {
        exec("INSERT INTO Notes (UniqueID, SkinID, RVFData, Created)"
             " VALUES ('x', 5, X'3c703e', '2026-01-01T10:00:00.000')");
        // The bin gets the text and rectangle passed in here, not those stored with the note,
        // while Created is carried over from the note's row.
        QVERIFY(m_records->addToRecycleBin("x", 5, QRect(10, 20, 250, 250), "<p>edited</p>"));
        QSqlQuery q(m_data->database());
        QVERIFY(q.exec("SELECT UniqueID, SkinID, RVFData, WP_L, WP_T, WP_R, WP_B, Created, Deleted "
                       "FROM Recycled"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("x"));
        QCOMPARE(q.value(1).toInt(), 5);
        QCOMPARE(q.value(2).toByteArray(), QByteArray("<p>edited</p>"));
        QCOMPARE(q.value(3).toInt(), 10);
        QCOMPARE(q.value(4).toInt(), 20);
        // Right and bottom are left + width and top + height: 10 + 250 = 260 and 20 + 250 = 270.
        // QRect::right() would give 259.
        QCOMPARE(q.value(5).toInt(), 260);
        QCOMPARE(q.value(6).toInt(), 270);
        QCOMPARE(q.value(7).toDateTime(), QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
        QCOMPARE(q.value(8).toDateTime(), m_clock->now());
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it; QtTest
// finds the test slots through it.
DD_TEST_GUILESS_MAIN(TestNoteRecords)
#include "tst_store_noterecords.moc"
