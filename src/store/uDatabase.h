#pragma once

#include "uClock.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

struct TFilesAndPaths;

namespace Database {
inline constexpr auto ConnectionName = "DudodiRedurDatabase";
inline constexpr int TargetVersion = 400;

enum class OpenStatus {
    Opened,
    CannotCreate,  // the file is missing and cannot be made
    NotADatabase,  // the file exists but is not a usable database: left untouched
};

struct OpenResult {
    OpenStatus status = OpenStatus::Opened;
    int versionBefore = 0; // schema version found (0 when unreadable)
    int versionAfter = 0;
    QString error;         // what the engine said, for the user's message
};

// Runs after upgrade step 400 has raised the version: the user's language
// files are dropped so that the next load copies the shipped ones afresh.
using AfterStep400 = std::function<void()>;

// 0 usable database file, 1 no such file, 2 the first 16 bytes could not be
// read, 3 they are not the engine's signature.
int CheckDatabaseFile(const QString &path);

// Moves the database of an older version (documents folder, or the path in
// the settings file) into the data folder once. Errors are ignored.
void MoveLegacyDatabase(const TFilesAndPaths &paths, TClock &clock = TClock::system());

// Opens (creating when missing) the database file on the named connection,
// creates missing tables and upgrades the schema to TargetVersion. An
// existing file that is not a usable database is never written to.
OpenResult OpenDatabase(const QString &connectionName, const QString &path, const AfterStep400 &afterStep400 = {});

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

// Opens a further connection to the same file for a worker thread; the
// caller removes it with QSqlDatabase::removeDatabase when the thread ends.
QSqlDatabase OpenWorkerConnection(const QString &path, const QString &connectionName);
} // namespace Database
