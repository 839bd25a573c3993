/*
 * Runs a second user next to the first on one machine, so that a test can change notes on one
 * side, sync both and compare the results. A private X server with its own window manager gives a
 * side its screen, and a side builds its whole world from one home folder: data, runtime folder,
 * bus and keyring. The calls have an order: the display comes first, then the keyring, whose bus
 * address goes into the environment of whatever is started later, then the program, and with it
 * the database connection. Input goes in through xdotool, and results are read from the SQLite
 * file rather than from the screen.
 */
#pragma once

#include "DesktopTools.h"
#include "ProgramProcess.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextDocument>
#include <QtTest>

#include <memory>

// What the two-profile sync tests share: a second X display, one user's
// side (HOME, keyring, program, database) and the checks after a step.
namespace SyncE2e {
// Milliseconds. It bounds each wait for the program separately: for its socket, for its first
// answer and for its end. A start may therefore take about twice this long before it is given up.
constexpr int Wait = 20000;

// A private X display with a window manager, for the second profile; its
// screen is smaller than the test desktop's (1600x1000) unless told.
class PrivateDisplay
{
public:
    explicit PrivateDisplay(QSize screen = QSize(1280, 800)) : m_screen(screen) { }
    ~PrivateDisplay() { stop(); }
    // Tries display numbers from 141 to 189 until a server of its own answers. True means that the
    // server accepts clients and the window manager has been launched; name() is then the value
    // for DISPLAY.
    bool start()
    {
        for (int n = 141; n < 190; ++n) {
            // X servers mark a number as taken by a socket and a lock file, and either one is
            // enough to pass it over.
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_name = QStringLiteral(":%1").arg(n);
            m_server.start(
                    QStringLiteral("Xvfb"),
                    { m_name, QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height()),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp") });
            // When Xvfb cannot be launched at all, another number would not help, so the search
            // ends here.
            if (!m_server.waitForStarted(5000))
                return false;
            // Both checks are needed. If another server took the number after the file test,
            // xdpyinfo would get its answer from that one while ours has already ended; the state
            // of our own process tells the two apart.
            if (QTest::qWaitFor([this] { return run(QStringLiteral("xdpyinfo"), {}).ok; }, 5000)
                && m_server.state() == QProcess::Running) {
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("DISPLAY"), m_name);
                m_windowManager.setProcessEnvironment(env);
                m_windowManager.start(QStringLiteral("openbox"), {});
                // Nothing is asked of the window manager here; the pause just gives it time to
                // take over the display.
                QTest::qWait(500);
                return true;
            }
            stop();
        }
        return false;
    }
    // Can be called repeatedly and before any start: processes that are not running are skipped,
    // and without a name there is no lock to wait for. The window manager goes first because it is
    // a client of the server.
    void stop()
    {
        for (QProcess *p : { &m_windowManager, &m_server }) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            }
        }
        // The next display must not find this one still going away.
        if (!m_name.isEmpty())
            (void)QTest::qWaitFor(
                    [this] {
                        // mid(1) drops the colon, so ":141" leads to /tmp/.X141-lock.
                        return !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(m_name.mid(1)));
                    },
                    5000);
    }
    QString name() const { return m_name; }

    // The defaults stand for failure: run() returns them untouched when the program could not be
    // started or did not finish in time.
    struct Ran
    {
        bool ok = false;
        QString out;
    };
    // Runs a program on this display and blocks until it ends, for 10 seconds at the most. Only
    // standard output is returned, trimmed at both ends.
    Ran run(const QString &program, const QStringList &args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return { p.exitCode() == 0, QString::fromUtf8(p.readAllStandardOutput()).trimmed() };
    }

private:
    QSize m_screen;
    // Holds the number last tried, with its colon, and is empty until the first attempt. It is set
    // before the server starts because run() and stop() both work from it.
    QString m_name;
    QProcess m_server;
    QProcess m_windowManager;
};

