// Two users' profiles, each with the real program on an X display of its own
// and a keyring of its own, syncing through one real WebDAV server: what one
// does (typed into its note window, or given on its command line) reaches
// the other, and after every step both databases are sound and hold the
// same notes, in the same groups and with the same locks. A server that is
// stopped, killed halfway, full or given the wrong password costs no one a
// note.

#include "DesktopTools.h"
#include "FaultHttpServer.h"
#include "ProgramProcess.h"
#include "WebDavTestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {
constexpr int Wait = 20000;

// A private X display with a window manager, for the second profile.
class PrivateDisplay
{
public:
    ~PrivateDisplay() { stop(); }
    bool start()
    {
        for (int n = 141; n < 190; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_name = QStringLiteral(":%1").arg(n);
            m_server.start(QStringLiteral("Xvfb"),
                           { m_name, QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp") });
            if (!m_server.waitForStarted(5000))
                return false;
            if (QTest::qWaitFor([this] { return run(QStringLiteral("xdpyinfo"), {}).ok; }, 5000)
                && m_server.state() == QProcess::Running) {
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("DISPLAY"), m_name);
                m_windowManager.setProcessEnvironment(env);
                m_windowManager.start(QStringLiteral("openbox"), {});
                QTest::qWait(500);
                return true;
            }
            stop();
        }
        return false;
    }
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
                        return !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(m_name.mid(1)));
                    },
                    5000);
    }
    QString name() const { return m_name; }

    struct Ran
    {
        bool ok = false;
        QString out;
    };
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
    QString m_name;
    QProcess m_server;
    QProcess m_windowManager;
};

// One user: a HOME, a session bus with an unlocked keyring, the program on
// a display, and the test's own connection to the notes database.
class SyncSide
{
public:
    SyncSide(QString name, QString home, QString display)
        : m_name(std::move(name)), m_home(std::move(home)), m_display(std::move(display))
    {
    }
    ~SyncSide()
    {
        stopProgram();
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
        return m_home + QStringLiteral("/.local/share/QZ7 Software/QZ7 DudodiRedur/");
    }

    // A session bus of this user's own with an unlocked keyring:
    // the sync password goes where it would on a desktop.
    bool startKeyring()
    {
        QDir().mkpath(m_home + QStringLiteral("/.local/share"));
        QDir().mkpath(m_home + QStringLiteral("/runtime"));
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
                    return ask.waitForFinished(5000)
                            && ask.readAllStandardOutput().contains("boolean true");
                },
                10000);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = baseEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        if (!m_caFile.isEmpty())
            env.insert(QStringLiteral("SSL_CERT_FILE"), m_caFile);
        return env;
    }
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
        const auto listening = [&] {
            return !runtime.entryList({ QStringLiteral("*.socket") }, QDir::System | QDir::Files)
                            .isEmpty();
        };
        Answer answer;
        const bool up =
                QTest::qWaitFor(listening, Wait)
                && QTest::qWaitFor(
                        [&] {
                            answer = cli({ QStringLiteral("--sync-now") });
                            return answer.code >= 0
                                    && !answer.err.contains(QLatin1String("is not running"));
                        },
                        Wait);
        if (!up)
            qWarning("%s did not come up: %d %s; program %s, exit %d", qPrintable(m_name),
                     answer.code, qPrintable(answer.err),
                     m_program->running() ? "running" : "ended", m_program->exitCode());
        return up && openDatabase();
    }
    // SIGTERM: the orderly end, with its last (bounded) sync.
    bool stopProgram()
    {
        if (!m_program)
            return true;
        m_program->terminate();
        const bool ended = m_program->waitForEnd(Wait);
        const bool clean = ended && !m_program->crashed() && m_program->exitCode() == 0;
        m_program.reset();
        return clean;
    }

    struct Answer
    {
        int code = -1;
        QString err;
    };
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
        const QString task = QStringLiteral("/proc/%1/task").arg(m_program->process().processId());
        for (const QString &id : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(task + u'/' + id + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly))
                names << QString::fromUtf8(comm.readAll()).trimmed();
        }
        return names;
    }
    Answer syncNow() const { return cli({ QStringLiteral("--sync-now") }); }

    bool openDatabase()
    {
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
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (it.value().contains(text))
                return it.key();
        return {};
    }
    QString integrity() const
    {
        QSqlQuery q(db());
        if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next())
            return q.lastError().text();
        return q.value(0).toString();
    }
    QStringList tables() const { return db().tables(); }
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
        return QRect(QPoint(q.value(0).toInt(), q.value(1).toInt()),
                     QPoint(q.value(2).toInt() - 1, q.value(3).toInt() - 1));
    }

    // Types at the end of the note's text in its window.
    bool typeInto(const QString &id, const QString &text) const
    {
        const quint64 window = windowOf(id);
        if (!window)
            return false;
        const QString w = QString::number(window);
        x({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), w });
        x({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), w });
        QTest::qWait(200);
        x({ QStringLiteral("key"), QStringLiteral("ctrl+End") });
        x({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text });
        QTest::qWait(200);
        return true;
    }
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
        return QString::fromUtf8(p.readAllStandardOutput()).contains(QLatin1String("IsViewable"));
    }

