// The note passes and the whole program with many notes open, set against
// Debian's xpad (another sticky-notes program) on the same desktop:
//
//  1. in-process: ShowNotes("ALL") and HideNotes("ALL") over 100, 300 and 1,000 notes,
//     and the cost of a note in the show pass;
//  2. the real program: cold start until 100 start-up notes are visible on
//     the X server, and its resident memory with them open;
//  3. the real program idle for 60 s with 20 notes open: CPU and memory;
//  4. the same start, memory and idle figures for xpad with 100 and 20 pads;
//  5. as yardsticks, the same start of a bare Qt program that only shows 100
//     empty note-sized windows (the toolkit's and the desktop's share of the
//     time, which no work inside the program can take away), and of a
//     program that makes the same windows straight with xcb (the desktop's
//     share alone: X server, window manager and compositor).
//
// "Visible" is read from the X server itself: a window counts once the
// window manager lists it as a managed client (_NET_CLIENT_LIST), it is
// viewable, it has the size of a note and its _NET_WM_PID is the process we
// started. This sees both programs the same way, whatever toolkit they use.
//
// Needs an X server with a window manager and a compositor; bench/run-passes
// provides them. Without DISPLAY only the in-process part runs.
// DD_BENCH_PARTS picks parts while working on one of them: a comma list of
// "passes", "start", "xpad", "bare", "idle" (all by default); DD_BENCH_RUNS sets how
// many cold starts the median is taken over; DD_BENCH_PROGRAM names the program
// to start instead of the build tree's; DD_BENCH_TIMELINE=1 prints how
// the windows of each start come up, and the program's CPU time at the end.

#include "BenchNoteWorld.h"
#include "BenchUtil.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "note/fNote.h"
#include "note/uNoteRegistry.h"
#include "platform/uClock.h"
#include "platform/uCompositor.h"
#include "shell/uNotePasses.h"
#include "store/uData.h"
#include "store/uNoteRecords.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

