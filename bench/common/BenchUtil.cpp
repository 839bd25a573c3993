/*
 * Builds throwaway profiles for the benchmarks and reads a process's memory from Linux's /proc.
 * The profile functions derive their locations from one home folder, and the database, language
 * files and settings all go under dataFolder, where the paths from benchPaths point. Each function
 * that writes there makes its folder first, so they can be called in any order. The shipped files
 * are found relative to the running executable, so a QCoreApplication must exist before those
 * paths are asked for.
 */
#include "BenchUtil.h"

#include "files/uSettings.h"
#include "store/uDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace {
// The field must include its colon. For "VmRSS:" a line "VmRSS:   5120 kB" is cut to "5120 kB" and
// its first word gives 5120. A process that has gone, or a missing line, gives 0.
qint64 statusField(qint64 pid, const QByteArray &field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}
} // namespace

qint64 Bench::peakResidentKiB(qint64 pid)
{
    return statusField(pid, "VmHWM:");
}

qint64 Bench::residentKiB(qint64 pid)
{
    return statusField(pid, "VmRSS:");
}

QProcessEnvironment Bench::profileEnvironment(const QString &home)
{
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // The XDG rules want a runtime folder that only its user can enter, and mkpath alone leaves
    // the permissions to the umask.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Starts from the current environment so that the child keeps DISPLAY and the like; only the
    // profile locations are replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

TFilesAndPaths Bench::benchPaths(const QString &home)
{
    TFilesAndPaths paths;
    paths.ProgramFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/");
    paths.DataFolder = dataFolder(home);
    paths.DatabaseFile = paths.DataFolder + QStringLiteral("QZ7DudodiRedur.data");
    paths.SkinsFolder = paths.ProgramFolder + QStringLiteral("skins/");
    paths.LanguagesFolder = paths.DataFolder + QStringLiteral("Languages/");
    return paths;
}

bool Bench::primeLanguageFiles(const QString &home)
{
    const QString shipped =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Languages/");
    const QString target = dataFolder(home) + QStringLiteral("Languages/");
    QDir().mkpath(target);
    bool ok = true;
    // The copy stands before && ok, so the remaining files are still copied after one fails.
    // QFile::copy does not overwrite, so a second call on the same home returns false.
    for (const QString &name : QDir(shipped).entryList({ QStringLiteral("*.ini") }, QDir::Files))
        ok = QFile::copy(shipped + name, target + name) && ok;
    return ok;
}

bool Bench::primeSettings(const QString &home)
{
    const TFilesAndPaths paths = benchPaths(home);
    QDir().mkpath(paths.DataFolder);
    TSettingsService settings(paths.DataFolder + QLatin1String(Paths::SettingsFileName));
    settings.writeDefaults();
    return settings.write(TSettingsChanges().setNumber(TSetting::PopupQuickStart, 0));
}

QString Bench::dataFolder(const QString &home)
{
    // Ends with a slash because callers append file names directly.
    return home + QStringLiteral("/.local/share/QZ7 Software/QZ7 DudodiRedur/");
}

bool Bench::makeNotesDatabase(const QString &home, int notes, int groupId)
{
    const QString folder = dataFolder(home);
    QDir().mkpath(folder);
    const QString conn = QStringLiteral("bench-maker");
    bool ok = false;
    {
        // The inner block destroys the query and the connection handle before removeDatabase,
        // which needs the connection to be out of use.
        if (Database::OpenDatabase(conn, folder + QStringLiteral("QZ7DudodiRedur.data")).status
            != Database::OpenStatus::Opened)
            return false;
        QSqlDatabase db = QSqlDatabase::database(conn);
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
                "INSERT INTO Notes (UniqueID, RVFData, TextData, Created, SkinID, WHandle, "
                "LockData, HasTask, Sleeping,"
                " Minimized, SearchResult, DontHide, StayOnTop, ReLoadTags, WP_L, WP_T, WP_R, "
                "WP_B, WPM_H, WPM_W)"
                " VALUES (?, ?, X'', ?, ?, 0, '0', 0, 0, 0, 0, 0, 0, 0, ?, ?, ?, ?, 0, 0)"));
        const QDateTime base(QDate(2025, 1, 1), QTime(8, 0));
        ok = true;
        for (int i = 0; i < notes && ok; ++i) {
            // One second per note keeps the IDs distinct: note 0 becomes 2025010108000000 and note
            // 61 becomes 2025010108010100.
            const QDateTime created = base.addSecs(i);
            const QString text =
                    QStringLiteral("<html><body><p>Note %1: buy milk, call Anna about the "
                                   "trip, finish the report before Friday.</p></body></html>")
                            .arg(i);
            // A cascade that wraps round: note 53 has x = 40 + 1219 % 1200 = 59 and y = 40 + 901 %
            // 600 = 341.
            const int x = 40 + (i * 23) % 1200, y = 40 + (i * 17) % 600;
            q.addBindValue(created.toString(QStringLiteral("yyyyMMddHHmmss"))
                           + QStringLiteral("00"));
            q.addBindValue(text.toUtf8());
            q.addBindValue(created);
            q.addBindValue(groupId);
            q.addBindValue(x);
            q.addBindValue(y);
            q.addBindValue(x + 250);
            q.addBindValue(y + 250);
            ok = q.exec();
        }
        // The commit runs even after a failed insert, so the earlier rows stay while the result is
        // false.
        ok = db.commit() && ok;
        Database::Flush(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}
