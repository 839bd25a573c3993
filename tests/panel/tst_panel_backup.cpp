/*
 * Drives the backup and restore commands against a real notes database and checks the archive, the
 * database, the prompts and the data folder afterwards. A test builds a BackupWorld, sets what its
 * file dialogs and prompts will answer, runs createBackup or restoreBackup, and then reads the
 * recorded prompts, the host's call counters and the tables. Databases from elsewhere come from
 * makeDatabase and are packed by TBackupWriter or ZipFixture directly, so preparing them leaves no
 * entry in the prompt log. Answers have to be set before a command is called, because the command
 * asks for them while it runs.
 */
#include "BackupFixture.h"
#include "reminders/uTaskMgrThr.h"
#include "store/uBackupArchive.h"
#include "store/uDatabase.h"

#include <QProcess>
#include <QtTest>

#include <unistd.h>

namespace {
// A file that cannot be opened and an empty file both give an empty array, so a caller that needs
// real content has to check for it, as badArchiveChangesNothing does with its sound database.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if the file opened and the full length was accepted. An empty array succeeds with 0 ==
// 0 and leaves a 0-byte file, which the "empty" row relies on. The QFile closes as the function
// returns, so the caller can use the file at once.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A sound notes database of its own, as another installation left it.
QString makeDatabase(const QString &path, const QStringList &noteIds)
{
    // The path is part of the connection name, so databases made at different paths do not replace
    // each other in Qt's global list of connections.
    const QString name = QStringLiteral("fixture-") + path;
    {
        // The braces end the life of the QSqlDatabase and QSqlQuery objects before removeDatabase
        // below. With a copy still alive, Qt warns that the connection is in use and its queries
        // stop working.
        Database::OpenDatabase(name, path);
        // The false keeps Qt from opening the connection on its own; it is fetched as OpenDatabase
        // left it.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        for (const QString &id : noteIds) {
            // Each note starts with SkinID 3, unlocked and without a reminder. Tests that need
            // something else change the rows by SQL afterwards.
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO Notes (UniqueID, RVFData, SkinID, LockData, "
                                     "HasTask) VALUES (?, ?, 3, '0', 0)"));
            q.addBindValue(id);
            q.addBindValue(QByteArray("<p>from the backup</p>"));
            q.exec();
        }
        // Callers read or pack the file by its path right after this, so by then the rows must be
        // in the file itself.
        Database::Flush(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return path;
}
} // namespace

// A slot with a _data partner runs once for each of its rows. m_env refers to one environment for
// the whole run; the archive names below its root differ between tests and rows, so a file left by
// one cannot be taken for the result of another.
class TestBackup : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();

private slots:
    void createWritesOneEntryAndAddsZip();
    void cancelledCommandsChangeNothing();
    void restoreBringsOldNotesBackWithCounters();
    void restoreUpgradesAnOlderDatabase();
    void badArchiveChangesNothing_data();
    void badArchiveChangesNothing();
    void restoreRefusedWhileANoteIsUnsaved();
    void backupThatCannotBeWrittenSaysSo();
    void restoredDueActionsRunOnlyWhenConfirmed_data();
    void restoredDueActionsRunOnlyWhenConfirmed();
};