namespace {
constexpr int PassRuns = 5;
constexpr int StartRuns = 5;
constexpr int StartNotes = 100;
constexpr int IdleNotes = 20;
constexpr int IdleSeconds = 60;
// After the last window is visible: time for the work that follows the
// start (first paints, deferred loads) before memory or CPU is read.
constexpr int SettleMs = 1000;
constexpr int IdleSettleMs = 5000;
constexpr int StartTimeoutMs = 60000;
constexpr int PollMs = 10;

const char *const NoteText =
        "Note %1: buy milk, call Anna about the trip, finish the report before Friday.";

// --- Counting visible windows on the X server ------------------------------

class VisibleWindows
{
public:
    VisibleWindows()
    {
        m_conn = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_conn)) {
            xcb_disconnect(m_conn);
            m_conn = nullptr;
            return;
        }
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        m_clientList = atom("_NET_CLIENT_LIST");
        m_wmPid = atom("_NET_WM_PID");
    }
    ~VisibleWindows()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }
    VisibleWindows(const VisibleWindows &) = delete;
    VisibleWindows &operator=(const VisibleWindows &) = delete;

    bool isValid() const { return m_conn != nullptr; }

    // The X server hands a new client the window ids of one that has gone:
    // what was learnt about earlier processes is dropped before each start.
    void forgetProcesses()
    {
        m_pidOf.clear();
        m_isNote.clear();
    }

    // Viewable managed windows of the process whose size passes the filter.
    // A window is asked about until it is viewable; from then on its answer
    // is kept (windows do not change size or go away during a start), so a
    // poll costs the X server little even with hundreds of windows, and the
    // measurement does not slow down what it measures.
    int count(qint64 pid, const std::function<bool(int, int)> &sizeFits)
    {
        const QList<xcb_window_t> windows = clients();
        QList<xcb_window_t> unknownPid;
        for (xcb_window_t w : windows) {
            if (!m_pidOf.contains(w))
                unknownPid << w;
        }
        lookUpPids(unknownPid);

        QList<xcb_window_t> pending;
        int visible = 0;
        for (xcb_window_t w : windows) {
            if (m_pidOf.value(w) != pid)
                continue;
            const auto known = m_isNote.constFind(w);
            if (known == m_isNote.cend())
                pending << w;
            else if (*known)
                ++visible;
        }
        // Every request goes out before the first reply is read: one round
        // trip per poll.
        QList<xcb_get_window_attributes_cookie_t> attributes;
        QList<xcb_get_geometry_cookie_t> geometries;
        for (xcb_window_t w : pending) {
            attributes << xcb_get_window_attributes(m_conn, w);
            geometries << xcb_get_geometry(m_conn, w);
        }
        for (qsizetype i = 0; i < pending.size(); ++i) {
            xcb_get_window_attributes_reply_t *a =
                    xcb_get_window_attributes_reply(m_conn, attributes[i], nullptr);
            xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(m_conn, geometries[i], nullptr);
            if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE) {
                const bool fits = sizeFits(g->width, g->height);
                m_isNote.insert(pending[i], fits);
                if (fits)
                    ++visible;
            }
            free(a);
            free(g);
        }
        return visible;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
                m_conn, xcb_intern_atom(m_conn, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }

    // The windows the window manager manages; without one, the top-level
    // windows themselves.
    QList<xcb_window_t> clients()
    {
        QList<xcb_window_t> list;
        xcb_get_property_reply_t *r = xcb_get_property_reply(
                m_conn,
                xcb_get_property(m_conn, 0, m_root, m_clientList, XCB_ATOM_WINDOW, 0, 1u << 16),
                nullptr);
        if (r && r->type == XCB_ATOM_WINDOW) {
            const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(r));
            const int n = xcb_get_property_value_length(r) / int(sizeof(xcb_window_t));
            for (int i = 0; i < n; ++i)
                list << ids[i];
            free(r);
            return list;
        }
        free(r);
        xcb_query_tree_reply_t *tree =
                xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, m_root), nullptr);
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                list << children[i];
            free(tree);
        }
        return list;
    }

    void lookUpPids(const QList<xcb_window_t> &windows)
    {
        QList<xcb_get_property_cookie_t> cookies;
        for (xcb_window_t w : windows)
            cookies << xcb_get_property(m_conn, 0, w, m_wmPid, XCB_ATOM_CARDINAL, 0, 1);
        for (qsizetype i = 0; i < windows.size(); ++i) {
            xcb_get_property_reply_t *r = xcb_get_property_reply(m_conn, cookies[i], nullptr);
            if (r && r->type == XCB_ATOM_CARDINAL && xcb_get_property_value_length(r) >= 4)
                m_pidOf.insert(windows[i],
                               *static_cast<const uint32_t *>(xcb_get_property_value(r)));
            free(r);
        }
    }

    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_clientList = XCB_ATOM_NONE;
    xcb_atom_t m_wmPid = XCB_ATOM_NONE;
    // A window keeps its process; only new windows are asked for theirs.
    QHash<xcb_window_t, qint64> m_pidOf;
    // Viewable windows of the process: true for a note window.
    QHash<xcb_window_t, bool> m_isNote;
};

// Process CPU time (user + system) in seconds, from /proc/<pid>/stat.
double cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = f.readAll();
    // The command name may hold spaces; the fields are counted after its ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong(); // utime, stime
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// --- Starting a program in a profile of its own ----------------------------

