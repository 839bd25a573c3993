#include "store/uDatabase.h"

#include "files/uFilesAndPaths.h"
#include "files/uIniFile.h"
#include "files/uSettings.h"
#include "store/uCopyDataFile.h"
#include "store/uTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr char Signature[16] = { 'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                 'o', 'r', 'm', 'a', 't', ' ', '3', '\0' };

// The tables as they stand after the last upgrade step, minus the columns the
// upgrade steps add, so that an old file and a new one end up the same.
const QStringList CreateStatements = {
    QStringLiteral(
            "CREATE TABLE IF NOT EXISTS Notes (UniqueID VARCHAR(16) COLLATE NOCASE, RVFData BLOB, "
            "TextData BLOB,"
            " Created DATETIME, SkinID INTEGER, WHandle INTEGER, LockData VARCHAR(32), HasTask "
            "LOGICAL,"
            " Sleeping LOGICAL, Minimized LOGICAL, SearchResult LOGICAL, DontHide LOGICAL, "
            "StayOnTop LOGICAL,"
            " ReLoadTags LOGICAL, WP_T INTEGER, WP_B INTEGER, WP_R INTEGER, WP_L INTEGER, WPM_H "
            "INTEGER,"
            " WPM_W INTEGER, Tags BLOB, CONSTRAINT idxUniqueID PRIMARY KEY (UniqueID DESC))"),
    // SkinID sits behind the two text columns of a note row: counting the
    // notes of a group must not page through every note's text.
    QStringLiteral("CREATE INDEX IF NOT EXISTS idxNotesSkinID ON Notes (SkinID)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS Tasks (UniqueID VARCHAR(16), DoSendEMail LOGICAL, "
                   "DoRemind LOGICAL,"
                   " EMailTo VARCHAR(256), EMailSubject VARCHAR(256), TaskDateTime VARCHAR(12), "
                   "Executed LOGICAL)"),
    // The reminder thread asks for the rows due by a minute once a minute
    // at most; the index keeps that from reading every row.
    QStringLiteral("CREATE INDEX IF NOT EXISTS idxTasksDateTime ON Tasks (TaskDateTime)"),
    QStringLiteral(
            "CREATE TABLE IF NOT EXISTS Groups (AutoID INTEGER PRIMARY KEY AUTOINCREMENT, ID "
            "INTEGER DEFAULT 0 NOT NULL,"
            " Name VARCHAR(32), CustomName VARCHAR(64), Height INTEGER, Width INTEGER, FontName "
            "VARCHAR(64),"
            " FontColor INTEGER, FontSize INTEGER, Transparency SMALLINT, ShowOnStartup LOGICAL, "
            "StayOnTop LOGICAL,"
            " OrderNumber INTEGER DEFAULT 0, ImgIdx1 INTEGER, ImgIdx2 INTEGER, ImgIdx3 INTEGER,"
            " GroupMembersCount INTEGER DEFAULT 0, IsActive LOGICAL, SkinFolder VARCHAR(32), "
            "Param1 INTEGER,"
            " Param2 INTEGER, Param3 INTEGER, Param4 INTEGER)"),
    QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idxID ON Groups (ID)"),
    // The text of each formatting run of every note, case-folded, for the
    // search: derived from RVFData and never read as the note itself. The
    // triggers drop a note's entry whenever its text, its identity or the
    // note itself changes, whoever writes, so an entry is either current or
    // missing; missing ones are rebuilt from RVFData by the next search.
    // Files made before this table existed gain it here and fill it the
    // same way.
    QStringLiteral("CREATE TABLE IF NOT EXISTS NoteRunTexts (UniqueID VARCHAR(16) COLLATE NOCASE "
                   "PRIMARY KEY, Format INTEGER NOT NULL, Runs BLOB NOT NULL)"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS NoteRunTextsTextChanged AFTER UPDATE OF RVFData, "
                   "UniqueID ON Notes BEGIN DELETE FROM NoteRunTexts WHERE UniqueID = "
                   "old.UniqueID; END"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS NoteRunTextsNoteAdded AFTER INSERT ON Notes BEGIN "
                   "DELETE FROM NoteRunTexts WHERE UniqueID = new.UniqueID; END"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS NoteRunTextsNoteDeleted AFTER DELETE ON Notes "
                   "BEGIN DELETE FROM NoteRunTexts WHERE UniqueID = old.UniqueID; END"),
    QStringLiteral(
            "CREATE TABLE IF NOT EXISTS Addressbook (Name VARCHAR(256), Address VARCHAR(256))"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS Settings (string1 VARCHAR(32), string2 VARCHAR(32),"
                   " string3 VARCHAR(32), string4 VARCHAR(32), date1 DATE, date2 DATE, date3 DATE, "
                   "date4 DATE,"
                   " int1 INTEGER, int2 INTEGER, int3 INTEGER, int4 INTEGER, datetime1 DATETIME,"
                   " datetime2 DATETIME, logical1 LOGICAL, logical2 LOGICAL, logical3 LOGICAL, "
                   "logical4 LOGICAL,"
                   " smallint1 SMALLINT, smallint2 SMALLINT, smallint3 SMALLINT, smallint4 "
                   "SMALLINT, blob1 BLOB,"
                   " blob2 BLOB)"),
};

constexpr int BusyTimeoutMs = 5000;

// Asked with the effective ids, the ones the program opens files with.
bool canRead(const QString &path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK, AT_EACCESS) == 0;
}

