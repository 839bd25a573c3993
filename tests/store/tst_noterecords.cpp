/*
 * Tests TNoteRecords on a real database: making note ids, adding and deleting rows, the cleanup at
 * startup and the recycle bin. Each test gets a new database folder and a clock set to a fixed
 * time, so ids and dates can be compared with literal values. Rows are set up with plain SQL, then
 * the method under test runs, and the result is read back from the tables or from the counters in
 * TData. Two counts are kept apart from the note rows, the members in Groups and the reminders in
 * TData, and several tests check that they stay in step.
 */
#include "TestEnvironment.h"
#include "ManualClock.h"
#include "uData.h"
#include "uNoteRecords.h"

#include <QSqlQuery>
#include <QtTest>

namespace {
// Gives -1 if the statement fails or returns no row, and 0 for an SQL NULL.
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

    TestEnvironment m_env;
    // The order matters: m_records is built on the other two, and members are destroyed in
    // reverse, so it goes first.
    std::unique_ptr<TData> m_data;
    std::unique_ptr<TManualClock> m_clock;
    std::unique_ptr<TNoteRecords> m_records;

    // A failing QVERIFY2 returns only from this helper. The test is marked as failed but runs on
    // with its next line.
    void exec(const QString &sql)
    {
        QSqlQuery q(m_data->database());
        QVERIFY2(q.exec(sql), qPrintable(sql));
    }