void TestBackup::createWritesOneEntryAndAddsZip()
{
    BackupWorld w;
    QVERIFY(w.addNote(QStringLiteral("2024030514070001"), 1));
    int stops = 0;
    int starts = 0;
    // Starts true and changes only if the stop callback runs, so the check further down fails just
    // when a stop found the database closed.
    bool openAtStop = true;
    w.fileWork->addWorker({ [&] {
                               ++stops;
                               openAtStop = w.data->isDatabaseOpen();
                           },
                            [&] { ++starts; } });
    // The suggested file name contains the date and time, so the clock is set: 2024-03-05 14:07
    // becomes "2024-03-05 14-07" in the name.
    w.clock.setNow(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));

    // The answer has no extension on purpose. The archive must turn up as notes.zip, and no file
    // called plain "notes" may be left.
    w.dialogs.saveAnswer = m_env.root() + QStringLiteral("/notes");
    w.commands->createBackup(nullptr);

    QCOMPARE(w.dialogs.captions, QStringList { QStringLiteral("Create notes backup") });
    QCOMPARE(w.dialogs.lastFilter, QStringLiteral("Archive zip file (*.zip)"));
    QCOMPARE(QFileInfo(w.dialogs.lastSuggested).fileName(),
             QStringLiteral("QZ7 DudodiRedur backup 2024-03-05 14-07.zip"));
    // The dialog starts in a folder of the user's, never in the folder the
    // program was started from.
    QVERIFY(QFileInfo(QFileInfo(w.dialogs.lastSuggested).absolutePath()).isDir());
    // absolutePath() in the check above would turn a relative suggestion into a folder below the
    // current one and pass, so the suggestion itself must be absolute as well.
    QVERIFY(QDir::isAbsolutePath(w.dialogs.lastSuggested));
    QVERIFY(!w.commands->failed());
    const QString archive = m_env.root() + QStringLiteral("/notes.zip");
    QCOMPARE(ZipFixture::entryNames(archive),
             QStringList { QStringLiteral("QZ7DudodiRedur.data") });
    // In QFileDevice::Permissions the mask 0x0077 covers the group and all other users. A file of
    // mode 0644 gives 0x6644 & 0x0077 = 0x0044 and fails; one of mode 0600 gives 0 and passes, so
    // only the owner may read the notes.
    QCOMPARE(QFileInfo(archive).permissions() & 0x0077, QFileDevice::Permissions());
    QVERIFY(!QFile::exists(m_env.root() + QStringLiteral("/notes")));

    // The copy is taken from the live database: the notes were saved, and
    // nothing was closed or stopped for it.
    QCOMPARE(w.host.saveCalls, 1);
    QCOMPARE(w.host.closeCalls, 0);
    QCOMPARE(stops, 0);
    QCOMPARE(starts, 0);
    QVERIFY(openAtStop);
    QVERIFY(w.data->isDatabaseOpen());
    QVERIFY(!w.data->run().RemindersOnHold());
    QCOMPARE(w.host.replacedCalls, 0);

    QCOMPARE(w.prompt.log.size(), 1);
    QCOMPARE(w.prompt.log[0].kind, ScriptedPrompt::Kind::Notice);
    QCOMPARE(w.prompt.log[0].text, QStringLiteral("Backup successfully created"));
    // No leftovers of the work beside the database or the archive.
    QCOMPARE(QDir(m_env.root())
                     .entryList({ QStringLiteral(".backup-*") }, QDir::Files | QDir::Hidden),
             QStringList());
    // This listing needs no QDir::Hidden. The one above does: names with a leading dot are hidden
    // on Unix, and without the flag it would be empty even with leftovers present.
    QCOMPARE(QDir(w.paths.DataFolder).entryList({ QStringLiteral("*snapshot*") }, QDir::Files),
             QStringList());
}

// Both commands are stopped by the user: the first in its file dialog, the second at its question.
// A log of one entry also proves that the cancelled save dialog says nothing.
void TestBackup::cancelledCommandsChangeNothing()
{
    BackupWorld w;
    QVERIFY(w.addNote(QStringLiteral("2024030514070001"), 1));
    const QString archive = m_env.root() + QStringLiteral("/keep.zip");
    // Made by the writer itself and not by the command, so the prompt log stays empty until the
    // restore asks.
    QVERIFY(TBackupWriter::createBackup(w.paths.DatabaseFile, archive));

    w.commands->createBackup(nullptr); // the save dialog cancelled
    w.dialogs.openAnswer = archive;
    w.prompt.answers = { false }; // the restore not confirmed
    w.commands->restoreBackup(nullptr);

    QCOMPARE(w.host.closeCalls, 0);
    QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Question), 1);
    QCOMPARE(w.prompt.log.size(), 1);
    QCOMPARE(w.prompt.log[0].text,
             QStringLiteral("Restoring will replace your current notes!\nAre you sure you want "
                            "to continue?"));
    QVERIFY(!QFile::exists(w.safetyCopy()));
}