bool canWrite(const QString &path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

// SQLite's own words for a file that is not (or no longer) a database.
bool isDamaged(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    return code == 11 /* SQLITE_CORRUPT */ || code == 26 /* SQLITE_NOTADB */;
}

// The kind of a failure to open, read or write the file. SQLite reports a
// journal it may not create in a read-only folder as "cannot open" or as an
// I/O error; the permissions tell what it really is.
TStoreError kindOf(const QSqlError &error, const QString &path)
{
    const TStoreError kind = classifyStoreError(error);
    if (kind == TStoreError::Locked || kind == TStoreError::DiskFull)
        return kind;
    if (!canWrite(path) || !canWrite(QFileInfo(path).absolutePath()))
        return TStoreError::ReadOnly;
    return kind == TStoreError::None ? TStoreError::Other : kind;
}

bool hasColumn(QSqlDatabase &db, const QString &table, const QString &column)
{
    return db.record(table).indexOf(column) >= 0;
}

// The address book gained an engine-filled ID. SQLite cannot add such a
// column in place, so the table is rebuilt with its rows kept in order.
bool addAddressBookId(QSqlDatabase &db)
{
    if (hasColumn(db, QStringLiteral("Addressbook"), QStringLiteral("ID")))
        return true;
    return Database::ExecAll(
            db,
            {
                    QStringLiteral("DROP TABLE IF EXISTS Addressbook_upgrade"),
                    QStringLiteral("CREATE TABLE Addressbook_upgrade (Name VARCHAR(256), Address "
                                   "VARCHAR(256),"
                                   " ID INTEGER PRIMARY KEY AUTOINCREMENT)"),
                    QStringLiteral("INSERT INTO Addressbook_upgrade (Name, Address) SELECT Name, "
                                   "Address FROM Addressbook"
                                   " ORDER BY rowid"),
                    QStringLiteral("DROP TABLE Addressbook"),
                    QStringLiteral("ALTER TABLE Addressbook_upgrade RENAME TO Addressbook"),
            });
}

bool addTaskColumns(QSqlDatabase &db)
{
    const std::pair<const char *, const char *> columns[] = { { "DoExecProgram", "LOGICAL" },
                                                              { "BeepSpeaker", "LOGICAL" },
                                                              { "PlaySound", "LOGICAL" },
                                                              { "ExecProgram", "VARCHAR(256)" } };
    for (const auto &[name, type] : columns) {
        if (hasColumn(db, QStringLiteral("Tasks"), QLatin1String(name)))
            continue;
        if (!Database::Exec(db,
                            QStringLiteral("ALTER TABLE Tasks ADD COLUMN %1 %2")
                                    .arg(QLatin1String(name), QLatin1String(type))))
            return false;
    }
    return true;
}

bool runStepStatements(QSqlDatabase &db, int version)
{
    switch (version) {
    case 301:
        return addAddressBookId(db) && addTaskColumns(db);
    case 302:
        return Database::Exec(db,
                              QStringLiteral("CREATE TABLE IF NOT EXISTS Recycled (ID INTEGER "
                                             "PRIMARY KEY AUTOINCREMENT, UniqueID VARCHAR(16),"
                                             " RVFData BLOB, TextData BLOB, Created DATETIME, "
                                             "Deleted DATETIME, SkinID INTEGER, WP_T INTEGER,"
                                             " WP_B INTEGER, WP_R INTEGER, WP_L INTEGER, WPM_H "
                                             "INTEGER, WPM_W INTEGER, Tags BLOB, Int1 INTEGER,"
                                             " Logical1 LOGICAL)"));
    case 303:
        return Database::Exec(db, QStringLiteral("UPDATE Notes SET Sleeping = FALSE"));
    case 400:
        return Database::ExecAll(
                db,
                {
                        QStringLiteral("DROP TABLE IF EXISTS Skins"),
                        QStringLiteral("DROP TABLE IF EXISTS Tags"),
                        QStringLiteral("UPDATE Notes SET Tags = NULL, SkinID = 1"),
                        QStringLiteral("UPDATE Recycled SET Tags = NULL, SkinID = 1"),
                });
    default:
        return false;
    }
}
} // namespace