// One user: a HOME, a session bus with an unlocked keyring, the program on
// a display, and the test's own connection to the notes database.
class SyncSide
{
public:
    // The name also serves as the name of the Qt database connection, so two sides alive at the
    // same time need different names.
    SyncSide(QString name, QString home, QString display)
        : m_name(std::move(name)), m_home(std::move(home)), m_display(std::move(display))
    {
    }
    ~SyncSide()
    {
        // The program goes first, while the bus and keyring it was started with are still there
        // for its last sync.
        stopProgram();
        // The handle is a temporary that is gone by the end of the statement. Qt wants no
        // QSqlDatabase object left on a connection when it is removed; false keeps this call from
        // opening it again.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
        // The keyring first: it would otherwise outlive its bus.
        for (QProcess *p : { &m_keyring, &m_bus }) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            }
        }
    }

    QString display() const { return m_display; }
    QString dataFolder() const
    {
        // Ends with a slash, so file names are appended directly.
        return m_home + QStringLiteral("/.local/share/QZ7 Software/QZ7 DudodiRedur/");
    }

    // A session bus of this user's own with an unlocked keyring:
    // the sync password goes where it would on a desktop.
    bool startKeyring()
    {
        QDir().mkpath(m_home + QStringLiteral("/.local/share"));
        QDir().mkpath(m_home + QStringLiteral("/runtime"));
        // XDG_RUNTIME_DIR has to belong to the user alone, which means mode 0700.
        QFile::setPermissions(m_home + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Both are this object's children, ended with it: the keyring in
        // the foreground, not a daemon that would outlive the test.
        m_bus.setProcessEnvironment(baseEnvironment());
        m_bus.start(QStringLiteral("dbus-daemon"),
                    { QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1"),
                      QStringLiteral("--address=unix:path=") + m_home
                              + QStringLiteral("/runtime/bus") });
        // The daemon prints its address to standard output as one line. Waiting for canReadLine()
        // rather than for any data avoids reading half an address.
        if (!m_bus.waitForStarted(5000)
            || !QTest::qWaitFor([this] { return m_bus.canReadLine(); }, 10000))
            return false;
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
        if (m_busAddress.isEmpty())
            return false;
        QProcessEnvironment env = baseEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        m_keyring.setProcessEnvironment(env);
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        { QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                          QStringLiteral("--components=secrets") });
        if (!m_keyring.waitForStarted(5000))
            return false;
        // With --unlock the daemon reads the keyring password from standard input up to its end,
        // so the channel must be closed before it can go on.
        m_keyring.write("keyring");
        m_keyring.closeWriteChannel();
        // Up when it owns the Secret Service name on the bus.
        return QTest::qWaitFor(
                [&] {
                    QProcess ask;
                    ask.setProcessEnvironment(env);
                    ask.start(QStringLiteral("dbus-send"),
                              { QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                QStringLiteral("--dest=org.freedesktop.DBus"),
                                QStringLiteral("/org/freedesktop/DBus"),
                                QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                                QStringLiteral("string:org.freedesktop.secrets") });
                    // Each poll asks with a new process. A failed or late answer counts as not
                    // yet, and the next poll asks again until the 10 seconds are over.
                    return ask.waitForFinished(5000)
                            && ask.readAllStandardOutput().contains("boolean true");
                },
                10000);
    }

    // Shared by the program and by cli(), so that a command sees the same home, runtime folder and
    // bus as the program it is meant for. The bus address is empty until startKeyring() has read
    // it.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = baseEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        if (!m_caFile.isEmpty())
            env.insert(QStringLiteral("SSL_CERT_FILE"), m_caFile);
        return env;
    }
    // OpenSSL takes its CA certificates from the file named in SSL_CERT_FILE. Processes get it
    // when they start, so call this before startProgram(); a program already running keeps the
    // environment it has.
    void trust(const QString &caFile) { m_caFile = caFile; }

    bool startProgram()
    {
        // A socket left behind would pass for the program listening.
        for (const QString &name :
             QDir(m_home + QStringLiteral("/runtime"))
                     .entryList({ QStringLiteral("*.socket") }, QDir::System | QDir::Files))
            QFile::remove(m_home + QStringLiteral("/runtime/") + name);
        m_program = std::make_unique<ProgramProcess>(m_home, QString());
        const QProcessEnvironment env = environment();
        for (const QString &key : env.keys())
            m_program->setEnv(key, env.value(key));
        if (qEnvironmentVariableIsSet("DD_E2E_PROGRAM_LOG"))
            m_program->process().setStandardErrorFile(qEnvironmentVariable("DD_E2E_PROGRAM_LOG"),
                                                      QIODevice::Append);
        if (!m_program->start())
            return false;
        // Up when it listens for a later start's commands. A command of a
        // later start sent before would itself take the instance lock for a
        // moment when none runs, and the program starting then would hand
        // over to it and end.
        const QDir runtime(m_home + QStringLiteral("/runtime"));
        // QDir lists sockets only with the System filter; Files alone would leave them out.
        const auto listening = [&] {
            return !runtime.entryList({ QStringLiteral("*.socket") }, QDir::System | QDir::Files)
                            .isEmpty();
        };
        // Lives outside the polling so that the warning below can show the last answer received.
        Answer answer;
        const bool up =
                QTest::qWaitFor(listening, Wait)
                && QTest::qWaitFor(
                        [&] {
                            answer = cli({ QStringLiteral("--sync-now") });
                            // Any exit code from a normal end will do, as long as the message does
                            // not say that no program is running. A sync that fails, say with code
                            // 1 and another message, still proves that the program took the
                            // command.
                            return answer.code >= 0
                                    && !answer.err.contains(QLatin1String("is not running"));
                        },
                        Wait);
        if (!up)
            qWarning("%s did not come up: %d %s; program %s, exit %d", qPrintable(m_name),
                     answer.code, qPrintable(answer.err),
                     m_program->running() ? "running" : "ended", m_program->exitCode());
        // The connection is opened only now because SQLite creates an empty file when it opens a
        // path where none exists.
        return up && openDatabase();
    }
    // SIGTERM: the orderly end, with its last (bounded) sync.
    bool stopProgram()
    {
        // Nothing running counts as a clean end, so the destructor can call this after a test has
        // already stopped the program.
        if (!m_program)
            return true;
        m_program->terminate();
        const bool ended = m_program->waitForEnd(Wait);
        const bool clean = ended && !m_program->crashed() && m_program->exitCode() == 0;
        // The exit state is read before this line, since the process object goes with it. From
        // here on threads() returns an empty list.
        m_program.reset();
        return clean;
    }

    struct Answer
    {
        // Stays -1 when there is no exit code to report: the command did not start, ran out of
        // time or crashed. Only after a crash does err still carry what was printed.
        int code = -1;
        QString err;
    };
    // Runs the program's binary as a separate command, the way a later start by the user would.
    // The input is written to its standard input, which is then closed so that a reader sees the
    // end. It blocks for up to 40 seconds once the command has started.
    Answer cli(const QStringList &args, const QByteArray &input = {}) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral(DD_BIN_DIR "/dudodiredur"), args);
        if (!p.waitForStarted(5000))
            return {};
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(40000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (p.exitStatus() != QProcess::NormalExit)
            return { -1, err };
        return { p.exitCode(), err };
    }
    // The names of the program's threads.
    QStringList threads() const
    {
        QStringList names;
        if (!m_program)
            return names;
        // Linux lists each thread of a process as a folder here, with its name in comm. The kernel
        // cuts names to 15 characters, so compare with the shortened form.
        const QString task = QStringLiteral("/proc/%1/task").arg(m_program->process().processId());
        for (const QString &id : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(task + u'/' + id + QStringLiteral("/comm"));
            // A thread can end between the listing and this open; it is then left out.
            if (comm.open(QIODevice::ReadOnly))
                names << QString::fromUtf8(comm.readAll()).trimmed();
        }
        return names;
    }
    Answer syncNow() const { return cli({ QStringLiteral("--sync-now") }); }

    bool openDatabase()
    {
        // The connection outlives a restart of the program: a second startProgram() finds it here
        // and goes on using it.
        if (QSqlDatabase::contains(m_name))
            return true;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(dataFolder() + QStringLiteral("QZ7DudodiRedur.data"));
        return db.open();
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name); }

    // Every note: its identity and its text as the user reads it.
    QMap<QString, QString> notes() const
    {
        QMap<QString, QString> result;
        QSqlQuery q(db());
        // A failed query gives an empty map, which looks the same as a profile without notes.
        if (!q.exec(QStringLiteral("SELECT UniqueID, RVFData FROM Notes")))
            return result;
        while (q.next())
            result.insert(q.value(0).toString(), plain(q.value(1).toByteArray()));
        return result;
    }
    QStringList recycled() const
    {
        QStringList texts;
        QSqlQuery q(db());
        if (q.exec(QStringLiteral("SELECT RVFData FROM Recycled")))
            while (q.next())
                texts << plain(q.value(0).toByteArray());
        return texts;
    }
    QString idWith(const QString &text) const
    {
        const QMap<QString, QString> all = notes();
        // The map is sorted by identity, so with several matches the lowest one wins. The text may
        // be just a part: "milk" finds a note reading "milk and bread". Use texts that occur in
        // one note only.
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (it.value().contains(text))
                return it.key();
        return {};
    }
    // Returns "ok" for a sound database, otherwise the first problem SQLite reports, or the error
    // text when the check could not run.
    QString integrity() const
    {
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next())
            return q.lastError().text();
        return q.value(0).toString();
    }
    QStringList tables() const { return db().tables(); }
    // Reads the handle the program has stored, and returns 0 for an unknown note, a failed query
    // or a note whose row holds 0. Callers treat 0 as no window.
    quint64 windowOf(const QString &id) const
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT WHandle FROM Notes WHERE UniqueID = ?"));
        q.addBindValue(id);
        return q.exec() && q.next() ? q.value(0).toULongLong() : 0;
    }
    // One value of a note's row, or of the row of the group it is in.
    QVariant valueOf(const QString &id, const QString &column) const
    {
        QSqlQuery q(db());
        // A column name cannot be a bound value, so it becomes part of the statement; a name that
        // both tables have needs its table in front, as in Groups.ID. The left join keeps the row
        // of a note whose group is missing, with the group's columns null.
        q.prepare(QStringLiteral("SELECT %1 FROM Notes LEFT JOIN Groups ON Groups.ID = "
                                 "Notes.SkinID WHERE UniqueID = ?")
                          .arg(column));
        q.addBindValue(id);
        return q.exec() && q.next() ? q.value(0) : QVariant();
    }
    QRect placeOf(const QString &id) const
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT WP_L, WP_T, WP_R, WP_B FROM Notes WHERE UniqueID = ?"));
        q.addBindValue(id);
        if (!q.exec() || !q.next())
            return {};
        // The stored right and bottom are exclusive, while QRect's corner points are inclusive.
        // With left 100 and right 400 the rectangle runs from 100 to 399 and is 300 wide.
        return QRect(QPoint(q.value(0).toInt(), q.value(1).toInt()),
                     QPoint(q.value(2).toInt() - 1, q.value(3).toInt() - 1));
    }

    // Types at the end of the note's text in its window.
    bool typeInto(const QString &id, const QString &text) const
    {
        // Leaves the note focused with the cursor at the end of its text; the typing below names
        // no window and goes to whichever has the focus.
        if (!pressKeysIn(id, { QStringLiteral("ctrl+End") }))
            return false;
        x({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text });
        // xdotool returns once the keys are sent; the pause lets the program work through them.
        QTest::qWait(200);
        return true;
    }
    // Gives the note's window the focus and presses the keys in it, one
    // combination after the other.
    bool pressKeysIn(const QString &id, const QStringList &keys) const
    {
        const quint64 window = windowOf(id);
        // False means the note has no window and nothing was pressed. True says that the keys were
        // sent, not what the note made of them.
        if (!window)
            return false;
        const QString w = QString::number(window);
        // With --sync xdotool waits until the window really is active. Should that never happen,
        // the time limit in x() ends the wait.
        x({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), w });
        x({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), w });
        QTest::qWait(200);
        for (const QString &combination : keys)
            x({ QStringLiteral("key"), combination });
        return true;
    }
    // Runs xdotool on this side's display, which may be a different one from the test's own. Its
    // result is dropped, so callers check the effect in the database or on the window.
    void x(const QStringList &args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        if (!p.waitForFinished(10000))
            p.kill();
    }
    // Where the window is on its display (no compositor on the second
    // display: the window is the note, without a shadow margin).
    QPoint windowPlace(quint64 window) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(window) });
        p.waitForFinished(5000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        // The number may be negative, for a window partly off the left or top edge. Without a
        // match the capture is empty and converts to 0, so a window that is gone reads as (0, 0).
        const QRegularExpression x(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)"));
        const QRegularExpression y(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)"));
        return QPoint(x.match(out).captured(1).toInt(), y.match(out).captured(1).toInt());
    }
    bool viewable(quint64 window) const
    {
        if (!window)
            return false;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(window) });
        p.waitForFinished(5000);
        // X calls a window viewable when it and all its ancestors are mapped. Being covered by
        // another window does not change that, but being unmapped does.
        return QString::fromUtf8(p.readAllStandardOutput()).contains(QLatin1String("IsViewable"));
    }