void stopProcess(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

struct Program
{
    QString name;
    QString executable;
    QStringList arguments;
    // Fills a fresh home with the given number of notes.
    std::function<bool(const QString &home, int notes)> prepare;
    std::function<bool(int, int)> isNoteWindow;
};

struct StartResult
{
    double ms = -1;
    qint64 rssKiB = 0;
};

// Starts the program and waits until the wanted number of note windows is
// visible. The process is left running for the caller.
std::optional<double> startUntilVisible(const Program &program, const QString &home, int notes,
                                        QProcess &p, VisibleWindows &x)
{
    p.setProcessEnvironment(Bench::profileEnvironment(home));
    p.setProgram(program.executable);
    p.setArguments(program.arguments);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    x.forgetProcesses();
    QElapsedTimer t;
    t.start();
    p.start();
    if (!p.waitForStarted(5000))
        return std::nullopt;
    int seen = 0;
    while (t.elapsed() < StartTimeoutMs && p.state() == QProcess::Running) {
        const int before = seen;
        seen = x.count(p.processId(), program.isNoteWindow);
        if (qEnvironmentVariableIsSet("DD_BENCH_TIMELINE") && seen / 10 != before / 10)
            std::printf("    %6.1f ms: %d visible\n", double(t.nsecsElapsed()) / 1e6, seen);
        if (seen >= notes) {
            if (qEnvironmentVariableIsSet("DD_BENCH_TIMELINE"))
                std::printf("    all visible; the program used %.0f ms of CPU\n",
                            cpuSeconds(p.processId()) * 1000);
            return double(t.nsecsElapsed()) / 1e6;
        }
        QThread::msleep(PollMs);
    }
    std::printf("  %s: only %d of %d windows became visible\n", qPrintable(program.name), seen,
                notes);
    return std::nullopt;
}

int startRuns()
{
    return qEnvironmentVariableIsSet("DD_BENCH_RUNS")
            ? std::max(1, qEnvironmentVariableIntValue("DD_BENCH_RUNS"))
            : StartRuns;
}

// The cold starts of several programs, taken in turns (one start of each,
// then the next round): a machine that slows down or speeds up during the
// runs weighs on every program alike, so their medians compare.
QList<StartResult> measureStarts(const QList<Program> &programs, VisibleWindows &x)
{
    QList<QList<double>> times(programs.size());
    QList<QList<qint64>> rss(programs.size());
    QList<bool> failed(programs.size(), false);
    const int runs = startRuns();
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < programs.size(); ++k) {
            const Program &program = programs[k];
            if (failed[k])
                continue;
            QTemporaryDir home;
            if (!program.prepare(home.path(), StartNotes)) {
                std::printf("  %s: the %d notes could not be prepared\n", qPrintable(program.name),
                            StartNotes);
                failed[k] = true;
                continue;
            }
            QProcess p;
            const std::optional<double> ms =
                    startUntilVisible(program, home.path(), StartNotes, p, x);
            if (ms) {
                QThread::msleep(SettleMs);
                times[k] << *ms;
                rss[k] << Bench::residentKiB(p.processId());
                std::printf("  %-16s run %d: %7.1f ms to %d visible windows, %6.1f MiB resident\n",
                            qPrintable(program.name), i + 1, *ms, StartNotes,
                            double(rss[k].last()) / 1024.0);
                std::fflush(stdout);
            }
            stopProcess(p);
        }
    }
    QList<StartResult> results;
    for (int k = 0; k < programs.size(); ++k) {
        results << (times[k].isEmpty()
                            ? StartResult {}
                            : StartResult { Bench::median(times[k]), Bench::median(rss[k]) });
    }
    return results;
}

struct IdleResult
{
    double cpuPercent = -1;
    qint64 rssKiB = 0;
};

IdleResult measureIdle(const Program &program, VisibleWindows &x)
{
    QTemporaryDir home;
    if (!program.prepare(home.path(), IdleNotes))
        return {};
    QProcess p;
    if (!startUntilVisible(program, home.path(), IdleNotes, p, x)) {
        stopProcess(p);
        return {};
    }
    QThread::msleep(IdleSettleMs);
    const qint64 pid = p.processId();
    const double before = cpuSeconds(pid);
    QElapsedTimer t;
    t.start();
    QThread::sleep(IdleSeconds);
    const double after = cpuSeconds(pid);
    const double wall = double(t.nsecsElapsed()) / 1e9;
    IdleResult r;
    if (before >= 0 && after >= 0)
        r.cpuPercent = (after - before) / wall * 100.0;
    r.rssKiB = Bench::residentKiB(pid);
    stopProcess(p);
    return r;
}

// --- Our program -----------------------------------------------------------