namespace Database {

bool Exec(QSqlDatabase &db, const QString &statement, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(statement))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

bool ExecAll(QSqlDatabase &db, const QStringList &statements, QString *error)
{
    for (const QString &s : statements) {
        if (!Exec(db, s, error))
            return false;
    }
    return true;
}

int CheckDatabaseFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return 1;
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray head = file.read(16);
    file.close();
    if (head.size() != 16)
        return 2;
    return head == QByteArray(Signature, 16) ? 0 : 3;
}

void MoveLegacyDatabase(const TFilesAndPaths &paths, TClock &clock)
{
    if (QFile::exists(paths.DatabaseFile) || !QFileInfo(paths.DataFolder).isDir())
        return;
    const QString legacyPath = paths.DocumentsFolder + QLatin1String(Paths::LegacyDatabaseFileName);
    if (!QFile::exists(paths.SettingsFile))
        return;

    TIniFile ini(paths.SettingsFile);
    ini.load();
    QString source = ini.readString(QLatin1String(Settings::Section),
                                    QLatin1String(Settings::KeyDataFileLocation), legacyPath)
                             .trimmed();
    if (source.toUpper() == QLatin1String("DEFAULT"))
        source = legacyPath;
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return;
    // Someone else's file stays where it is: moved, it would be out of its
    // owner's way and refused at every start.
    if (CheckDatabaseFile(source) != 0)
        return;
    // The source goes only once the copy is on the disk, under its name:
    // a power cut in between leaves two copies, never none.
    if (CopyDataFile(source, paths.DatabaseFile, clock) && MakePrivateFile(paths.DatabaseFile)
        && SyncFileToDisk(paths.DatabaseFile) && SyncFolderToDisk(paths.DataFolder)
        && CheckDatabaseFile(paths.DatabaseFile) == 0)
        QFile::remove(source);
    clock.sleepMs(500);
}

int ReadSchemaVersion(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT int1 FROM Settings LIMIT 1")))
        return 0;
    if (q.next())
        return q.value(0).isNull() ? 0 : q.value(0).toInt();
    q.finish();
    if (!Exec(db, QStringLiteral("INSERT INTO Settings (int1) VALUES (300)")))
        return 0;
    return 300;
}

bool UpgradeStep(QSqlDatabase &db, int version, const AfterStep400 &afterStep400)
{
    if (version != 301 && version != 302 && version != 303 && version != 400)
        return false;
    // A step is all or nothing: a failure leaves its version unrecorded and
    // undoes what the step had changed so far.
    TTransaction transaction(db);
    if (!transaction.isActive())
        return false;
    if (!runStepStatements(db, version)
        || !Exec(db, QStringLiteral("UPDATE Settings SET int1 = %1").arg(version)))
        return false;
    if (!transaction.commit())
        return false;
    if (version == 400 && afterStep400)
        afterStep400();
    return true;
}

