/*
 * Checks backups of the notes database: how archive names are formed and read back, whether a copy
 * taken during writing holds every note committed before it, and when the automatic backup runs
 * and which old archives it removes. init() gives each test its own folder and database, and
 * archives are judged by unpacking them again with TBackupReader. The automatic backup takes its
 * time from a manual clock that the tests move by hand. Its work goes on after runIfDue() or
 * runNow() has returned, so the tests wait for backupFinished or call suspend() before they look
 * at the result.
 */
#include "ProgramData.h"
#include "ManualClock.h"
#include "TestMain.h"
#include "store/uAutoBackup.h"
#include "store/uBackupArchive.h"
#include "store/uWorkerConnection.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {
// Returns -1 when the file cannot be opened or queried, so a failed read cannot pass for an empty
// table and fails the caller's count >= before.
int countNotes(const QString &databaseFile)
{
    int n = -1;
    {
        // The inner block destroys the query and the database handle before removeDatabase(); Qt
        // warns about a connection still in use otherwise. Removing it also frees the fixed name
        // "count" for the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "count");
        db.setDatabaseName(databaseFile);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM Notes")) && q.next())
                n = q.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    return n;
}
} // namespace

class TestStoreBackup : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    std::unique_ptr<TProgramData> m_data;
    QString m_folder;

    QString databaseFile() const { return m_data->FilesAndPaths.DatabaseFile; }

private slots:
    void init()
    {
        static int run = 0;
        TFilesAndPaths paths;
        paths.DataFolder = m_env.root() + QStringLiteral("/store%1/").arg(++run);
        QDir().mkpath(paths.DataFolder);
        paths.DatabaseFile = paths.DataFolder + QStringLiteral("QZ7DudodiRedur.data");
        m_data = std::make_unique<TProgramData>(paths);
        QCOMPARE(m_data->OpenDatabase().status, Database::OpenStatus::Opened);
        // Only named here, not created; automaticBackupKeepsSeven() makes the folder itself
        // because it puts files there first.
        m_folder = paths.DataFolder + QStringLiteral("backups/");
    }
    void cleanup() { m_data.reset(); }

    void fileNames_data();
    void fileNames();
    void backupWhileAnotherThreadWrites();
    void automaticBackupKeepsSeven();
    void automaticBackupWaitsForItsTurn();
};

void TestStoreBackup::fileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "/tmp/notes"
                                  << "/tmp/notes.zip";
    QTest::newRow("zip") << "/tmp/notes.zip"
                         << "/tmp/notes.zip";
    QTest::newRow("other extension kept") << "/tmp/notes.bak"
                                          << "/tmp/notes.bak";
    // The last dot of the path belongs to the folder, so only the file name may decide whether an
    // extension is missing.
    QTest::newRow("dot in the folder only") << "/tmp/my.folder/notes"
                                            << "/tmp/my.folder/notes.zip";
}

void TestStoreBackup::fileNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(Backup::WithZipExtension(chosen), written);

    // Seconds are cut off, not rounded: 14:07:59 gives 14-07, and reading the name back gives
    // 14:07:00.
    const QDateTime time(QDate(2024, 3, 5), QTime(14, 7, 59));
    const QString name = Backup::SuggestedFileName(time);
    QCOMPARE(name, QStringLiteral("QZ7 DudodiRedur backup 2024-03-05 14-07.zip"));
    QCOMPARE(Backup::TimeOfFileName(name), QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    QVERIFY(!Backup::TimeOfFileName(QStringLiteral("QZ7 DudodiRedur backup mine.zip")).isValid());
}