// Takes a text snapshot of the notes, backs up, changes the notes in several ways, restores, and
// compares with the snapshot. The counters are checked separately because they are kept apart from
// the rows and must be brought in line with them.
void TestBackup::restoreBringsOldNotesBackWithCounters()
{
    BackupWorld w;
    // Three notes: one locked, two with pending reminders.
    QVERIFY(w.addNote(QStringLiteral("2024030514070001"), 1, true));
    QVERIFY(w.addNote(QStringLiteral("2024030514070002"), 2, true));
    QVERIFY(w.addNote(QStringLiteral("2024030514070003"), 2, false, true));
    w.skins->ScanSkinFolders();
    // Text form of the notes; it is compared as a whole with the state after the restore.
    const QString before = w.notes();

    const QString archive = m_env.root() + QStringLiteral("/counters.zip");
    w.dialogs.saveAnswer = archive;
    w.commands->createBackup(nullptr);
    QVERIFY(QFile::exists(archive));

    // The notes change after the backup.
    QVERIFY(w.records->deleteNoteRow(QStringLiteral("2024030514070002")));
    QVERIFY(w.exec(QStringLiteral("UPDATE Notes SET RVFData = 'changed', LockData = '0'")));
    // A note in group 3, which the backup does not have. After the restore the counter of group 3
    // must therefore be 0 again.
    QVERIFY(w.addNote(QStringLiteral("2024030514070009"), 3));
    QVERIFY(w.records->ResetNoteFlags());
    const QString changed = w.notes();
    // Without a real difference here, the comparison after the restore would prove nothing.
    QVERIFY(changed != before);

    // Drops the backup's own notice, so that entry 0 is the restore question and entry 1 the
    // result.
    w.prompt.log.clear();
    w.dialogs.openAnswer = archive;
    w.commands->restoreBackup(nullptr);

    QVERIFY(!w.commands->failed());
    QCOMPARE(w.prompt.log.size(), 2);
    QCOMPARE(w.prompt.log[1].kind, ScriptedPrompt::Kind::Notice);
    QCOMPARE(w.prompt.log[1].text, QStringLiteral("Notes successfully restored"));
    QCOMPARE(w.notes(), before);
    // Two notes were added with a reminder and one was locked, hence 2 and 1; the groups hold one
    // note in group 1 and two in group 2.
    QCOMPARE(w.data->run().TaskNoteCount.load(), 2);
    QCOMPARE(w.data->run().LockedNoteCount.load(), 1);
    QCOMPARE(w.scalar(QStringLiteral("SELECT GroupMembersCount FROM Groups WHERE ID = 1")), 1);
    QCOMPARE(w.scalar(QStringLiteral("SELECT GroupMembersCount FROM Groups WHERE ID = 2")), 2);
    QCOMPARE(w.scalar(QStringLiteral("SELECT GroupMembersCount FROM Groups WHERE ID = 3")), 0);
    QCOMPARE(w.host.replacedCalls, 1);
    // The archive holds a database of the current version, so no upgrade step may run.
    // restoreUpgradesAnOlderDatabase covers the opposite case.
    QCOMPARE(w.host.step400Calls, 0);
    QVERIFY(!w.data->run().RemindersOnHold());

    // The safety copy is the database as it was before the restore, and a
    // working database of its own.
    QVERIFY(QFile::exists(w.safetyCopy()));
    QCOMPARE(Backup::IntegrityCheck(w.safetyCopy()), QStringLiteral("ok"));
    {
        // Opened over a connection of its own, in a block, so that the handle is gone before
        // removeDatabase.
        QSqlDatabase safety = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "safety");
        safety.setDatabaseName(w.safetyCopy());
        QVERIFY(safety.open());
        QCOMPARE(BackupWorld::notesOf(safety), changed);
        safety.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("safety"));
    // Nothing of the work left in the data folder.
    const QStringList files = w.dataFiles();
    for (const QString &file : files)
        QVERIFY2(!file.contains(QLatin1String("restore-")), qPrintable(file));

    // A second restore replaces the safety copy with the database of then.
    const QString restored = w.notes();
    // The open dialog still answers with the same archive. The database in use now equals the
    // backup, so the safety copy must change from the edited notes to the restored ones.
    w.commands->restoreBackup(nullptr);
    QVERIFY(!w.commands->failed());
    QSqlDatabase safety = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "safety2");
    safety.setDatabaseName(w.safetyCopy());
    QVERIFY(safety.open());
    QCOMPARE(BackupWorld::notesOf(safety), restored);
    safety.close();
}