private:
    // Reduces the stored HTML to its text, so that two sides whose markup differs still compare
    // equal when the user reads the same words.
    static QString plain(const QByteArray &data)
    {
        QTextDocument document;
        document.setHtml(QString::fromUtf8(data));
        return document.toPlainText();
    }
    QProcessEnvironment baseEnvironment() const
    {
        // Starts from the test's own environment to keep things like PATH, then overrides whatever
        // would lead out of this user's home. The XDG folders are set as well as HOME because
        // inherited values would take precedence over it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("DISPLAY"), m_display);
        // Without this the bus of the desktop running the test would be inherited, and with it
        // that desktop's keyring.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        return env;
    }

    QString m_name;
    QString m_home;
    QString m_display;
    QString m_busAddress;
    QString m_caFile;
    QProcess m_bus;
    QProcess m_keyring;
    // Null whenever no program is held: before the first start and after stopProgram().
    std::unique_ptr<ProgramProcess> m_program;
};

// What differs, for the log of a failed comparison.
inline void reportDifferences(const SyncSide &a, const SyncSide &b)
{
    const QMap<QString, QString> onA = a.notes(), onB = b.notes();
    for (auto it = onA.cbegin(); it != onA.cend(); ++it)
        if (onB.value(it.key()) != it.value())
            qWarning("on A: %s %s; on B: %s", qPrintable(it.key()), qPrintable(it.value()),
                     qPrintable(onB.value(it.key(), QStringLiteral("(none)"))));
    // Notes on both sides with different texts were reported by the first loop, so this one looks
    // only for those missing on A.
    for (auto it = onB.cbegin(); it != onB.cend(); ++it)
        if (!onA.contains(it.key()))
            qWarning("only on B: %s %s", qPrintable(it.key()), qPrintable(it.value()));
    // The recycled texts help to tell a note that was deleted on one side from one that never
    // arrived there.
    if (onA != onB)
        qWarning("recycled on A: %s; on B: %s", qPrintable(a.recycled().join(u'|')),
                 qPrintable(b.recycled().join(u'|')));
}