private:
    static QString plain(const QByteArray &data)
    {
        QTextDocument document;
        document.setHtml(QString::fromUtf8(data));
        return document.toPlainText();
    }
    QProcessEnvironment baseEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("DISPLAY"), m_display);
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
    std::unique_ptr<ProgramProcess> m_program;
};
} // namespace

Q_DECLARE_METATYPE(WebDavTestServer::Kind)

class TestE2eSync : public QObject
{
    Q_OBJECT

    // What differs, for the log of a failed comparison.
    static void reportDifferences(const SyncSide &a, const SyncSide &b)
    {
        const QMap<QString, QString> onA = a.notes(), onB = b.notes();
        for (auto it = onA.cbegin(); it != onA.cend(); ++it)
            if (onB.value(it.key()) != it.value())
                qWarning("on A: %s %s; on B: %s", qPrintable(it.key()), qPrintable(it.value()),
                         qPrintable(onB.value(it.key(), QStringLiteral("(none)"))));
        for (auto it = onB.cbegin(); it != onB.cend(); ++it)
            if (!onA.contains(it.key()))
                qWarning("only on B: %s %s", qPrintable(it.key()), qPrintable(it.value()));
        if (onA != onB)
            qWarning("recycled on A: %s; on B: %s", qPrintable(a.recycled().join(u'|')),
                     qPrintable(b.recycled().join(u'|')));
    }

    // After a step both have synced: the databases are sound and hold the
    // same notes with the same texts.
    static void verifyInStep(const SyncSide &a, const SyncSide &b)
    {
        QCOMPARE(a.integrity(), QStringLiteral("ok"));
        QCOMPARE(b.integrity(), QStringLiteral("ok"));
        const QMap<QString, QString> onA = a.notes(), onB = b.notes();
        reportDifferences(a, b);
        QCOMPARE(onA, onB);
    }
    static void syncBoth(const SyncSide &first, const SyncSide &second)
    {
        for (const SyncSide *side : { &first, &second }) {
            const SyncSide::Answer answer = side->syncNow();
            QVERIFY2(answer.code == 0, qPrintable(answer.err));
        }
    }

private slots:
    void initTestCase()
    {
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            QSKIP("needs gnome-keyring (scripts/bootstrap)");
    }