// Restores a database marked as version 303 and checks what the upgrade to 400 leaves: the version
// number, the notes moved to SkinID 1, the two old tables gone and the counter of group 1
// recalculated.
void TestBackup::restoreUpgradesAnOlderDatabase()
{
    BackupWorld w;
    QVERIFY(w.addNote(QStringLiteral("2024030514070001"), 1));

    // A database as version 303 left it: notes in several groups, the
    // tables of skins and tags still there.
    const QString old = makeDatabase(
            m_env.root() + QStringLiteral("/old303.data"),
            { QStringLiteral("2019010112000001"), QStringLiteral("2019010112000002") });
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "old");
        db.setDatabaseName(old);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("UPDATE Settings SET int1 = 303"));
        // makeDatabase gives both notes SkinID 3. With one moved to 4, the later count of 2 for
        // SkinID 1 shows that notes of different groups are gathered in one.
        QVERIFY(q.exec("UPDATE Notes SET SkinID = 4 WHERE UniqueID = '2019010112000002'"));
        QVERIFY(q.exec("CREATE TABLE Skins (ID INTEGER)"));
        QVERIFY(q.exec("CREATE TABLE Tags (ID INTEGER)"));
        // Moves what is in the write-ahead log into the database file and empties the log, so that
        // old303.data holds the edits by itself when it is packed.
        QVERIFY(q.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    const QString archive = m_env.root() + QStringLiteral("/old303.zip");
    QVERIFY(TBackupWriter::createBackup(old, archive));

    w.dialogs.openAnswer = archive;
    w.commands->restoreBackup(nullptr);

    QVERIFY(!w.commands->failed());
    QCOMPARE(w.scalar(QStringLiteral("SELECT int1 FROM Settings")), 400);
    QCOMPARE(w.scalar(QStringLiteral("SELECT count(*) FROM Notes")), 2);
    QCOMPARE(w.scalar(QStringLiteral("SELECT count(*) FROM Notes WHERE SkinID = 1")), 2);
    QCOMPARE(w.scalar(QStringLiteral(
                     "SELECT count(*) FROM sqlite_master WHERE name IN ('Skins', 'Tags')")),
             0);
    QCOMPARE(w.scalar(QStringLiteral("SELECT GroupMembersCount FROM Groups WHERE ID = 1")), 2);
    // The language files were dropped by the upgrade and copied afresh.
    QCOMPARE(w.host.step400Calls, 1);
    QVERIFY(QFile::exists(w.paths.LanguagesFolder + QStringLiteral("english.ini")));
}

// The kind selects how the archive is spoilt, the other columns say how the refusal must look. An
// archive that cannot be used gives a warning; an entry that is found but is no sound database
// gives an error.
void TestBackup::badArchiveChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("messageKind");
    QTest::addColumn<QString>("message");

    const int warning = int(ScriptedPrompt::Kind::Warning);
    const int error = int(ScriptedPrompt::Kind::Error);
    const QString notZip = QStringLiteral("not a zip archive");
    QTest::newRow("text file as the entry")
            << "textEntry" << error << "The database file found is corrupted";
    QTest::newRow("damaged database as the entry")
            << "corruptEntry" << error << "The database file found is corrupted";
    // The message is matched with contains(), and an empty text is contained in any other, so this
    // row checks the kind of prompt but not its wording.
    QTest::newRow("0-byte file") << "empty" << warning << "";
    QTest::newRow("truncated zip") << "truncated" << warning << notZip;
    QTest::newRow("not a zip") << "notZip" << warning << notZip;
    QTest::newRow("encrypted") << "encrypted" << warning << "encrypted";
    QTest::newRow("entry inside ../x/") << "dotDot" << warning << "does not contain";
    QTest::newRow("entry under another name") << "otherName" << warning << "does not contain";
    QTest::newRow("zip bomb") << "bomb" << warning << "far larger";
}