// The colour groups a first start makes from the shipped skins: an ordinary
// start finds them in the database and only checks them against the skins.
bool primeGroups(const QString &home)
{
    TData data(Bench::benchPaths(home));
    if (data.OpenDatabase().status != Database::OpenStatus::Opened)
        return false;
    TSkinsAndGroupsData skins(data);
    return skins.ScanSkinFolders().ok;
}

Program ourProgram()
{
    Program p;
    p.name = QStringLiteral("QZ7 DudodiRedur");
    // DD_BENCH_PROGRAM measures another copy, such as the installed package.
    p.executable = qEnvironmentVariable("DD_BENCH_PROGRAM",
                                        QCoreApplication::applicationDirPath()
                                                + QStringLiteral("/../bin/dudodiredur"));
    // An ordinary start: the first start's copy of the language files, its
    // settings file and its colour groups are there, and the quick-start
    // guide, which opens on a new profile only, has been seen (as xpad's
    // profiles are made by starting xpad first).
    p.prepare = [](const QString &home, int notes) {
        return Bench::makeNotesDatabase(home, notes) && primeGroups(home)
                && Bench::primeLanguageFiles(home) && Bench::primeSettings(home);
    };
    // Note windows are 250x250, with a compositor grown by the room their
    // shadow takes (not the tray icon's or the hidden main window's).
    p.isNoteWindow = [](int w, int h) { return w >= 250 && w <= 280 && h >= 250 && h <= 280; };
    return p;
}

// A program that shows empty windows and nothing else.
Program bareProgram(const QString &name, const QString &executable)
{
    Program p;
    p.name = name;
    p.executable = QCoreApplication::applicationDirPath() + QLatin1Char('/') + executable;
    p.arguments = { QString::number(StartNotes) };
    p.prepare = [](const QString &, int) { return true; };
    p.isNoteWindow = ourProgram().isNoteWindow;
    return p;
}

// --- xpad --------------------------------------------------------------------