    void syncOffChangesNothing()
    {
        // A profile that never set sync up: no sync table, no sync thread.
        QTemporaryDir root;
        SyncSide side(QStringLiteral("off"), root.path() + QStringLiteral("/home"),
                      qEnvironmentVariable("DISPLAY"));
        QVERIFY(side.startKeyring());
        QVERIFY(side.startProgram());
        const SyncSide::Answer made =
                side.cli({ QStringLiteral("--new-note"), QStringLiteral("stays here") });
        QVERIFY2(made.code == 0, qPrintable(made.err));
        const SyncSide::Answer answer = side.syncNow();
        QCOMPARE(answer.code, 1);
        QVERIFY2(answer.err.contains(QLatin1String("not set up")), qPrintable(answer.err));
        const QStringList tables = side.tables();
        QVERIFY2(!tables.contains(QStringLiteral("SyncState"))
                         && !tables.contains(QStringLiteral("SyncFolders")),
                 qPrintable(tables.join(u' ')));
        const QStringList threads = side.threads();
        QVERIFY(!threads.isEmpty());
        QVERIFY2(!threads.contains(QStringLiteral("sync"))
                         && !threads.contains(QStringLiteral("keyring")),
                 qPrintable(threads.join(u' ')));
        QVERIFY(side.stopProgram());
    }

    void twoProfilesSync_data()
    {
        QTest::addColumn<WebDavTestServer::Kind>("kind");
        QTest::addColumn<bool>("tls");
        QTest::newRow("rclone-https") << WebDavTestServer::Kind::Rclone << true;
        QTest::newRow("apache-http") << WebDavTestServer::Kind::Apache << false;
    }

    void twoProfilesSync()
    {
        QFETCH(WebDavTestServer::Kind, kind);
        QFETCH(bool, tls);
        if (!WebDavTestServer::available(kind))
            QSKIP("the WebDAV server is not installed (scripts/bootstrap)");
        WebDavTestServer server(kind, tls);
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        PrivateDisplay second;
        QVERIFY(second.start());

        QTemporaryDir root;
        SyncSide a(QStringLiteral("a"), root.path() + QStringLiteral("/a"),
                   qEnvironmentVariable("DISPLAY"));
        SyncSide b(QStringLiteral("b"), root.path() + QStringLiteral("/b"), second.name());
        for (SyncSide *side : { &a, &b }) {
            side->trust(server.caFile());
            QVERIFY(side->startKeyring());
            QVERIFY(side->startProgram());
            const SyncSide::Answer setup =
                    side->cli({ QStringLiteral("--sync-setup"), server.url().toString(),
                                server.user(), QStringLiteral("Shared notes") },
                              server.password().toUtf8() + '\n');
            QVERIFY2(setup.code == 0, qPrintable(setup.err));
        }

        // Create: a note made on A appears on B, at its place, on screen.
        QCOMPARE(a.cli({ QStringLiteral("--new-note"), QStringLiteral("Apple pie") }).code, 0);
        QVERIFY(QTest::qWaitFor([&] { return !a.idWith(QStringLiteral("Apple pie")).isEmpty(); },
                                Wait));
        const QString pie = a.idWith(QStringLiteral("Apple pie"));
        // An open note writes its place when it closes: a hide and a show
        // pass put it into the row.
        QCOMPARE(a.cli({ QStringLiteral("--hide-all") }).code, 0);
        QVERIFY(QTest::qWaitFor([&] { return a.windowOf(pie) == 0; }, Wait));
        QCOMPARE(a.cli({ QStringLiteral("--show-all") }).code, 0);
        QVERIFY(QTest::qWaitFor([&] { return a.viewable(a.windowOf(pie)); }, Wait));
        QVERIFY(a.placeOf(pie).left() > 0);
        syncBoth(a, b);
        if (QTest::currentTestFailed())
            return;
        verifyInStep(a, b);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitFor([&] { return b.viewable(b.windowOf(pie)); }, Wait));
        // The thread that reads the keyring stays (where sync is off it
        // never starts).
        QVERIFY2(a.threads().contains(QStringLiteral("keyring")),
                 qPrintable(a.threads().join(u' ')));
        QCOMPARE(b.placeOf(pie), a.placeOf(pie));
        QCOMPARE(b.windowPlace(b.windowOf(pie)), b.placeOf(pie).topLeft());
        if (QTest::currentDataTag() == QLatin1String("rclone-https"))
            second.run(QStringLiteral("/usr/bin/import"),
                       { QStringLiteral("-window"), QStringLiteral("root"),
                         Desktop::artifactsFolder() + QStringLiteral("/sync_second_display.png") });