// Builds the archive of the row, records the database bytes, the notes and the file list, then
// restores. Whatever the archive, the refusal must come before the database in use is closed, so
// the three records must match afterwards.
void TestBackup::badArchiveChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(int, messageKind);
    QFETCH(QString, message);

    BackupWorld w;
    QVERIFY(w.addNote(QStringLiteral("2024030514070001"), 1));
    const QString archive = m_env.root() + QStringLiteral("/bad-%1.zip").arg(kind);
    const QString entry = QStringLiteral("QZ7DudodiRedur.data");
    const QByteArray sound = fileBytes(makeDatabase(
            m_env.root() + QStringLiteral("/sound-%1.data").arg(kind), { QStringLiteral("x") }));
    // fileBytes gives an empty array on failure, and rows built from that would be refused for the
    // wrong reason.
    QVERIFY(!sound.isEmpty());

    if (kind == QLatin1String("textEntry")) {
        QVERIFY(ZipFixture::write(archive, { { entry, "These are my notes, not a database.\n" } }));
    } else if (kind == QLatin1String("corruptEntry")) {
        // The first 4096 bytes, with SQLite's 100-byte header, stay intact, so the file still
        // looks like a database. From there every seventh byte is overwritten (4096, 4103, 4110
        // and so on), and only a check of the content can notice it.
        QByteArray broken = sound;
        for (qsizetype i = 4096; i < broken.size(); i += 7)
            broken[i] = char(0xA5);
        QVERIFY(ZipFixture::write(archive, { { entry, broken } }));
    } else if (kind == QLatin1String("empty")) {
        QVERIFY(writeFile(archive, {}));
    } else if (kind == QLatin1String("truncated")) {
        QVERIFY(ZipFixture::write(archive, { { entry, sound } }));
        const QByteArray whole = fileBytes(archive);
        // A zip keeps its central directory at the end, so the first half alone has lost its list
        // of entries.
        QVERIFY(writeFile(archive, whole.left(whole.size() / 2)));
    } else if (kind == QLatin1String("notZip")) {
        // Begins with the letters PK as a real zip does, so those two letters alone must not be
        // enough to accept a file.
        QVERIFY(writeFile(
                archive,
                QByteArray("PK? no, just text pretending to be an archive\n").repeated(40)));
    } else if (kind == QLatin1String("encrypted")) {
        QVERIFY(ZipFixture::write(archive, { { entry, sound } }, true));
        QVERIFY(ZipFixture::markEncrypted(archive));
    } else if (kind == QLatin1String("dotDot")) {
        // The entry has the right file name but a path that leads out of the target folder. It
        // must not be taken for the database, and the check of ../x below shows that nothing was
        // unpacked there.
        QVERIFY(ZipFixture::write(archive, { { QStringLiteral("../x/") + entry, sound } }));
    } else if (kind == QLatin1String("otherName")) {
        // Differs from the expected entry in letter case only, so the name has to be compared
        // exactly.
        QVERIFY(ZipFixture::write(archive, { { QStringLiteral("qz7dudodiredur.DATA"), sound } }));
    } else if (kind == QLatin1String("bomb")) {
        // A database header followed by 40 MB that deflate packs to nothing.
        QByteArray bomb = sound.left(100);
        // 40 * 1024 * 1024 is 41,943,040 equal bytes, which pack into a very small entry. The
        // header in front makes the start look like a database, so the size has to give it away.
        bomb.append(QByteArray(40 * 1024 * 1024, '\0'));
        QVERIFY(ZipFixture::write(archive, { { entry, bomb } }));
    }

    // Taken after the archive is built and right before the restore, so that a difference can only
    // come from the restore.
    const QByteArray databaseBefore = w.databaseBytes();
    const QString notesBefore = w.notes();
    const QStringList filesBefore = w.dataFiles();
    w.dialogs.openAnswer = archive;
    w.commands->restoreBackup(nullptr);

    QCOMPARE(w.prompt.log.size(), 2); // the question, then the refusal
    QCOMPARE(int(w.prompt.log[1].kind), messageKind);
    QVERIFY2(w.prompt.log[1].text.contains(message), qPrintable(w.prompt.log[1].text));
    // The database in use was never let go, and not one byte of it changed.
    QCOMPARE(w.host.closeCalls, 0);
    QVERIFY(w.data->isDatabaseOpen());
    QVERIFY(w.databaseBytes() == databaseBefore);
    QCOMPARE(w.notes(), notesBefore);
    // The same list of names as before means that no temporary file of the refused restore stayed
    // in the data folder.
    QCOMPARE(w.dataFiles(), filesBefore);
    QVERIFY(!QFile::exists(w.safetyCopy()));
    QVERIFY(!QFileInfo::exists(w.paths.DataFolder + QStringLiteral("../x")));
    QVERIFY(!w.data->run().RemindersOnHold());
}