void copyFiles(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    const QDir source(from);
    // Files only: the instance socket xpad leaves behind is not copied.
    for (const QString &name : source.entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
}

// xpad keeps one file pair per pad in $XDG_CONFIG_HOME/xpad. The pads are made
// by xpad itself: a running instance is asked for each new pad with
// "xpad --new-from-file", then told to quit, which writes them out. Two
// profiles are kept, one with the idle count and one with the start count,
// and every run starts on a fresh copy of one of them.
class XpadProfiles
{
public:
    bool make()
    {
        const QString config = m_root.path() + QStringLiteral("/work/.config/xpad");
        QDir().mkpath(config);
        // Same size as our notes (xpad widens a pad to fit its toolbar).
        QFile style(config + QStringLiteral("/default-style"));
        if (!style.open(QIODevice::WriteOnly))
            return false;
        style.write("width 250\nheight 250\n");
        style.close();

        if (!addPads(0, IdleNotes))
            return false;
        spreadPads(config);
        copyFiles(config, profile(IdleNotes) + QStringLiteral("/.config/xpad"));
        if (!addPads(IdleNotes, StartNotes))
            return false;
        spreadPads(config);
        copyFiles(config, profile(StartNotes) + QStringLiteral("/.config/xpad"));
        return padCount(IdleNotes) == IdleNotes && padCount(StartNotes) == StartNotes;
    }

    bool fill(const QString &home, int pads) const
    {
        if (padCount(pads) != pads)
            return false;
        copyFiles(profile(pads) + QStringLiteral("/.config/xpad"),
                  home + QStringLiteral("/.config/xpad"));
        return true;
    }

private:
    QString profile(int pads) const { return m_root.path() + QStringLiteral("/pads%1").arg(pads); }
    QString work() const { return m_root.path() + QStringLiteral("/work"); }

    int padCount(int pads) const
    {
        return QDir(profile(pads) + QStringLiteral("/.config/xpad"))
                .entryList({ QStringLiteral("info-*") }, QDir::Files)
                .size();
    }

    bool runClient(const QStringList &arguments) const
    {
        QProcess c;
        c.setProcessEnvironment(Bench::profileEnvironment(work()));
        c.setStandardOutputFile(QProcess::nullDevice());
        c.setStandardErrorFile(QProcess::nullDevice());
        c.start(QStringLiteral("xpad"), arguments);
        if (!c.waitForFinished(15000)) {
            c.kill();
            c.waitForFinished();
            return false;
        }
        return true;
    }

    // Pads first..last-1 are added to the work profile.
    bool addPads(int first, int last)
    {
        QProcess server;
        server.setProcessEnvironment(Bench::profileEnvironment(work()));
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setStandardErrorFile(QProcess::nullDevice());
        server.start(QStringLiteral("xpad"), { QStringLiteral("--no-new") });
        if (!server.waitForStarted(5000))
            return false;
        // The clients must find the instance, or each would become one.
        const QString socket = work() + QStringLiteral("/.config/xpad/server");
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(socket) && t.elapsed() < 15000)
            QThread::msleep(20);
        bool ok = QFileInfo::exists(socket);
        for (int i = first; i < last && ok; ++i) {
            const QString text = m_root.path() + QStringLiteral("/text%1.txt").arg(i);
            QFile f(text);
            ok = f.open(QIODevice::WriteOnly)
                    && f.write(QString::fromLatin1(NoteText).arg(i).toUtf8()) > 0;
            f.close();
            ok = ok && runClient({ QStringLiteral("--new-from-file=") + text });
        }
        runClient({ QStringLiteral("--quit") });
        if (!server.waitForFinished(15000)) {
            stopProcess(server);
            return false;
        }
        QFile::remove(socket);
        return ok;
    }

    // New pads all open at one spot; they get the cascade our benchmark
    // notes have, so both programs draw the same overlapping layout.
    static void spreadPads(const QString &config)
    {
        const QStringList infos =
                QDir(config).entryList({ QStringLiteral("info-*") }, QDir::Files, QDir::Name);
        static const QRegularExpression xLine(QStringLiteral("^x -?\\d+$"),
                                              QRegularExpression::MultilineOption);
        static const QRegularExpression yLine(QStringLiteral("^y -?\\d+$"),
                                              QRegularExpression::MultilineOption);
        for (qsizetype i = 0; i < infos.size(); ++i) {
            QFile f(config + QLatin1Char('/') + infos[i]);
            if (!f.open(QIODevice::ReadWrite))
                continue;
            QString info = QString::fromUtf8(f.readAll());
            info.replace(xLine, QStringLiteral("x %1").arg(40 + (i * 23) % 1200));
            info.replace(yLine, QStringLiteral("y %1").arg(40 + (i * 17) % 600));
            f.resize(0);
            f.write(info.toUtf8());
        }
    }

    QTemporaryDir m_root;
};

Program xpadProgram(const XpadProfiles &profiles)
{
    Program p;
    p.name = QStringLiteral("xpad");
    p.executable = QStandardPaths::findExecutable(QStringLiteral("xpad"));
    p.prepare = [&profiles](const QString &home, int pads) { return profiles.fill(home, pads); };
    // Pads, not the tray icon or the hidden leader window.
    p.isNoteWindow = [](int w, int h) { return w >= 200 && h >= 200; };
    return p;
}

// --- In-process passes -------------------------------------------------------

