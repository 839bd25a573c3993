// "--new-note TEXT" typed in a shell while the program runs, up to the new
// note on the screen: the start of the short-lived second copy, the hand-over,
// the note's row and its window mapped. Prints the median of 20 runs. On a
// display (DISPLAY set) "on screen" is the note's window being viewable; on
// the offscreen platform it is the window existing.

#include "BenchUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {
constexpr int Runs = 20;

// Without an X connection the answer is yes, so on the offscreen platform a window handle in the
// database is enough to end a run.
bool viewable(xcb_connection_t *x, quint64 window)
{
    if (!x)
        return true;
    auto *reply = xcb_get_window_attributes_reply(
            x, xcb_get_window_attributes(x, xcb_window_t(window)), nullptr);
    // The reply is null when the window does not exist, which counts as not yet on screen.
    // Viewable asks for more than mapped: the window's ancestors must be mapped too.
    const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return mapped;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    // The running program and each short-lived copy get this same environment. The shared runtime
    // folder is how a copy reaches the first one, and the shared home keeps both on one database.
    QProcessEnvironment env = Bench::profileEnvironment(home.path());
    xcb_connection_t *x = nullptr;
    if (env.contains(QStringLiteral("DISPLAY"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        x = xcb_connect(nullptr, nullptr);
        // xcb_connect does not return null on failure, so the error has to be asked for, and the
        // failed connection must still be released.
        if (xcb_connection_has_error(x)) {
            xcb_disconnect(x);
            x = nullptr;
        }
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dudodiredur");

    QProcess running;
    running.setProcessEnvironment(env);
    running.start(program, {});
    const QDir runtime(env.value(QStringLiteral("XDG_RUNTIME_DIR")));
    QElapsedTimer wait;
    wait.start();
    // The socket in the runtime folder is the sign that the program has started. QDir::System is
    // needed because Qt lists sockets as system files and would leave them out otherwise.
    while (runtime.entryList({ QStringLiteral("*.socket") }, QDir::System).isEmpty()) {
        if (wait.elapsed() > 30000) {
            std::printf("the program did not start\n");
            return 1;
        }
        QThread::msleep(20);
    }
    QThread::msleep(500);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("b"));
    db.setDatabaseName(Bench::dataFolder(home.path()) + QStringLiteral("QZ7DudodiRedur.data"));
    db.open();
    // Gives 0 when there is no such row, when the query fails or when the row has no handle yet;
    // the caller simply asks again. The search is for a part of the text, so the rising order of
    // the runs matters: "bench note 1" is also inside "bench note 10", but that note does not
    // exist until run 10.
    auto newestHandle = [&db](const QString &text) -> quint64 {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT WHandle FROM Notes WHERE instr(RVFData, ?) > 0"));
        q.addBindValue(text);
        return q.exec() && q.next() ? q.value(0).toULongLong() : 0;
    };

    QList<double> times;
    QList<double> exits;
    for (int i = 0; i < Runs; ++i) {
        const QString text = QStringLiteral("bench note %1").arg(i);
        QElapsedTimer t;
        t.start();
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(program, { QStringLiteral("--new-note"), text });
        quint64 handle = 0;
        while (t.elapsed() < 10000) {
            handle = newestHandle(text);
            if (handle != 0 && viewable(x, handle))
                break;
            // Forgets a handle whose window is not viewable yet, so that a run ending by timeout
            // is reported as failed.
            handle = 0;
            QThread::usleep(500);
        }
        // Taken before the wait for the copy to end, so its exit is not part of this figure. The
        // exit time below comes after it and is therefore at least as long.
        const double ms = double(t.nsecsElapsed()) / 1e6;
        cli.waitForFinished(10000);
        exits << double(t.nsecsElapsed()) / 1e6;
        if (handle == 0 || cli.exitCode() != 0) {
            std::printf("run %d: no note on screen (exit %d)\n", i, cli.exitCode());
            // A failed run adds nothing to times, and the shorter list makes main return 1 at the
            // end.
            continue;
        }
        times << ms;
    }
    // The part of it that is only the start of a process of this program.
    QList<double> starts;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess version;
        version.setProcessEnvironment(env);
        version.start(program, { QStringLiteral("--version") });
        version.waitForFinished(10000);
        starts << double(t.nsecsElapsed()) / 1e6;
    }
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    // The first field is the load of the last minute: "0.42 0.30 0.25 1/300 1234" gives "0.42".
    const QByteArray load = loadAverage.open(QIODevice::ReadOnly)
            ? loadAverage.readAll().split(' ').value(0)
            : QByteArray("?");
    std::printf("process start alone (--version): median %.1f ms; load average %s on %d cores\n",
                Bench::median(starts), load.constData(), QThread::idealThreadCount());
    std::printf("--new-note from the shell to the note on screen (%s): median %.1f ms, "
                "shell command ended after %.1f ms (median of %lld runs; target < 150 ms)\n",
                x ? "viewable on the X display" : "offscreen, window created", Bench::median(times),
                Bench::median(exits), qint64(times.size()));

    if (x)
        xcb_disconnect(x);
    db.close();
    // The handle must let go of the connection before removeDatabase, or Qt warns that the
    // connection is still in use.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("b"));
    ::kill(pid_t(running.processId()), SIGTERM);
    // Waits for the program to end before the temporary home with its database is deleted on
    // return.
    running.waitForFinished(10000);
    return times.size() == Runs ? 0 : 1;
}
