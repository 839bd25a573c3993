// Cold start of the real program to "ready": the message loop is about to run
// and the database is open, which is when the program starts listening for a
// second start. Prints the median of several runs and the peak memory.

#include "BenchUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {
constexpr int Runs = 7;

struct RunResult {
    double ms = -1;
    qint64 peakKiB = 0;
};

RunResult startOnce(const QString &home)
{
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (!env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dudodiredur"));
    QElapsedTimer t;
    t.start();
    p.start();
    if (!p.waitForStarted(5000))
        return {};

    RunResult r;
    QDir rt(runtime);
    while (t.elapsed() < 30000) {
        const QStringList sockets = rt.entryList({QStringLiteral("*.socket")}, QDir::System | QDir::Files);
        if (!sockets.isEmpty()) {
            r.ms = double(t.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::usleep(500);
    }
    QThread::msleep(200);
    r.peakKiB = Bench::peakResidentKiB(p.processId());
    ::kill(pid_t(p.processId()), SIGTERM);
    p.waitForFinished(10000);
    return r;
}

void measure(const char *label, const std::function<void(const QString &)> &prepare)
{
    QList<double> times;
    QList<qint64> peaks;
    for (int i = 0; i < Runs; ++i) {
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
    std::printf("%-34s median %8.1f ms   peak RSS %7.1f MiB   (%lld runs)\n", label, Bench::median(times),
                double(Bench::median(peaks)) / 1024.0, qint64(times.size()));
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("Cold start to ready (database open, message loop next)\n");
    measure("empty data folder", [](const QString &) {});
    measure("database with 10,000 notes", [](const QString &home) { Bench::makeNotesDatabase(home, 10000); });
    return 0;
}
