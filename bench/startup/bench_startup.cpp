// Cold start of the real program to "ready": the message loop is about to run
// and the database is open, which is when the program starts listening for a
// second start. Prints the median of several runs and the peak memory.

#include "BenchUtil.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "core/uRunState.h"
#include "i18n/uLanguage.h"
#include "platform/uClock.h"
#include "store/uData.h"
#include "store/uNoteRecords.h"

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {
// Both the cold starts and the timed steps run this often. An odd count has one middle value, so
// with seven good runs the median is the fourth of the sorted times.
constexpr int Runs = 7;

struct RunResult
{
    // Stays negative until the program is seen to be ready; measure tells a failed run by ms < 0.
    double ms = -1;
    qint64 peakKiB = 0;
};

// Starts the program on the profile in home and takes the first *.socket file in the runtime
// folder as the sign that it is ready. A program that does not start, or shows no socket within 30
// seconds, gives a negative ms.
RunResult startOnce(const QString &home)
{
    const QString runtime = home + QStringLiteral("/runtime");
    QProcessEnvironment env = Bench::profileEnvironment(home);
    // The program under test runs on the display when there is one.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Without a display the program runs offscreen, so figures from the two kinds of machine do
    // not compare directly.
    if (!env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dudodiredur"));
    QElapsedTimer t;
    // Started before the process is, so creating the process and loading its libraries count as
    // part of the cold start.
    t.start();
    p.start();
    if (!p.waitForStarted(5000))
        return {};

    RunResult r;
    QDir rt(runtime);
    while (t.elapsed() < 30000) {
        // QDir::System is needed here: Qt lists sockets as system files, and QDir::Files alone
        // would leave them out.
        const QStringList sockets =
                rt.entryList({ QStringLiteral("*.socket") }, QDir::System | QDir::Files);
        if (!sockets.isEmpty()) {
            // Nanoseconds to milliseconds with the fraction kept: 412,500,000 ns becomes 412.5.
            r.ms = double(t.nsecsElapsed()) / 1e6;
            break;
        }
        // Half a millisecond between looks keeps the error of the time small without this loop
        // taking a whole core from the program it measures.
        QThread::usleep(500);
    }
    // The time is already stored, so this pause does not count in it. It lets the peak include
    // what the program allocates just after it is ready.
    QThread::msleep(200);
    r.peakKiB = Bench::peakResidentKiB(p.processId());
    ::kill(pid_t(p.processId()), SIGTERM);
    // The program should be gone before this returns: the caller then deletes the folder it works
    // in, and a QProcess destroyed while still running kills its process.
    p.waitForFinished(10000);
    return r;
}

// Runs the start on a fresh profile each time and prints one line of medians. The work of prepare
// is done before startOnce starts its clock, so filling a database does not count. Runs that did
// not become ready are reported and left out, so the printed number of runs can be below seven.
void measure(const char *label, const std::function<void(const QString &)> &prepare)
{
    QList<double> times;
    QList<qint64> peaks;
    for (int i = 0; i < Runs; ++i) {
        // Declared inside the loop so that the folder is deleted after each run; the next one
        // finds no settings or files left by the last.
        QTemporaryDir dir;
        prepare(dir.path());
        const RunResult r = startOnce(dir.path());
        if (r.ms < 0) {
            std::printf("%-34s run %d did not become ready\n", label, i);
            continue;
        }
        times << r.ms;
        peaks << r.peakKiB;
    }
    // The peak is kept in KiB and printed in MiB: 51,200 KiB shows as 50.0.
    std::printf("%-34s median %8.1f ms   peak RSS %7.1f MiB   (%lld runs)\n", label,
                Bench::median(times), double(Bench::median(peaks)) / 1024.0, qint64(times.size()));
}
} // namespace

// The start-up steps that touch every note or every skin, timed one by one
// in this process on a database of 10,000 notes and the 8 shipped skins.
void timeStartupSteps()
{
    QList<double> open, languages, scan, tasks, reset;
    for (int run = 0; run < Runs; ++run) {
        QTemporaryDir home;
        // Made anew for each run, because the steps below change the data and a second pass over
        // it would find less to do. It is finished before the clock starts.
        Bench::makeNotesDatabase(home.path(), 10000);
        const TFilesAndPaths paths = Bench::benchPaths(home.path());
        TData data(paths);
        QElapsedTimer t;
        // Stores the time since the last lap and starts again, so a list gets only what ran
        // between two laps. Objects built in between count too: the TNoteRecords constructor is
        // part of the tasks figure.
        auto lap = [&t](QList<double> &into) {
            into << double(t.nsecsElapsed()) / 1e6;
            t.restart();
        };
        t.start();
        data.OpenDatabase();
        lap(open);
        LoadLanguages(data.database(), paths, 1);
        lap(languages);
        TSkinsAndGroupsData skins(data);
        skins.ScanSkinFolders();
        lap(scan);
        TRunState runState;
        TNoteRecords records(data, runState, TClock::system());
        records.DeleteExecutedTasks();
        lap(tasks);
        ignoreStoreResult(records.ResetNoteFlags());
        lap(reset);
        // Comes after the last lap, so it is in no figure, and while data and its database still
        // exist.
        ReleaseActiveLanguage();
    }
    std::printf("\nStart-up steps, 10,000 notes and 8 skins (median of %d runs)\n", Runs);
    std::printf("  open database             %7.2f ms\n", Bench::median(open));
    std::printf("  load languages            %7.2f ms (first start: copies the shipped files)\n",
                Bench::median(languages));
    std::printf("  scan skin folders         %7.2f ms\n", Bench::median(scan));
    std::printf("  delete executed tasks     %7.2f ms\n", Bench::median(tasks));
    std::printf("  reset note flags          %7.2f ms\n", Bench::median(reset));
}

int main(int argc, char *argv[])
{
    // The skin scan reads pictures: a GUI application, on no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform in this constructor, so the variable must be set before it. startOnce
    // takes it out again for the program it starts.
    QGuiApplication app(argc, argv);
    std::printf("Cold start to ready (database open, message loop next)\n");
    measure("empty data folder", [](const QString &) {});
    measure("database with 10,000 notes", [](const QString &home) {
        Bench::makeNotesDatabase(home, 10000);
        Bench::primeLanguageFiles(home);
        Bench::primeSettings(home);
        // The groups are known and none opens its notes at start-up: this
        // measures the start-up itself, not the opening of 10,000 windows.
        QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("groups"));
        db.setDatabaseName(Bench::dataFolder(home) + QStringLiteral("QZ7DudodiRedur.data"));
        if (db.open()) {
            QSqlQuery q(db);
            for (const auto &[id, folder] : QList<std::pair<int, QString>> { { 1, "yellow" },
                                                                             { 2, "orange" },
                                                                             { 3, "red" },
                                                                             { 4, "pink" },
                                                                             { 5, "blue" },
                                                                             { 6, "green" },
                                                                             { 7, "white" },
                                                                             { 11, "purple" } }) {
                // One arg call fills all the places with the same number, so 3 and red give the
                // row (3, 'red', 'red', 'red', 0, 1, 250, 250).
                q.exec(QStringLiteral(
                               "INSERT INTO Groups (ID, Name, CustomName, SkinFolder, "
                               "ShowOnStartup, IsActive,"
                               " Height, Width) VALUES (%1, '%2', '%2', '%2', 0, 1, 250, 250)")
                               .arg(id)
                               .arg(folder));
            }
            db.close();
        }
        // The handle must be let go before the connection is removed, or Qt warns that it is still
        // in use. Removing it frees the name for the next run, which adds it again.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("groups"));
    });
    timeStartupSteps();
    return 0;
}