        // Edit: typed into A's window, carried over and shown in B's window.
        QVERIFY(a.typeInto(pie, QStringLiteral(" with cream")));
        syncBoth(a, b);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(b.notes().value(pie).contains(QLatin1String("with cream")),
                 qPrintable(b.notes().value(pie)));
        verifyInStep(a, b);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitFor([&] { return b.viewable(b.windowOf(pie)); }, Wait));

        // Conflict: both type into the same note while the server is away;
        // the failed syncs lose nothing, and then both texts are on both.
        server.stop();
        QVERIFY(a.typeInto(pie, QStringLiteral(" from A")));
        QVERIFY(b.typeInto(pie, QStringLiteral(" from B")));
        for (const SyncSide *side : { &a, &b }) {
            const SyncSide::Answer answer = side->syncNow();
            QCOMPARE(answer.code, 1);
            QVERIFY(!answer.err.trimmed().isEmpty());
        }
        QVERIFY(a.notes().value(pie).contains(QLatin1String("from A")));
        QVERIFY(b.notes().value(pie).contains(QLatin1String("from B")));
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        syncBoth(a, b);
        if (QTest::currentTestFailed())
            return;
        syncBoth(a, b);
        if (QTest::currentTestFailed())
            return;
        verifyInStep(a, b);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!a.idWith(QStringLiteral("from A")).isEmpty());
        QVERIFY(!a.idWith(QStringLiteral("from B")).isEmpty());
        QCOMPARE(a.notes().size(), 2);

        // A wrong password: the sync says why, and nothing changes.
        const QMap<QString, QString> before = b.notes();
        QCOMPARE(b.cli({ QStringLiteral("--sync-setup"), server.url().toString(), server.user(),
                         QStringLiteral("Shared notes") },
                       "not the password\n")
                         .code,
                 0);
        const SyncSide::Answer refused = b.syncNow();
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QLatin1String("password"), Qt::CaseInsensitive)
                         || refused.err.contains(QLatin1String("401")),
                 qPrintable(refused.err));
        QCOMPARE(b.notes(), before);
        QCOMPARE(b.cli({ QStringLiteral("--sync-setup"), server.url().toString(), server.user(),
                         QStringLiteral("Shared notes") },
                       server.password().toUtf8() + '\n')
                         .code,
                 0);

        // Delete on B (with B ended, through its database): the note goes
        // into A's recycle bin.
        const QString copy = a.idWith(QStringLiteral("from B")) == pie
                ? a.idWith(QStringLiteral("from A"))
                : a.idWith(QStringLiteral("from B"));
        const QString copyText = a.notes().value(copy);
        QVERIFY(b.stopProgram());
        {
            QSqlQuery q(b.db());
            q.prepare(QStringLiteral("DELETE FROM Notes WHERE UniqueID = ?"));
            q.addBindValue(copy);
            QVERIFY(q.exec());
        }
        QVERIFY(b.startProgram());
        syncBoth(b, a);
        if (QTest::currentTestFailed())
            return;
        verifyInStep(a, b);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!a.notes().contains(copy));
        QVERIFY(a.recycled().contains(copyText));
        QVERIFY(QTest::qWaitFor([&] { return !a.viewable(a.windowOf(copy)); }, Wait));

        // Restore on A (with A ended, as the recycle bin's Restore does it:
        // the row back under a new identity): it is back on both.
        QVERIFY(a.stopProgram());
        {
            QSqlQuery q(a.db());
            QVERIFY(q.exec(QStringLiteral(
                    "INSERT INTO Notes (UniqueID, RVFData, SkinID, WHandle, LockData, HasTask,"
                    " Minimized, DontHide, StayOnTop, WP_L, WP_T, WP_R, WP_B, WPM_H, WPM_W,"
                    " Created) SELECT '20270104235959', RVFData, SkinID, 0, '0', 0, 0, 0, 0,"
                    " WP_L, WP_T, WP_R, WP_B, WPM_H, WPM_W, Created FROM Recycled")));
            QVERIFY(q.exec(QStringLiteral("DELETE FROM Recycled")));
        }
        QVERIFY(a.startProgram());
        syncBoth(a, b);
        if (QTest::currentTestFailed())
            return;
        verifyInStep(a, b);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(b.notes().value(QStringLiteral("20270104235959")), copyText);

        // On A (ended, through its database, as the Control Panel's move and
        // the lock dialog write them) one note goes into another group and
        // another is locked: on B the first is in the group of that name,
        // the second locked with the same password.
        const QString restored = QStringLiteral("20270104235959");
        const int fromGroup = a.valueOf(pie, QStringLiteral("SkinID")).toInt();
        QVERIFY(a.stopProgram());
        int toGroup = 0;
        {
            QSqlQuery q(a.db());
            QVERIFY(q.exec(QStringLiteral("SELECT ID FROM Groups WHERE ID <> %1 ORDER BY ID")
                                   .arg(fromGroup)));
            QVERIFY(q.next());
            toGroup = q.value(0).toInt();
            q.prepare(QStringLiteral("UPDATE Notes SET SkinID = ? WHERE UniqueID = ?"));
            q.addBindValue(toGroup);
            q.addBindValue(pie);
            QVERIFY(q.exec());
            q.prepare(QStringLiteral("UPDATE Groups SET GroupMembersCount = GroupMembersCount + "
                                     "(CASE ID WHEN ? THEN 1 ELSE -1 END) WHERE ID IN (?, ?)"));
            q.addBindValue(toGroup);
            q.addBindValue(toGroup);
            q.addBindValue(fromGroup);
            QVERIFY(q.exec());
            // The lock's digest: upper-case hexadecimal MD5 of the password.
            q.prepare(QStringLiteral("UPDATE Notes SET LockData = ? WHERE UniqueID = ?"));
            q.addBindValue(QString::fromLatin1(
                    QCryptographicHash::hash("sesame", QCryptographicHash::Md5).toHex().toUpper()));
            q.addBindValue(restored);
            QVERIFY(q.exec());
        }
        const QString lockDigest = a.valueOf(restored, QStringLiteral("LockData")).toString();
        QCOMPARE(lockDigest.size(), 32);
        QVERIFY(a.startProgram());
        syncBoth(a, b);
        if (QTest::currentTestFailed())
            return;
        verifyInStep(a, b);
        if (QTest::currentTestFailed())
            return;
        for (const QString &column :
             { QStringLiteral("Groups.Name"), QStringLiteral("Groups.CustomName") })
            QCOMPARE(b.valueOf(pie, column), a.valueOf(pie, column));
        QVERIFY(b.valueOf(pie, QStringLiteral("SkinID")).toInt() != fromGroup);
        QCOMPARE(b.valueOf(restored, QStringLiteral("LockData")).toString(), lockDigest);

        // A server whose storage is full: the sync says so and fails, the
        // note written meanwhile stays, and once the real server is set up
        // again the next sync takes it there.
        {
            FaultHttpServer full(FaultHttpServer::status(507));
            QVERIFY(full.port() > 0);
            QCOMPARE(a.cli({ QStringLiteral("--sync-setup"),
                             QStringLiteral("http://127.0.0.1:%1/").arg(full.port()), server.user(),
                             QStringLiteral("Shared notes") },
                           server.password().toUtf8() + '\n')
                             .code,
                     0);
            QCOMPARE(a.cli({ QStringLiteral("--new-note"),
                             QStringLiteral("Written on a full disk") })
                             .code,
                     0);
            QVERIFY(QTest::qWaitFor(
                    [&] { return !a.idWith(QStringLiteral("Written on a full disk")).isEmpty(); },
                    Wait));
            const QMap<QString, QString> beforeFull = a.notes();
            const SyncSide::Answer answer = a.syncNow();
            QCOMPARE(answer.code, 1);
            QVERIFY2(answer.err.contains(QLatin1String("storage is full")), qPrintable(answer.err));
            QVERIFY(full.requests() > 0);
            QCOMPARE(a.notes(), beforeFull);
        }
        QCOMPARE(a.cli({ QStringLiteral("--sync-setup"), server.url().toString(), server.user(),
                         QStringLiteral("Shared notes") },
                       server.password().toUtf8() + '\n')
                         .code,
                 0);
        syncBoth(a, b);
        if (QTest::currentTestFailed())
            return;
        verifyInStep(a, b);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!b.idWith(QStringLiteral("Written on a full disk")).isEmpty());

        // The server killed during a sync of many new notes, once the first
        // of them reached it: nothing is lost, and the next sync completes.
        constexpr int Batch = 40;
        for (int i = 0; i < Batch; ++i)
            QCOMPARE(a.cli({ QStringLiteral("--new-note"), QStringLiteral("Batch note %1").arg(i) })
                             .code,
                     0);
        QVERIFY(QTest::qWaitFor([&] { return a.notes().size() == Batch + 3; }, Wait));
        const auto batchOnServer = [&] {
            QDirIterator it(server.folderOnDisk(QStringLiteral("Shared notes")),
                            { QStringLiteral("Batch note*.md") }, QDir::Files,
                            QDirIterator::Subdirectories);
            int count = 0;
            for (; it.hasNext(); it.next())
                ++count;
            return count;
        };
        QProcess cut;
        cut.setProcessEnvironment(a.environment());
        cut.start(QStringLiteral(DD_BIN_DIR "/dudodiredur"), { QStringLiteral("--sync-now") });
        QVERIFY(cut.waitForStarted(5000));
        QVERIFY(QTest::qWaitFor([&] { return batchOnServer() > 0; }, Wait));
        server.kill();
        const int arrived = batchOnServer();
        qInfo("the server was killed with %d of %d new notes on it", arrived, Batch);
        QVERIFY(cut.state() == QProcess::NotRunning || cut.waitForFinished(40000));
        if (arrived < Batch)
            QCOMPARE(cut.exitCode(), 1);
        QCOMPARE(a.notes().size(), Batch + 3);
        QCOMPARE(a.integrity(), QStringLiteral("ok"));
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        syncBoth(a, b);
        if (QTest::currentTestFailed())
            return;
        syncBoth(a, b);
        if (QTest::currentTestFailed())
            return;
        QStringList texts = a.notes().values();
        for (int i = 0; i < Batch; ++i)
            QVERIFY(texts.contains(QStringLiteral("Batch note %1").arg(i)));
        QCOMPARE(a.integrity(), QStringLiteral("ok"));
        QCOMPARE(b.integrity(), QStringLiteral("ok"));
        // A new note whose note file reached the server before the kill,
        // and its Markdown file not, reaches the other side all the same.
        reportDifferences(a, b);
        QCOMPARE(b.notes(), a.notes());

        QVERIFY(a.stopProgram());
        QVERIFY(b.stopProgram());
        QCOMPARE(a.integrity(), QStringLiteral("ok"));
        QCOMPARE(b.integrity(), QStringLiteral("ok"));
        texts = a.notes().values();
        for (int i = 0; i < Batch; ++i)
            QVERIFY(texts.contains(QStringLiteral("Batch note %1").arg(i)));
    }
};

QTEST_MAIN(TestE2eSync)
#include "tst_e2e_sync_desktop.moc"