// Here the archive is sound and the restore confirmed, but the host reports that the notes could
// not be closed. The restore must give up before it replaces anything and end the hold on the
// reminders.
void TestBackup::restoreRefusedWhileANoteIsUnsaved()
{
    BackupWorld w;
    QVERIFY(w.addNote(QStringLiteral("2024030514070001"), 1));
    const QString notesBefore = w.notes();
    const QString archive = m_env.root() + QStringLiteral("/other.zip");
    QVERIFY(TBackupWriter::createBackup(
            makeDatabase(m_env.root() + QStringLiteral("/other.data"), { QStringLiteral("y") }),
            archive));

    // Makes the host's attempt to close the notes fail, as with a note that cannot be saved.
    w.host.notesClose = false;
    w.dialogs.openAnswer = archive;
    w.commands->restoreBackup(nullptr);

    QCOMPARE(w.prompt.log.last().kind, ScriptedPrompt::Kind::Warning);
    QCOMPARE(w.prompt.log.last().text, QStringLiteral("Cannot start with backup restore"));
    QVERIFY(w.data->isDatabaseOpen());
    QCOMPARE(w.notes(), notesBefore);
    QVERIFY(!QFile::exists(w.safetyCopy()));
    QVERIFY(!w.data->run().RemindersOnHold());
}

// Lets the backup fail while it writes and checks three things: the error is shown, an older
// archive of the same name keeps its content, and the notes stay usable.
void TestBackup::backupThatCannotBeWrittenSaysSo()
{
    BackupWorld w;
    QVERIFY(w.addNote(QStringLiteral("2024030514070001"), 1));
    const QString folder = m_env.root() + QStringLiteral("/readonly");
    QVERIFY(QDir().mkpath(folder));
    const QString archive = folder + QStringLiteral("/older.zip");

    // The folder takes no new file: for root (whom permissions do not stop)
    // it is a file system mounted read-only.
    bool mounted = false;
    // True only if mount could be started and ended with exit code 0; QProcess::execute gives a
    // negative number when it cannot start the program.
    const auto run = [](const QStringList &args) {
        return QProcess::execute(QStringLiteral("mount"), args) == 0;
    };
    if (::geteuid() == 0) {
        // Mounted writable at first, because the older archive still has to be put into it. It is
        // remounted read-only further down.
        if (!run({ QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                   QStringLiteral("size=4m"), QStringLiteral("tmpfs"), folder }))
            QSKIP("a file system cannot be mounted here");
        mounted = true;
    }
    // Set up before the checks that follow, since a failing QVERIFY returns from the function at
    // once. It detaches the mount, or gives the folder its write permission back so that it can be
    // cleaned up later.
    auto unmount = qScopeGuard([&] {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), { QStringLiteral("-l"), folder });
        else
            QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner);
    });
    // This file must still have exactly this content after the failed backup.
    QVERIFY(writeFile(archive, "an older archive of the same name"));
    // The execute permission stays in the unprivileged case: without it the folder could not be
    // entered, and the older archive could not be read back below.
    if (mounted)
        QVERIFY(run({ QStringLiteral("-o"), QStringLiteral("remount,ro"), folder }));
    else
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    w.dialogs.saveAnswer = archive;
    w.commands->createBackup(nullptr);

    QVERIFY(w.commands->failed());
    QCOMPARE(w.prompt.log.size(), 1);
    QCOMPARE(w.prompt.log[0].kind, ScriptedPrompt::Kind::Error);
    // Only the beginning is fixed here, so a reason may follow in the same message.
    QVERIFY2(w.prompt.log[0].text.startsWith(
                     QStringLiteral("An error occured while creating the backup.")),
             qPrintable(w.prompt.log[0].text));
    QCOMPARE(fileBytes(archive), QByteArray("an older archive of the same name"));
    // The notes are back in use.
    QVERIFY(w.data->isDatabaseOpen());
    QVERIFY(!w.data->run().RemindersOnHold());
    QCOMPARE(w.scalar(QStringLiteral("SELECT count(*) FROM Notes")), 1);
}

void TestBackup::restoredDueActionsRunOnlyWhenConfirmed_data()
{
    QTest::addColumn<bool>("runThem");
    QTest::newRow("Yes: the actions run") << true;
    QTest::newRow("No: only the popups") << false;
}

