#pragma once

#include "platform/uClock.h"

#include "store/uStoreError.h"

#include <QString>
#include <QStringList>

#include <functional>

class QSqlDatabase;
struct TFilesAndPaths;

namespace Database {
inline constexpr auto ConnectionName = "DudodiRedurDatabase";
inline constexpr int TargetVersion = 400;

enum class OpenStatus {
    Opened,
    CannotCreate, // the file is missing and cannot be made
    NotADatabase, // the file exists but is not a usable database: left untouched
    Unreadable, // the file may not be read (permissions)
    Locked, // another program holds the database
    CannotWrite, // opened, but a write failed: writeError says why
};

struct OpenResult
{
    OpenStatus status = OpenStatus::Opened;
    int versionBefore = 0; // schema version found (0 when unreadable)
    int versionAfter = 0;
    QString error; // what the engine said, for the user's message
    TStoreError writeError =
            TStoreError::None; // with CannotWrite: ReadOnly, DiskFull, IoError or Other
};

// Runs after upgrade step 400 has raised the version: the user's language
// files are dropped so that the next load copies the shipped ones afresh.
using AfterStep400 = std::function<void()>;

// 0 usable database file, 1 no such file, 2 the first 16 bytes could not be
// read, 3 they are not the engine's signature.
int CheckDatabaseFile(const QString &path);

// Moves the database of an older version (documents folder, or the path in
// the settings file) into the data folder once. Only a file that is a
// database moves; the copy and its folder reach the disk before the source
// is removed. Errors are ignored: the source then stays where it was.
void MoveLegacyDatabase(const TFilesAndPaths &paths, TClock &clock = TClock::system());

// Opens (creating when missing) the database file on the named connection,
// checks that it can be written, creates missing tables and upgrades the
// schema to TargetVersion. An existing file that is not a usable database
// is never written to. The file and its journals are made private to the
// user (0600).
OpenResult OpenDatabase(const QString &connectionName, const QString &path,
                        const AfterStep400 &afterStep400 = {});

// One step of the schema upgrade; only 301, 302, 303 and 400 do anything.
// True when the step ran to its end and stored its version.
bool UpgradeStep(QSqlDatabase &db, int version, const AfterStep400 &afterStep400 = {});

// Reads the stored schema version, inserting the row with 300 into an empty
// Settings table. 0 when it cannot be read.
int ReadSchemaVersion(QSqlDatabase &db);

// Executes statements one after another; false at the first error.
bool ExecAll(QSqlDatabase &db, const QStringList &statements, QString *error = nullptr);
bool Exec(QSqlDatabase &db, const QString &statement, QString *error = nullptr);

// Writes the write-ahead log back into the database file.
void Flush(QSqlDatabase &db);

// Sets the options every connection to the notes file uses: a busy timeout,
// the write-ahead log and synchronous=FULL. Call before open().
void PrepareConnection(QSqlDatabase &db, const QString &path);
void ApplyPragmas(QSqlDatabase &db);
// Run on every connection right after it opens. The file may come from
// anywhere (a restored or shared backup): its schema is not trusted to run
// functions with side effects from views or triggers, and SQL cannot change
// the schema catalogue or otherwise corrupt the file (SQLite's defensive
// mode). False when the connection could not be set so.
bool HardenConnection(QSqlDatabase &db);

// Makes a file (and, for the database, its -wal, -shm and -journal files)
// readable and writable by its owner only, whatever the umask. False when a
// file that exists could not be changed.
bool MakePrivateFile(const QString &path);
bool MakeDatabaseFilesPrivate(const QString &databasePath);
// Creates the folder (and its parents) and makes it 0700.
bool MakePrivateFolder(const QString &path);
} // namespace Database