// The median time of the show pass with its events, or -1 when it failed.
double passes(int count, bool compositing)
{
    BenchNoteWorld world(count, compositing);
    TNotePasses notePasses(world.data, world.records, world.context);

    auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    settle();

    QList<double> show, showSettled, hide, hideSettled;
    for (int run = 0; run < PassRuns; ++run) {
        QElapsedTimer t;
        t.start();
        notePasses.ShowNotes(QStringLiteral("ALL"));
        show << double(t.nsecsElapsed()) / 1e6;
        settle();
        showSettled << double(t.nsecsElapsed()) / 1e6;
        if (NoteRegistry::count() != count) {
            std::printf("  ShowNotes opened %d of %d notes\n", NoteRegistry::count(), count);
            return -1;
        }

        t.start();
        notePasses.HideNotes(QStringLiteral("ALL"), nullptr);
        hide << double(t.nsecsElapsed()) / 1e6;
        settle();
        hideSettled << double(t.nsecsElapsed()) / 1e6;
        if (NoteRegistry::count() != 0) {
            std::printf("  HideNotes left %d of %d notes open\n", NoteRegistry::count(), count);
            return -1;
        }
    }
    std::printf("  %3d notes  ShowNotes(\"ALL\") %8.1f ms (%8.1f ms with events)   "
                "HideNotes(\"ALL\") %8.1f ms "
                "(%8.1f ms with events)\n",
                count, Bench::median(show), Bench::median(showSettled), Bench::median(hide),
                Bench::median(hideSettled));
    std::fflush(stdout);
    return Bench::median(showSettled);
}

QString ms(double v)
{
    return v < 0 ? QStringLiteral("failed") : QStringLiteral("%1 ms").arg(v, 0, 'f', 0);
}
QString mib(qint64 kib)
{
    return kib <= 0 ? QStringLiteral("failed")
                    : QStringLiteral("%1 MiB").arg(double(kib) / 1024.0, 0, 'f', 1);
}
QString percent(double v)
{
    return v < 0 ? QStringLiteral("failed") : QStringLiteral("%1 %").arg(v, 0, 'f', 2);
}

void row(const QString &metric, const QString &ours, const QString &theirs)
{
    std::printf("%-44s | %-16s | %-16s\n", qPrintable(metric), qPrintable(ours),
                qPrintable(theirs));
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

bool partWanted(const char *part)
{
    const QString parts = qEnvironmentVariable("DD_BENCH_PARTS");
    return parts.isEmpty() || parts.split(QLatin1Char(',')).contains(QLatin1String(part));
}
} // namespace