// After a step both have synced: the databases are sound and hold the
// same notes with the same texts.
inline void verifyInStep(const SyncSide &a, const SyncSide &b)
{
    QCOMPARE(a.integrity(), QStringLiteral("ok"));
    QCOMPARE(b.integrity(), QStringLiteral("ok"));
    const QMap<QString, QString> onA = a.notes(), onB = b.notes();
    // Has to come before the comparison, because a failing QCOMPARE returns from the function at
    // once.
    reportDifferences(a, b);
    QCOMPARE(onA, onB);
}
inline void syncBoth(const SyncSide &first, const SyncSide &second)
{
    for (const SyncSide *side : { &first, &second }) {
        const SyncSide::Answer answer = side->syncNow();
        // A failure leaves the loop and this function, so the second side is not synced after the
        // first has failed. The caller carries on regardless and has to ask QTest whether the test
        // has failed.
        QVERIFY2(answer.code == 0, qPrintable(answer.err));
    }
}

// Both sync, then are in step; false once a check of either failed.
inline bool syncedInStep(const SyncSide &a, const SyncSide &b)
{
    syncBoth(a, b);
    // The checks inside the helpers return only from the helpers, so the failure is picked up
    // here. The question covers the whole test function: a check that failed earlier in it also
    // makes this false.
    if (QTest::currentTestFailed())
        return false;
    verifyInStep(a, b);
    return !QTest::currentTestFailed();
}
} // namespace SyncE2e