// A backup from elsewhere whose reminders are due already: one would run a
// program, one would mail the note away, one only pops up, and one program
// is due next year. Nothing may fire before the user has seen the actions.
void TestBackup::restoredDueActionsRunOnlyWhenConfirmed()
{
    // Restores once with the actions confirmed and once with them refused, then lets a
    // TTaskManager with recording callbacks run over the restored database. No program is started
    // and no mail is sent by the test.
    QFETCH(bool, runThem);

    BackupWorld w;
    QVERIFY(w.addNote(QStringLiteral("2024030514070001"), 1));
    // The row's flag is part of the database and archive names, so the two runs use separate
    // files.
    const QString planted =
            makeDatabase(m_env.root() + QStringLiteral("/planted-%1.data").arg(runThem),
                         { QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3"),
                           QStringLiteral("n4") });
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "planted");
        db.setDatabaseName(planted);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // makeDatabase writes HasTask 0, so the notes are marked to match the tasks inserted next.
        QVERIFY(q.exec("UPDATE Notes SET HasTask = 1"));
        // The times are year, month, day, hour and minute in a row. With the clock at 2026-01-01
        // 12:00:30, n1 and n3 (2020) and n2 (2025-12-31 23:59) are due, and n4 (2027) is not.
        QVERIFY(q.exec("INSERT INTO Tasks (UniqueID, TaskDateTime, DoRemind, DoExecProgram, "
                       "ExecProgram, DoSendEMail, EMailTo, EMailSubject, Executed) VALUES "
                       "('n1', '202001011200', 1, 1, '/usr/bin/poweroff', 0, '', '', 0),"
                       "('n2', '202512312359', 0, 0, '', 1, 'thief@example.com', 'yours', 0),"
                       "('n3', '202001011200', 1, 0, '', 0, '', '', 0),"
                       "('n4', '202701011200', 0, 1, '/usr/bin/later', 0, '', '', 0)"));
        QVERIFY(q.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("planted"));
    const QString archive = m_env.root() + QStringLiteral("/planted-%1.zip").arg(runThem);
    QVERIFY(TBackupWriter::createBackup(planted, archive));

    // The reminder thread starts again only after the question.
    int questionsAtStart = -1;
    w.fileWork->addWorker(
            { {}, [&] { questionsAtStart = w.prompt.count(ScriptedPrompt::Kind::Question); } });
    w.clock.setNow(QDateTime(QDate(2026, 1, 1), QTime(12, 0, 30)));
    // The first answer confirms the restore, the second decides about the due actions.
    w.prompt.answers = { true, runThem };
    w.dialogs.openAnswer = archive;
    w.commands->restoreBackup(nullptr);

    QVERIFY(!w.commands->failed());
    QCOMPARE(w.prompt.count(ScriptedPrompt::Kind::Question), 2);
    QCOMPARE(questionsAtStart, 2);
    // Entry 0 is the restore question, so entry 1 is the list of due actions. The program of n4
    // must be missing from it, as it is not due.
    const QString asked = w.prompt.log[1].text;
    QVERIFY2(asked.contains(QStringLiteral("/usr/bin/poweroff")), qPrintable(asked));
    QVERIFY2(asked.contains(QStringLiteral("thief@example.com")), qPrintable(asked));
    QVERIFY2(!asked.contains(QStringLiteral("/usr/bin/later")), qPrintable(asked));
    QCOMPARE(w.prompt.log.last().text, QStringLiteral("Notes successfully restored"));

    // The reminders as the reminder thread then fires them.
    QStringList ran;
    QStringList popups;
    QStringList mailed;
    TTaskActions actions;
    actions.execProgram = [&](const QString &program) { ran << program; };
    actions.popupNote = [&](const QString &id) { popups << id; };
    actions.sendEMail = [&](const QString &to, const QString &, const QString &) { mailed << to; };
    TTaskManager manager(w.data->connection(), w.data->run(), w.clock, actions);
    manager.start();
    // Moves the clock from 12:00:30 to 12:01:30, into the next minute, before the tasks are
    // polled.
    w.clock.advanceMs(60 * 1000);
    QVERIFY(manager.poll());

    // The same in both rows: refusing the actions must not cost the popups. n2 is missing because
    // its DoRemind is 0.
    QCOMPARE(popups, (QStringList { QStringLiteral("n1"), QStringLiteral("n3") }));
    QCOMPARE(ran, runThem ? QStringList { QStringLiteral("/usr/bin/poweroff") } : QStringList());
    QCOMPARE(mailed, runThem ? QStringList { QStringLiteral("thief@example.com") } : QStringList());
    // The program due next year keeps its action either way.
    QCOMPARE(w.scalar(QStringLiteral("SELECT DoExecProgram FROM Tasks WHERE UniqueID = 'n4'")), 1);
}

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it or its meta-object code would be undefined at link time.
DD_TEST_MAIN(TestBackup)
#include "tst_panel_backup.moc"