    // Writes the row and nothing else: neither the group's member count nor TaskNoteCount changes,
    // so tests that need them set them separately. A lock of "0" stands for a note that is not
    // locked.
    void addNote(const QString &id, int group, bool hasTask = false, const QString &lock = QStringLiteral("0"))
    {
        QSqlQuery q(m_data->database());
        q.prepare("INSERT INTO Notes (UniqueID, SkinID, HasTask, LockData, WHandle, DontHide, SearchResult)"
                  " VALUES (?, ?, ?, ?, 0, 0, 0)");
        q.addBindValue(id);
        q.addBindValue(group);
        q.addBindValue(hasTask ? 1 : 0);
        q.addBindValue(lock);
        QVERIFY(q.exec());
    }

private slots:
    void init()
    {
        // Qt Test calls init for each data row too, so the running number gives every run a folder
        // and a database of its own.
        static int run = 0;
        const QString folder = m_env.root() + QStringLiteral("/run%1").arg(++run);
        QDir().mkpath(folder);
        TFilesAndPaths paths;
        paths.DataFolder = folder + "/";
        paths.DatabaseFile = paths.DataFolder + "notes.data";
        m_data = std::make_unique<TData>(paths);
        QCOMPARE(m_data->OpenDatabase().versionAfter, 400);
        m_clock = std::make_unique<TManualClock>(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 891)));
        m_records = std::make_unique<TNoteRecords>(*m_data, *m_clock);
        // Only groups 1, 3 and 5 exist, all with a count of 0.
        exec("INSERT INTO Groups (ID, GroupMembersCount) VALUES (1, 0), (3, 0), (5, 0)");
    }

    void cleanup()
    {
        // The records object goes before the data it was built on. init can then replace data and
        // clock without anything still using the old ones.
        m_records.reset();
        m_data.reset();
    }

    void uniqueIdFormatAndRetry()
    {
        // The id is the time down to the second plus two digits from the milliseconds: 891 ends in
        // 89, but 5 ends in 05, so these digits are not plain hundredths of a second.
        QCOMPARE(TNoteRecords::FormatUniqueID(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 891))), QStringLiteral("2026030405060789"));
        QCOMPARE(TNoteRecords::FormatUniqueID(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 5))), QStringLiteral("2026030405060705"));
        QDateTime first, second;
        const QString a = m_records->MakeUniqueID(&first);
        // The test does not move the clock between the two calls, so the second id can differ only
        // if MakeUniqueID itself steps on to a later time.
        const QString b = m_records->MakeUniqueID(&second);
        QCOMPARE(a, QStringLiteral("2026030405060789"));
        QVERIFY(a != b);
        QVERIFY(second > first);
        QCOMPARE(m_data->LastUniqueID, b);
    }

    void newRowValues()
    {
        QDateTime made;
        const QString id = m_records->MakeUniqueID(&made);
        QVERIFY(m_records->AppendNewNoteRow(id, made, 3, 4242));
        QSqlQuery q(m_data->database());
        QVERIFY(q.exec("SELECT UniqueID, SkinID, length(RVFData), length(TextData), WHandle, LockData, HasTask,"
                       " Minimized, SearchResult, DontHide, Created FROM Notes"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), id);
        QCOMPARE(q.value(1).toInt(), 3);
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toInt(), 0);
        QCOMPARE(q.value(4).toLongLong(), 4242);
        QCOMPARE(q.value(5).toString(), QStringLiteral("0"));
        // Columns 6 to 9 are HasTask, Minimized, SearchResult and DontHide.
        for (int i = 6; i <= 9; ++i)
            QCOMPARE(q.value(i).toInt(), 0);
        QCOMPARE(q.value(10).toDateTime(), made);
    }

    void startupCountsLockedNotesAndReminders()
    {
        addNote("1", 1, true);
        addNote("2", 1, true, "5f4dcc3b5aa765d61d8327deb882cf99");
        addNote("3", 3);
        // Dated 2099 and not executed, so both reminders survive the cleanup. Notes 1 and 2 have a
        // task and only note 2 is locked, which gives the counts 2 and 1.
        exec("INSERT INTO Tasks (UniqueID, TaskDateTime, Executed) VALUES ('1', '209901011200', 0),"
             " ('2', '209901011200', 0)");
        m_records->DeleteExecutedTasks();
        QVERIFY(m_records->ResetNoteFlags());
        QCOMPARE(m_data->LockedNoteCount.load(), 1);
        QCOMPARE(m_data->TaskNoteCount.load(), 2);
        // Counted afresh at every run, whatever the counters held.
        m_data->TaskNoteCount = 17;
        QVERIFY(m_records->ResetNoteFlags());
        QCOMPARE(m_data->TaskNoteCount.load(), 2);
    }

    void firedTasksAreDeletedAndHasTaskCleared()
    {
        addNote("1", 1, true);
        addNote("2", 1, true);
        // One task is marked as executed; the other has no mark but a date in 2020. Both must go,
        // and with the table empty HasTask is cleared on both notes.
        exec("INSERT INTO Tasks (UniqueID, TaskDateTime, Executed) VALUES ('1', '202001011200', 1),"
             " ('2', '202001011200', NULL)");
        m_records->DeleteExecutedTasks();
        QCOMPARE(scalar(m_data->database(), "SELECT count(*) FROM Tasks"), 0);
        QVERIFY(m_records->ResetNoteFlags());
        QCOMPARE(scalar(m_data->database(), "SELECT count(*) FROM Notes WHERE HasTask <> 0"), 0);
        QCOMPARE(m_data->TaskNoteCount.load(), 0);
    }

    void pendingTaskKeepsHasTask()
    {
        addNote("1", 1, true);
        // The pending task belongs to 9, not to note 1, yet note 1 is expected to keep its flag.
        // HasTask is therefore not matched note by note.
        exec("INSERT INTO Tasks (UniqueID, TaskDateTime, Executed) VALUES ('9', '209901011200', 0)");
        m_records->DeleteExecutedTasks();
        QVERIFY(m_records->ResetNoteFlags());
        QCOMPARE(scalar(m_data->database(), "SELECT HasTask FROM Notes"), 1);
    }

    void crashLeftoversComeBackClean()
    {
        exec("INSERT INTO Notes (UniqueID, SkinID, WHandle, DontHide, SearchResult, Minimized, StayOnTop)"
             " VALUES ('1', 1, 77, 1, 1, 1, 1)");
        exec("INSERT INTO Notes (UniqueID) VALUES (NULL)");
        QVERIFY(m_records->ResetNoteFlags());
        QSqlQuery q(m_data->database());
        QVERIFY(q.exec("SELECT WHandle, DontHide, SearchResult, Minimized, StayOnTop FROM Notes WHERE UniqueID = '1'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(q.value(1).toInt(), 0);
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toInt(), 1); // rolled up and pinned notes stay so
        QCOMPARE(q.value(4).toInt(), 1);
        // NULLs repaired, the lost identity remade from the clock.
        QVERIFY(q.exec("SELECT UniqueID, LockData, SkinID, HasTask, WP_L, WPM_H FROM Notes WHERE UniqueID <> '1'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("2026030405060789"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("0"));
        for (int i = 2; i <= 5; ++i) {
            // Checked separately because toInt also gives 0 for NULL.
            QVERIFY(!q.value(i).isNull());
            QCOMPARE(q.value(i).toInt(), 0);
        }
    }

    void deletingANoteKeepsCountersAboveZero()
    {
        // Both counters start at 1 although two notes with tasks exist. The first deletion takes
        // them to 0, and the second must leave them there instead of going to -1.
        exec("UPDATE Groups SET GroupMembersCount = 1 WHERE ID = 3");
        addNote("a", 3, true);
        addNote("b", 3, true);
        m_data->TaskNoteCount = 1;
        QSignalSpy changed(m_records.get(), &TNoteRecords::groupCountsChanged);
        QVERIFY(m_records->DeleteNoteRow("a"));
        QCOMPARE(m_data->TaskNoteCount.load(), 0);
        QCOMPARE(scalar(m_data->database(), "SELECT GroupMembersCount FROM Groups WHERE ID = 3"), 0);
        QVERIFY(m_records->DeleteNoteRow("b"));
        QCOMPARE(m_data->TaskNoteCount.load(), 0);
        QCOMPARE(scalar(m_data->database(), "SELECT GroupMembersCount FROM Groups WHERE ID = 3"), 0);
        QCOMPARE(scalar(m_data->database(), "SELECT count(*) FROM Notes"), 0);
        // The signal comes for both deletions, even for the second, where the count was already 0.
        QCOMPARE(changed.count(), 2);
        // A note's reminder rows stay; an unknown note deletes nothing.
        QVERIFY(!m_records->DeleteNoteRow("nope"));
    }

    void groupCountFollowsCreateAndDelete()
    {
        for (const char *id : {"1", "2", "3"}) {
            addNote(id, 3);
            // addNote does not count, so the members are added by hand up to 3; DeleteNoteRow then
            // takes one off by itself.
            m_records->AdjustGroupMemberCount(3, +1);
        }
        QVERIFY(m_records->DeleteNoteRow("2"));
        QCOMPARE(scalar(m_data->database(), "SELECT GroupMembersCount FROM Groups WHERE ID = 3"), 2);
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
        m_data->GeneralSettings.NotesToKeepInRecycleBin = quint16(keep);
        for (int i = 0; i < 16; ++i) {
            const QString id = QString::number(1000 + i);
            addNote(id, 1);
            QVERIFY(m_records->AddToRecycleBin(id, 1, QRect(0, 0, 250, 250), "text"));
        }
        m_records->TrimRecycleBin();
        QSqlQuery q(m_data->database());
        QVERIFY(q.exec("SELECT UniqueID FROM Recycled ORDER BY ID"));
        QStringList left;
        while (q.next())
            left << q.value(0).toString();
        QStringList expected;
        // The oldest entries go first. With 16 entries and keep at 3, i starts at 13, so 1013,
        // 1014 and 1015 remain; with 0 the list is empty.
        for (int i = 16 - keep; i < 16; ++i)
            expected << QString::number(1000 + i);
        QCOMPARE(left, expected);
    }

    void recycledCopyKeepsTheNote()
    {
        exec("INSERT INTO Notes (UniqueID, SkinID, RVFData, Created)"
             " VALUES ('x', 5, X'3c703e', '2026-01-01T10:00:00.000')");
        QVERIFY(m_records->AddToRecycleBin("x", 5, QRect(10, 20, 250, 250), "<p>edited</p>"));
        QSqlQuery q(m_data->database());
        QVERIFY(q.exec("SELECT UniqueID, SkinID, RVFData, WP_L, WP_T, WP_R, WP_B, Created, Deleted FROM Recycled"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("x"));
        QCOMPARE(q.value(1).toInt(), 5);
        // The text passed in wins over the RVFData stored in the note.
        QCOMPARE(q.value(2).toByteArray(), QByteArray("<p>edited</p>"));
        QCOMPARE(q.value(3).toInt(), 10);
        QCOMPARE(q.value(4).toInt(), 20);
        // The right edge is left plus width, 10 + 250 = 260. QRect::right() would give 259, and
        // bottom() is one less in the same way.
        QCOMPARE(q.value(5).toInt(), 260);
        QCOMPARE(q.value(6).toInt(), 270);
        // Created is carried over from the note's own row, while Deleted is the time on the clock.
        QCOMPARE(q.value(7).toDateTime(), QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
        QCOMPARE(q.value(8).toDateTime(), m_clock->now());
    }
};

QTEST_GUILESS_MAIN(TestNoteRecords)
#include "tst_noterecords.moc"
