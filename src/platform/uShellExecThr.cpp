#include "platform/uShellExecThr.h"

#include "platform/uQtPrompt.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <QWaitCondition>

#include <chrono>
#include <list>
#include <memory>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Recorder = std::function<void(const QString &, TShellExecuteMode)>;

QMutex &recorderMutex()
{
    static QMutex mutex;
    return mutex;
}

Recorder &recorder()
{
    static Recorder r;
    return r;
}

// How long a request may keep the busy cursor and still report a failure.
// xdg-open fails within a fraction of a second when it cannot open a target;
// without a desktop environment it waits for the handler program to end, so
// past this bound the handler is taken as running and the wait goes on
// quietly in the background.
constexpr auto busyBound = std::chrono::milliseconds(2000);

// The requests under way. Each runs on a thread of its own, owned here:
// finished ones are let go at the next request, and stopAll() ends the
// rest (a handler still running is left to the desktop, never killed).
class TRequestThreads
{
public:
    // A program that ends without stopAll() (a test, an early exit) must
    // not destroy a thread that still reaps its handler.
    ~TRequestThreads() { stopAll(); }

    void add(std::unique_ptr<QThread> thread)
    {
        QMutexLocker lock(&m_mutex);
        letGoOfFinished();
        m_stopping = false;
        thread->start();
        m_threads.push_back(std::move(thread));
    }

    void stopAll()
    {
        std::list<std::unique_ptr<QThread>> threads;
        {
            QMutexLocker lock(&m_mutex);
            m_stopping = true;
            m_wake.wakeAll();
            threads.swap(m_threads);
        }
        for (const std::unique_ptr<QThread> &thread : threads)
            thread->wait();
    }

    // Waits up to ms; false once stopAll() asks the requests to end.
    bool pause(std::chrono::milliseconds ms)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_stopping)
            m_wake.wait(&m_mutex, QDeadlineTimer(ms.count()));
        return !m_stopping;
    }

private:
    void letGoOfFinished()
    {
        m_threads.remove_if([](const std::unique_ptr<QThread> &t) { return t->isFinished(); });
    }

    QMutex m_mutex;
    QWaitCondition m_wake;
    std::list<std::unique_ptr<QThread>> m_threads;
    bool m_stopping = false;
};

TRequestThreads &requestThreads()
{
    static TRequestThreads threads;
    return threads;
}

// Runs fn on the user-interface thread, after the caller's current work.
void postToUi(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

bool hasCursor()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

void setBusyCursor()
{
    if (hasCursor())
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void restoreCursor()
{
    if (hasCursor())
        QGuiApplication::restoreOverrideCursor();
}

void report(IPrompt *prompt, const QString &text)
{
    postToUi([prompt, text] {
        IPrompt &p = prompt ? *prompt : TQtPrompt::instance();
        // These two texts are fixed English, as the shell's own messages are.
        p.error(nullptr, QStringLiteral("Error"), text);
    });
}

QString fileExecutionError()
{
    return QStringLiteral("File execution error");
}

// Starts xdg-open with target as its single argument and waits for it within
// the busy bound. Returns false when it could not be started or reported a
// failure in that time.
bool openWithHandler(const QString &target, pid_t *stillRunning)
{
    *stillRunning = 0;
    const QByteArray program = QByteArrayLiteral("xdg-open");
    const QByteArray argument = target.toLocal8Bit();
    char *argv[] = { const_cast<char *>(program.constData()),
                     const_cast<char *>(argument.constData()), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The handler gets none of our files: the database, the lock file, sockets.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;

    const auto deadline = std::chrono::steady_clock::now() + busyBound;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0)
            return true; // reaped elsewhere: nothing to tell
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        if (!requestThreads().pause(std::chrono::milliseconds(20)))
            return true;
    }
    *stillRunning = pid;
    return true;
}

} // namespace

const QStringList &TShellExecuteThread::openedPrefixes()
{
    static const QStringList prefixes = {
        QStringLiteral("http://"),   QStringLiteral("ftp://"),    QStringLiteral("file://"),
        QStringLiteral("gopher://"), QStringLiteral("callto://"), QStringLiteral("mailto:"),
        QStringLiteral("https://"),  QStringLiteral("news:"),     QStringLiteral("telnet:"),
        QStringLiteral("wais:"),     QStringLiteral("callto:"),   QStringLiteral("www."),
        QStringLiteral("ftp."),
    };
    return prefixes;
}