OpenResult OpenDatabase(const QString &connectionName, const QString &rawPath,
                        const AfterStep400 &afterStep400)
{
    OpenResult result;
    const QString path = rawPath.trimmed();

    if (!QFile::exists(path)) {
        QFile create(path);
        if (!create.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            result.status = OpenStatus::CannotCreate;
            result.error = create.errorString();
            return result;
        }
    } else if (!canRead(path)) {
        result.status = OpenStatus::Unreadable;
        result.error = QStringLiteral("permission denied");
        return result;
    } else if (QFileInfo(path).size() > 0 && CheckDatabaseFile(path) != 0) {
        // Someone else's file, or a damaged one: never open it for writing,
        // the user may still be able to rescue it.
        result.status = OpenStatus::NotADatabase;
        result.error = QStringLiteral("the file does not start with a database header");
        return result;
    }
    // SQLite opens a file it may not write read-only without a word, and in
    // write-ahead mode it would even take writes into a log it can never
    // copy back: ask the permissions first.
    if (!canWrite(path) || !canWrite(QFileInfo(path).absolutePath())) {
        result.status = OpenStatus::CannotWrite;
        result.writeError = TStoreError::ReadOnly;
        result.error = QStringLiteral("the file or its folder is read-only");
        return result;
    }
    // Notes are private: whatever the umask, only the user reads them. The
    // journals SQLite makes later take the mode of the database file.
    MakeDatabaseFilesPrivate(path);

    QSqlDatabase db = QSqlDatabase::contains(connectionName)
            ? QSqlDatabase::database(connectionName, false)
            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    PrepareConnection(db, path);
    const auto failWith = [&](const QSqlError &error) {
        const TStoreError kind = kindOf(error, path);
        result.error = error.text();
        result.writeError = kind;
        if (kind == TStoreError::Locked)
            result.status = OpenStatus::Locked;
        else if (isDamaged(error))
            result.status = OpenStatus::NotADatabase;
        else
            result.status = OpenStatus::CannotWrite;
        if (result.status != OpenStatus::CannotWrite)
            result.writeError = TStoreError::None;
        db.close();
        return result;
    };
    if (!db.open())
        return failWith(db.lastError());
    HardenConnection(db);
    {
        // Reading the schema catalogue is the first access that fails on a
        // damaged file; nothing has been written yet at this point.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            const QSqlError error = probe.lastError();
            probe.finish();
            const TStoreError kind = kindOf(error, path);
            if (kind != TStoreError::Locked && kind != TStoreError::ReadOnly) {
                result.status = OpenStatus::NotADatabase;
                result.error = error.text();
                db.close();
                return result;
            }
            return failWith(error);
        }
    }
    {
        // A real write that reaches the disk, before anything else is
        // written: a read-only file or folder, a full disk or another
        // program's lock shows here, and is reported as what it is instead
        // of failing the table creation and the upgrade one by one.
        QSqlQuery probe(db);
        int userVersion = 0;
        if (probe.exec(QStringLiteral("PRAGMA user_version")) && probe.next())
            userVersion = probe.value(0).toInt();
        probe.finish();
        if (!probe.exec(QStringLiteral("PRAGMA user_version = %1").arg(userVersion))) {
            const QSqlError error = probe.lastError();
            probe.finish();
            return failWith(error);
        }
    }
    ApplyPragmas(db);
    MakeDatabaseFilesPrivate(path);

    for (const QString &statement : CreateStatements)
        Exec(db, statement);

    result.versionBefore = ReadSchemaVersion(db);
    if (result.versionBefore > 0 && result.versionBefore <= TargetVersion) {
        for (int v = result.versionBefore + 1; v <= TargetVersion; ++v)
            UpgradeStep(db, v, afterStep400);
    }
    result.versionAfter = ReadSchemaVersion(db);
    return result;
}

void Flush(QSqlDatabase &db)
{
    if (db.isOpen())
        Exec(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

void PrepareConnection(QSqlDatabase &db, const QString &path)
{
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
}

bool HardenConnection(QSqlDatabase &db)
{
    if (!db.isOpen())
        return false;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    if (!connection)
        return false;
    int defensive = 0;
    int trusted = 1;
    sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, &defensive);
    sqlite3_db_config(connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &trusted);
    QSqlQuery q(db);
    const bool pragma = q.exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
    return pragma && defensive == 1 && trusted == 0;
}

void ApplyPragmas(QSqlDatabase &db)
{
    Exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    Exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
}

bool MakePrivateFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool MakeDatabaseFilesPrivate(const QString &databasePath)
{
    bool ok = MakePrivateFile(databasePath);
    for (const char *suffix : { "-wal", "-shm", "-journal" })
        ok = MakePrivateFile(databasePath + QLatin1String(suffix)) && ok;
    return ok;
}

bool MakePrivateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace Database