int main(int argc, char *argv[])
{
    const bool haveDisplay = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!haveDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool compositing = Compositor::IsCompositingActive();

    if (partWanted("passes")) {
        std::printf("In-process note passes, median of %d runs%s\n", PassRuns,
                    compositing ? " (compositor: notes with shadows)"
                                : " (no compositor: no shadows)");
        QList<int> counts { 100, 300, 1000 };
        QList<double> shown;
        for (int n : counts)
            shown << passes(n, compositing);
        // Linear growth: the cost of a note is the same between 100 and 300
        // notes as between 300 and 1,000.
        if (!shown.contains(-1)) {
            const auto perNote = [&](int from, int to) {
                return (shown[to] - shown[from]) / (counts[to] - counts[from]);
            };
            std::printf("  show pass per note: %.2f ms from 100 to 300 notes, %.2f ms from 300 "
                        "to 1000\n",
                        perNote(0, 1), perNote(1, 2));
        }
    }

    if (!haveDisplay) {
        std::printf("No DISPLAY: the start, memory and idle figures need an X server (see "
                    "bench/run-passes).\n");
        return 0;
    }
    VisibleWindows x;
    if (!x.isValid()) {
        std::printf("The X server cannot be reached.\n");
        return 1;
    }

    const Program ours = ourProgram();
    std::printf("\nCold start to %d visible note windows, median of %d runs\n", StartNotes,
                startRuns());
    XpadProfiles profiles;
    const Program xpad = xpadProgram(profiles);
    const bool haveXpad = !xpad.executable.isEmpty() && partWanted("xpad");
    bool xpadMade = false;
    if (!partWanted("xpad")) {
        std::printf("  xpad left out (DD_BENCH_PARTS)\n");
    } else if (!haveXpad) {
        std::printf("  xpad is not installed; bench/run-passes installs it.\n");
    } else {
        QElapsedTimer t;
        t.start();
        xpadMade = profiles.make();
        std::printf("  xpad: %d and %d pads made through xpad --new-from-file in %.1f s%s\n",
                    IdleNotes, StartNotes, double(t.elapsed()) / 1000.0,
                    xpadMade ? "" : " (FAILED)");
    }

    // One list of the programs to start, measured in turns.
    QList<Program> starts;
    const int ourIndex = partWanted("start") ? int(starts.size()) : -1;
    if (ourIndex >= 0)
        starts << ours;
    const int xpadIndex = xpadMade ? int(starts.size()) : -1;
    if (xpadIndex >= 0)
        starts << xpad;
    const int bareIndex = partWanted("bare") ? int(starts.size()) : -1;
    if (bareIndex >= 0) {
        starts << bareProgram(QStringLiteral("bare Qt windows"),
                              QStringLiteral("bench_bare_windows"))
               << bareProgram(QStringLiteral("bare X11 windows"),
                              QStringLiteral("bench_bare_x11_windows"));
    }
    const QList<StartResult> started = measureStarts(starts, x);
    const auto result = [&](int index) { return index >= 0 ? started[index] : StartResult {}; };
    const StartResult ourStart = result(ourIndex);
    const StartResult xpadStart = result(xpadIndex);
    const StartResult bareStart = result(bareIndex);
    const StartResult bareX11Start = result(bareIndex >= 0 ? bareIndex + 1 : -1);
    IdleResult xpadIdle;

    IdleResult ourIdle;
    if (partWanted("idle")) {
        std::printf("\nIdle for %d s with %d notes open (after %d s of rest)\n", IdleSeconds,
                    IdleNotes, IdleSettleMs / 1000);
        std::fflush(stdout);
        ourIdle = measureIdle(ours, x);
        if (haveXpad && xpadStart.ms >= 0)
            xpadIdle = measureIdle(xpad, x);
    }

    std::printf("\n");
    row(QStringLiteral("metric"), ours.name, QStringLiteral("xpad"));
    std::printf("%s\n", QByteArray(44 + 3 + 16 + 3 + 16, '-').constData());
    row(QStringLiteral("cold start to %1 visible notes (median)").arg(StartNotes), ms(ourStart.ms),
        ms(xpadStart.ms));
    row(QStringLiteral("resident memory with %1 notes open").arg(StartNotes), mib(ourStart.rssKiB),
        mib(xpadStart.rssKiB));
    row(QStringLiteral("idle CPU, %1 notes, %2 s (one core)").arg(IdleNotes).arg(IdleSeconds),
        percent(ourIdle.cpuPercent), percent(xpadIdle.cpuPercent));
    row(QStringLiteral("resident memory with %1 notes open").arg(IdleNotes), mib(ourIdle.rssKiB),
        mib(xpadIdle.rssKiB));

    if (bareStart.ms >= 0 || bareX11Start.ms >= 0) {
        std::printf("\nYardsticks on this desktop, %d empty windows shown by\n", StartNotes);
        std::printf("  a bare Qt program:            %s (%s)\n", qPrintable(ms(bareStart.ms)),
                    qPrintable(mib(bareStart.rssKiB)));
        std::printf("  a program using only xcb:     %s (%s)\n", qPrintable(ms(bareX11Start.ms)),
                    qPrintable(mib(bareX11Start.rssKiB)));
    }

    if (ourStart.ms >= 0 && xpadStart.ms >= 0) {
        std::printf("\nTargets\n");
        std::printf("  start at most half of xpad's (%.0f ms):  %.0f ms  %s\n", xpadStart.ms / 2,
                    ourStart.ms, verdict(ourStart.ms <= xpadStart.ms / 2));
        std::printf("  less memory than xpad with %d notes:    %s vs %s  %s\n", StartNotes,
                    qPrintable(mib(ourStart.rssKiB)), qPrintable(mib(xpadStart.rssKiB)),
                    verdict(ourStart.rssKiB > 0 && ourStart.rssKiB < xpadStart.rssKiB));
        // "Near zero": under 0.5 % of one core, the scale of a timer that
        // wakes a few times a second.
        std::printf("  idle CPU near zero (under 0.5 %%):        %s  %s\n",
                    qPrintable(percent(ourIdle.cpuPercent)),
                    verdict(ourIdle.cpuPercent >= 0 && ourIdle.cpuPercent < 0.5));
    }
    return 0;
}
