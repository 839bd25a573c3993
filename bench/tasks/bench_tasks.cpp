// The reminder thread's costs: one pass over 10,000 reminder rows with one
// of them due (target: under 50 ms), and the CPU the thread uses while it
// waits with 100 reminders pending (target: close to nothing; it reads the
// clock every three seconds and walks the table only at minute changes).
//
// Usage: bench_tasks [IDLE_SECONDS]   (default 30)

#include "core/uRunState.h"
#include "platform/uClock.h"
#include "reminders/uTaskMgrThr.h"
#include "store/uDatabase.h"
#include "store/uWorkerConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
class FixedClock : public TClock
{
public:
    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return 0; }
    void sleepMs(int) override { } // the pass's pauses are not its cost
    QDateTime m_now = QDateTime(QDate(2026, 6, 1), QTime(12, 0, 30));
};

double processCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void fill(QSqlDatabase &db, int rows, const QDateTime &from)
{
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO Tasks (UniqueID, TaskDateTime, DoRemind, DoSendEMail, DoExecProgram, "
              "Executed) VALUES (?, ?, 1, 0, 0, 0)");
    for (int i = 0; i < rows; ++i) {
        q.addBindValue(QStringLiteral("n%1").arg(i));
        // Spread over the weeks ahead, some in this very hour.
        q.addBindValue(from.addSecs(600 + qint64(i) * 97).toString("yyyyMMddHHmm"));
        q.exec();
    }
    db.commit();
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? QByteArray(argv[1]).toInt() : 30;
    QTemporaryDir dir;
    const QString file = dir.filePath("bench.data");
    Database::OpenDatabase(QStringLiteral("bench"), file);
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench"));

    FixedClock clock;
    fill(db, 10000, clock.m_now);
    {
        QSqlQuery plan(db);
        plan.exec(
                "EXPLAIN QUERY PLAN SELECT rowid FROM Tasks WHERE TaskDateTime <= '202606011200'");
        while (plan.next())
            std::printf("plan: %s\n", qPrintable(plan.value(3).toString()));
    }

    // --- One pass with one row due --------------------------------------------
    TRunState run;
    QList<double> passes;
    {
        TWorkerConnection connection(file);
        int fired = 0;
        TTaskActions actions;
        actions.popupNote = [&](const QString &) { ++fired; };
        QSqlQuery note(db);
        note.exec("INSERT INTO Notes (UniqueID, RVFData, SkinID, WHandle, LockData, HasTask)"
                  " VALUES ('due', X'', 1, 0, '0', 1)");
        for (int i = 0; i < 30; ++i) {
            QSqlQuery due(db);
            due.exec("INSERT INTO Tasks (UniqueID, TaskDateTime, DoRemind, DoSendEMail, "
                     "DoExecProgram, Executed) VALUES ('due', '202606011200', 1, 0, 0, 0)");
            TTaskManager manager(connection.connection(), run, clock, actions);
            manager.start();
            manager.poll(); // same minute: nothing
            clock.m_now = clock.m_now.addSecs(60);
            QElapsedTimer t;
            t.start();
            manager.TaskPass();
            passes << t.nsecsElapsed() / 1e6;
            clock.m_now = clock.m_now.addSecs(-60);
        }
        std::sort(passes.begin(), passes.end());
        std::printf("pass over 10000 rows, one due: median %.2f ms, max %.2f ms (%d fired; "
                    "target < 50 ms)\n",
                    passes[passes.size() / 2], passes.last(), fired);
    }

    // --- The thread idle with 100 pending reminders ----------------------------
    {
        QSqlQuery(db).exec("DELETE FROM Tasks");
        fill(db, 100, QDateTime::currentDateTime().addDays(1));
        TRunState idleRun;
        TTaskManagerThread thread(file, idleRun, TClock::system(), {});
        thread.start();
        QThread::msleep(500);
        const double before = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        QThread::sleep(idleSeconds);
        const double used = processCpuMs() - before;
        thread.stop();
        std::printf(
                "idle with 100 pending reminders: %.1f ms CPU in %.1f s (%.4f %% of one core)\n",
                used, wall.elapsed() / 1000.0, 100.0 * used / wall.elapsed());
    }
    return 0;
}