void TestStoreBackup::backupWhileAnotherThreadWrites()
{
    // Another thread keeps adding notes, each in its own transaction, as
    // the reminder thread or a second window would, while backups are taken.
    std::atomic<bool> stop { false };
    std::atomic<int> written { 0 };
    std::thread writer([&] {
        // Made inside the thread because a Qt SQL connection may be used only in the thread that
        // created it.
        TWorkerConnection connection(databaseFile());
        QSqlDatabase db = connection.connection().database();
        // Text that packs like a real note's, not a run of one letter: an
        // archive of nothing but repeats is what the zip-bomb check refuses.
        QByteArray text;
        // A fixed seed gives the same text, at least 20000 bytes, in every run.
        quint32 seed = 7;
        while (text.size() < 20000) {
            seed = seed * 1103515245u + 12345u;
            text += QByteArray::number(seed >> 8, 36) + ' ';
        }
        for (int i = 0; !stop; ++i) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral(
                    "INSERT INTO Notes (UniqueID, RVFData, SkinID) VALUES (?, ?, 1)"));
            q.addBindValue(QStringLiteral("W%1").arg(i, 15, 10, QLatin1Char('0')));
            q.addBindValue(text);
            // The counter rises only after an insert has succeeded and is committed. It may lag
            // behind the table by one note but never runs ahead of it, which the check count >=
            // before rests on.
            if (q.exec())
                ++written;
        }
    });
    // The writer must end even when a check below fails and returns early.
    const auto joinWriter = qScopeGuard([&] {
        // The flag must be set before join(), or the writer would loop on. A std::thread destroyed
        // while still joinable ends the program; after the normal join below, joinable() is false
        // and nothing is left to do.
        stop = true;
        if (writer.joinable())
            writer.join();
    });
    QTRY_VERIFY(written > 20);

    const int atStart = written;
    int lastCount = 0;
    for (int i = 0; i < 6; ++i) {
        // Read before the backup starts, so each note counted here must be in the copy; later ones
        // may be. With 40 before, a count of 43 passes and 39 means a committed note is missing.
        const int before = written;
        const QString archive = m_env.root() + QStringLiteral("/during%1.zip").arg(i);
        QString error;
        QVERIFY2(TBackupWriter::createBackup(databaseFile(), archive, &error), qPrintable(error));
        TBackupReader reader(archive, m_data->FilesAndPaths.DataFolder);
        QCOMPARE(reader.extractAndCheck(), TRestoreCheck::Extracted);
        const int count = countNotes(reader.extractedFile());
        QVERIFY(count >= before);
        // Notes are only added, so a later copy can never hold fewer than an earlier one.
        QVERIFY(count >= lastCount);
        lastCount = count;
    }
    const int atEnd = written;
    stop = true;
    writer.join();
    // The writer really wrote while the copies were taken.
    QVERIFY(atEnd > atStart);
    QVERIFY(lastCount > 20);
}

void TestStoreBackup::automaticBackupKeepsSeven()
{
    TManualClock clock(QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
    TAutoBackup automatic(databaseFile(), m_folder, clock);
    QDir().mkpath(m_folder);
    // Files of the user in the folder are never taken for old backups.
    const QStringList others = { QStringLiteral("notes.zip"),
                                 QStringLiteral("QZ7 DudodiRedur backup mine.zip") };
    for (const QString &name : others) {
        QFile f(m_folder + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    QSignalSpy finished(&automatic, &TAutoBackup::backupFinished);
    for (int day = 0; day < 9; ++day) {
        QVERIFY(automatic.isDue());
        // True means only that the backup has started; its outcome comes with the signal, success
        // as the first argument and the error text as the third.
        QVERIFY(automatic.runIfDue());
        QVERIFY(finished.wait(20000));
        QVERIFY2(finished.last().at(0).toBool(), qPrintable(finished.last().at(2).toString()));
        // Within the day, no second backup.
        clock.advanceMs(23 * 3600 * 1000);
        QVERIFY(!automatic.isDue());
        QVERIFY(!automatic.runIfDue());
        // 23 hours were not enough, and this hour makes exactly 24, at which the next round
        // expects a backup to be due again.
        clock.advanceMs(3600 * 1000);
    }

    QStringList expected;
    // Nine backups were made, on March 1 to 9; the newest seven, days 2 to 8 or March 3 to 9, must
    // remain.
    for (int day = 8; day >= 2; --day)
        expected << Backup::SuggestedFileName(
                QDateTime(QDate(2024, 3, 1).addDays(day), QTime(9, 30)));
    expected << others;
    expected.sort();
    QStringList present = QDir(m_folder).entryList(QDir::Files);
    present.sort();
    QCOMPARE(present, expected);

    // Each is a backup as the user makes them.
    TBackupReader reader(m_folder + expected.first(), m_data->FilesAndPaths.DataFolder);
    QCOMPARE(reader.extractAndCheck(), TRestoreCheck::Extracted);
}

void TestStoreBackup::automaticBackupWaitsForItsTurn()
{
    TManualClock clock;
    TAutoBackup automatic(databaseFile(), m_folder, clock);
    QSignalSpy finished(&automatic, &TAutoBackup::backupFinished);

    automatic.setEnabled(false);
    QVERIFY(!automatic.runNow());
    automatic.setEnabled(true);
    // During work on the database file none starts, and one under way is
    // over (its connection closed) when suspend() returns.
    QVERIFY(automatic.runNow());
    automatic.suspend();
    QVERIFY(!automatic.isRunning());
    QVERIFY(!automatic.runNow());
    // The archive is there as soon as suspend() has returned, so the running backup was finished,
    // not abandoned.
    QVERIFY(QFile::exists(m_folder + Backup::SuggestedFileName(clock.now())));
    automatic.resume();
    // The signal may be delivered during this wait or have been counted already; both are
    // accepted.
    QVERIFY(finished.wait(5000) || finished.count() == 1);
    QVERIFY(automatic.runNow());
    QVERIFY(finished.wait(20000));
}

DD_TEST_GUILESS_MAIN(TestStoreBackup)
#include "tst_store_backup.moc"