TShellTarget TShellExecuteThread::resolve(const QString &target, TShellExecuteMode mode)
{
    using Kind = TShellTarget::Kind;
    const QString marker = QLatin1String(FileLinkMarker);
    const int markerAt = target.indexOf(marker);
    if (markerAt >= 0) {
        QString path = target;
        path.remove(markerAt, marker.size());
        if (path.isEmpty())
            return { Kind::LinkedFileNotFound, {} };
        const QFileInfo file(path);
        if (file.isFile())
            return { Kind::OpenWithHandler, file.absoluteFilePath() };
        // A file that was moved or deleted: its folder is the next best thing.
        const QFileInfo folder(file.absolutePath());
        if (folder.isDir())
            return { Kind::OpenWithHandler, folder.absoluteFilePath() };
        return { Kind::LinkedFileNotFound, {} };
    }

    if (target.trimmed().isEmpty())
        return { Kind::NotFound, {} };

    if (mode == TShellExecuteMode::ExecProgram) {
        QString program;
        if (target.contains(QLatin1Char('/'))) {
            const QFileInfo file(target);
            if (file.isFile() && file.isExecutable())
                program = file.absoluteFilePath();
        } else {
            // A bare name such as "gedit" is looked up on PATH, as the shell
            // finds programs by name; "gedit notes.txt" is one name and fails.
            program = QStandardPaths::findExecutable(target);
        }
        if (!program.isEmpty())
            return { Kind::StartProgram, program };
    }

    const QString lower = target.toLower();
    for (const QString &prefix : openedPrefixes()) {
        if (lower.size() > prefix.size() && lower.startsWith(prefix)) {
            if (prefix == QLatin1String("www."))
                return { Kind::OpenWithHandler, QStringLiteral("http://") + target };
            if (prefix == QLatin1String("ftp."))
                return { Kind::OpenWithHandler, QStringLiteral("ftp://") + target };
            return { Kind::OpenWithHandler, target };
        }
    }

    // Any other scheme (javascript:, smb://, a handler some program
    // registered) is not ours to start.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (scheme.match(target).hasMatch())
        return { Kind::Ignore, {} };

    const QFileInfo path(target);
    if (path.exists())
        // Absolute, so the argument never starts with "-" and reads as an option.
        return { Kind::OpenWithHandler, path.absoluteFilePath() };
    return { Kind::NotFound, {} };
}

void TShellExecuteThread::setRecorder(Recorder r)
{
    QMutexLocker lock(&recorderMutex());
    recorder() = std::move(r);
}

void TShellExecuteThread::start(const QString &target, TShellExecuteMode mode, IPrompt *prompt)
{
    {
        QMutexLocker lock(&recorderMutex());
        if (recorder()) {
            recorder()(target, mode);
            return;
        }
    }

    const TShellTarget what = resolve(target, mode);
    switch (what.kind) {
    case TShellTarget::Kind::Ignore:
        return;
    case TShellTarget::Kind::NotFound:
        report(prompt, fileExecutionError());
        return;
    case TShellTarget::Kind::LinkedFileNotFound:
        report(prompt, QStringLiteral("Linked file not found"));
        return;
    case TShellTarget::Kind::OpenWithHandler:
    case TShellTarget::Kind::StartProgram:
        break;
    }

    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        setBusyCursor();
    else
        postToUi(setBusyCursor);

    std::unique_ptr<QThread> request(QThread::create([what, prompt] {
        bool ok = true;
        pid_t stillRunning = 0;
        if (what.kind == TShellTarget::Kind::StartProgram)
            ok = QProcess::startDetached(what.argument, {});
        else
            ok = openWithHandler(what.argument, &stillRunning);
        postToUi(restoreCursor);
        if (!ok)
            report(prompt, fileExecutionError());
        // Nothing more to say about a handler that outlived the busy bound;
        // the thread stays only to reap it, until the program ends.
        while (stillRunning > 0 && waitpid(stillRunning, nullptr, WNOHANG) == 0
               && requestThreads().pause(std::chrono::milliseconds(500))) { }
    }));
    // Owned by the list of requests, whichever thread asked.
    request->moveToThread(nullptr);
    requestThreads().add(std::move(request));
}

void TShellExecuteThread::stopAll()
{
    requestThreads().stopAll();
}
