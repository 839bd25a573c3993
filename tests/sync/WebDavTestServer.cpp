/*
 * Runs a real Apache or rclone process as a WebDAV server for tests. start() first calls
 * prepare(), which once makes the served folder, the certificate, the login file and the port. It
 * then writes the Apache configuration, gives the files to the server's user, launches the process
 * and polls the port until a connection succeeds. Folder and port outlive stop() and kill(), so a
 * restarted server has the same content at the same URL. URLs, paths and the test account are
 * worked out from the temporary folder, the port and the TLS flag.
 */
#include "WebDavTestServer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <sys/types.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Goes into the LoadModule lines of the configuration. available() spells out the same path
// itself, so the two change together.
const char *apacheModules = "/usr/lib/apache2/modules";

// A test run by root starts Apache as this user, the owner of the
// server's folder.
struct TServerUser
{
    // While this is false, uid and gid mean nothing: their 0 would be root, so every use asks for
    // this flag first.
    bool dropsPrivileges = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Takes the first of the two accounts that exists. Without root, or when neither exists, the
// default comes back, and both handOver() and the child's change of user do nothing.
TServerUser serverUser()
{
    TServerUser u;
    // Changing owner and user takes root; any other user runs the server as itself and owns the
    // temporary folder already.
    if (geteuid() != 0)
        return u;
    for (const char *candidate : { "www-data", "nobody" }) {
        // getpwnam() returns a pointer to storage that a later lookup may overwrite, so the two
        // numbers are copied at once.
        if (const passwd *pw = getpwnam(candidate)) {
            u.dropsPrivileges = true;
            u.uid = pw->pw_uid;
            u.gid = pw->pw_gid;
            return u;
        }
    }
    return u;
}

// Runs a helper program to its end, for at most 60 seconds. *error is written only on failure and
// holds standard output and standard error together.
bool run(const QString &program, const QStringList &args, QString *error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // waitForFinished() is also false when the program could not be started. The exit status is
    // asked before the exit code, which means nothing after a crash.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

// An empty text gives 0 == 0 and so counts as success, leaving an empty file, which prepare() uses
// for rclone.conf.
bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Gives the folder and all in it to the server's user.
bool handOver(const QString &root, const TServerUser &u)
{
    if (!u.dropsPrivileges)
        return true;
    // The iterator below yields what is inside the folder but not the folder itself.
    bool ok = ::chown(QFile::encodeName(root).constData(), u.uid, u.gid) == 0;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // lchown() changes a symbolic link rather than its target. "&& ok" stands after the call so
    // that one failure does not keep the remaining entries from being handed over.
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), u.uid, u.gid) == 0 && ok;
    return ok;
}

} // namespace

// Only the temporary folder exists after this; until start() has prepared the rest, url() carries
// port 0.
WebDavTestServer::WebDavTestServer(Kind kind, bool tls) : m_kind(kind), m_tls(tls) { }

WebDavTestServer::~WebDavTestServer()
{
    // Gives the server its chance to end by itself while the temporary folder is still there;
    // m_dir removes that folder afterwards.
    stop();
}

bool WebDavTestServer::available(Kind kind)
{
    if (kind == Kind::Apache)
        return QFile::exists(QStringLiteral("/usr/sbin/apache2"))
                && QFile::exists(QStringLiteral("/usr/lib/apache2/modules/mod_dav_fs.so"))
                && !QStandardPaths::findExecutable(QStringLiteral("htpasswd")).isEmpty();
    return !QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty();
}

QString WebDavTestServer::kindName(Kind kind)
{
    return kind == Kind::Apache ? QStringLiteral("apache") : QStringLiteral("rclone");
}

QUrl WebDavTestServer::url() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/")
                        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(m_port));
}

QUrl WebDavTestServer::folderUrl(const QString &folder) const
{
    QUrl u = url();
    u.setPath(QLatin1Char('/') + folder + (folder.isEmpty() ? QString() : QStringLiteral("/")));
    return u;
}

// The certificate is signed by its own key, so the file the server presents is also the one a
// client has to trust.
QString WebDavTestServer::caFile() const
{
    return m_tls ? m_dir.filePath(QStringLiteral("server.pem")) : QString();
}

QString WebDavTestServer::folderOnDisk(const QString &folder) const
{
    const QString root = m_dir.filePath(QStringLiteral("dav"));
    return folder.isEmpty() ? root : root + QLatin1Char('/') + folder;
}

TWebDavAccount WebDavTestServer::account(const QString &folder) const
{
    TWebDavAccount a;
    a.folderUrl = folderUrl(folder);
    a.user = user();
    a.password = password();
    a.caFile = caFile();
    a.timeoutSeconds = 5;
    return a;
}

// An existing folder is fine too, as mkpath() succeeds on it. Only Apache changes user, so
// rclone's folders keep their owner.
bool WebDavTestServer::makeFolderOnDisk(const QString &folder) const
{
    const QString path = folderOnDisk(folder);
    if (!QDir().mkpath(path))
        return false;
    const TServerUser u = serverUser();
    if (m_kind == Kind::Apache && u.dropsPrivileges) {
        // Every folder on the way belongs to the server's user.
        QString p = path;
        // Walks up from the new folder: for "A/B" it changes dav/A/B, dav/A and dav, then stops,
        // since the next parent's path is shorter than that of dav.
        while (p.size() >= folderOnDisk().size()) {
            if (::chown(QFile::encodeName(p).constData(), u.uid, u.gid) != 0)
                return false;
            p = p.section(QLatin1Char('/'), 0, -2);
        }
    }
    return true;
}

// Listening on port 0 lets the system choose. The probe closes on return, which leaves the number
// for the server to bind; 0 means failure.
int WebDavTestServer::freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// -nodes leaves the key without a passphrase, so the server starts without asking. The IP entry in
// subjectAltName is needed because url() names the host as 127.0.0.1.
bool WebDavTestServer::makeCertificate()
{
    return run(QStringLiteral("openssl"),
               { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                 QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                 QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                 QStringLiteral("-addext"),
                 QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
                 QStringLiteral("-keyout"), m_dir.filePath(QStringLiteral("server.key")),
                 QStringLiteral("-out"), caFile() },
               &m_error);
}

// m_prepared turns true only at the end, so a failed attempt is repeated in full, while a later
// start keeps the certificate, login and port it has.
bool WebDavTestServer::prepare()
{
    if (m_prepared)
        return true;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // Apache's user must reach the served folder through the temporary one.
    QFile::setPermissions(m_dir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    if (!makeFolderOnDisk(QString()))
        return false;
    if (m_tls && !makeCertificate())
        return false;
    if (m_kind == Kind::Apache) {
        // -b takes the password from the arguments, so htpasswd does not wait for input; -c makes
        // the file anew.
        if (!run(QStringLiteral("htpasswd"),
                 { QStringLiteral("-cbm"), m_dir.filePath(QStringLiteral("users")), user(),
                   password() },
                 &m_error))
            return false;
        // The configuration puts the PID file, the lock database and the TLS session cache in
        // here.
        QDir().mkpath(m_dir.filePath(QStringLiteral("run")));
    } else {
        // Named by --config, this empty file keeps rclone away from the configuration of whoever
        // runs the tests.
        writeFile(m_dir.filePath(QStringLiteral("rclone.conf")), QByteArray());
    }
    m_port = freePort();
    m_prepared = m_port > 0;
    if (!m_prepared)
        m_error = QStringLiteral("no free port on 127.0.0.1");
    return m_prepared;
}

bool WebDavTestServer::writeApacheConfig() const
{
    const QString dir = m_dir.path();
    QString conf;
    conf += QStringLiteral("ServerRoot %1\nDefaultRuntimeDir %1/run\nPidFile %1/run/httpd.pid\n"
                           "Listen 127.0.0.1:%2\nServerName 127.0.0.1\n")
                    .arg(dir)
                    .arg(m_port);
    // The directives below need these modules; Apache refuses to start on a directive it does not
    // know. "dav_fs" becomes "LoadModule dav_fs_module /usr/lib/apache2/modules/mod_dav_fs.so".
    QStringList modules { QStringLiteral("mpm_event"),  QStringLiteral("authz_core"),
                          QStringLiteral("authn_core"), QStringLiteral("auth_basic"),
                          QStringLiteral("authn_file"), QStringLiteral("authz_user"),
                          QStringLiteral("dav"),        QStringLiteral("dav_fs") };
    if (m_tls)
        modules << QStringLiteral("socache_shmcb") << QStringLiteral("ssl");
    for (const QString &m : std::as_const(modules))
        conf += QStringLiteral("LoadModule %1_module %2/mod_%1.so\n")
                        .arg(m, QString::fromLatin1(apacheModules));
    conf += QStringLiteral("ErrorLog %1/error.log\nLogLevel warn\n"
                           "DavLockDB %1/run/DavLock\nDocumentRoot %1/dav\n"
                           "KeepAliveTimeout 30\nMaxKeepAliveRequests 0\n")
                    .arg(dir);
    if (m_tls)
        conf += QStringLiteral("SSLEngine on\nSSLCertificateFile %1\nSSLCertificateKeyFile %2\n"
                               "SSLSessionCache shmcb:%3/run/ssl_scache(512000)\n")
                        .arg(caFile(), m_dir.filePath(QStringLiteral("server.key")), dir);
    conf += QStringLiteral("<Directory %1/dav>\n  Dav On\n  AuthType Basic\n"
                           "  AuthName \"WebDAV test\"\n  AuthUserFile %1/users\n"
                           "  Require valid-user\n</Directory>\n")
                    .arg(dir);
    return writeFile(m_dir.filePath(QStringLiteral("httpd.conf")), conf.toUtf8());
}

// Needs prepare() to have run, for the port and the files named here. -X keeps Apache in the
// foreground as one process, so QProcess holds the server's own ID, on which kill() and
// processId() rely.
QStringList WebDavTestServer::command(QString *program) const
{
    if (m_kind == Kind::Apache) {
        *program = QStringLiteral("/usr/sbin/apache2");
        return { QStringLiteral("-f"), m_dir.filePath(QStringLiteral("httpd.conf")),
                 QStringLiteral("-X") };
    }
    *program = QStandardPaths::findExecutable(QStringLiteral("rclone"));
    QStringList args { QStringLiteral("serve"),
                       QStringLiteral("webdav"),
                       folderOnDisk(),
                       QStringLiteral("--config"),
                       m_dir.filePath(QStringLiteral("rclone.conf")),
                       QStringLiteral("--addr"),
                       QStringLiteral("127.0.0.1:%1").arg(m_port),
                       QStringLiteral("--user"),
                       user(),
                       QStringLiteral("--pass"),
                       password() };
    if (m_tls)
        args << QStringLiteral("--cert") << caFile() << QStringLiteral("--key")
             << m_dir.filePath(QStringLiteral("server.key"));
    return args;
}

bool WebDavTestServer::waitUntilListening(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return false;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (socket.waitForConnected(200))
            return true;
        // A short pause between attempts that also lets QProcess notice an exit without an event
        // loop, so a server that died ends the wait early.
        m_process->waitForFinished(50);
    }
    return false;
}

bool WebDavTestServer::start()
{
    if (isRunning())
        return true;
    m_error.clear();
    if (!prepare())
        return false;
    const TServerUser u = m_kind == Kind::Apache ? serverUser() : TServerUser();
    // The handover comes last and on each start: Apache, already running as its own user, must
    // read the configuration just written and write its log.
    if (m_kind == Kind::Apache && (!writeApacheConfig() || !handOver(m_dir.path(), u))) {
        m_error = QStringLiteral("cannot write the Apache configuration");
        return false;
    }
    QString program;
    const QStringList args = command(&program);
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Apache is started as its unprivileged user rather than dropping to it
    // itself: a change of user clears the parent-death signal, which ends
    // the server when the test ends, even when the test crashes.
    m_process->setChildProcessModifier([u] {
        // Groups go first and the user last, because after setuid() the child may no longer change
        // its groups. _exit() leaves the forked child without running the test's own exit
        // handlers.
        if (u.dropsPrivileges
            && (::setgroups(0, nullptr) != 0 || ::setgid(u.gid) != 0 || ::setuid(u.uid) != 0))
            ::_exit(127);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    m_process->start(program, args);
    if (!m_process->waitForStarted(10000) || !waitUntilListening(20000)) {
        // One arg() call fills in all three texts, so a percent sign in the server's output is not
        // taken for a place marker. The output is read before kill() discards the process.
        m_error = QStringLiteral("%1 did not start: %2 %3")
                          .arg(kindName(m_kind), QString::fromLocal8Bit(m_process->readAll()),
                               m_error);
        QFile log(m_dir.filePath(QStringLiteral("error.log")));
        if (log.open(QIODevice::ReadOnly))
            m_error += QString::fromLocal8Bit(log.readAll());
        kill();
        return false;
    }
    return true;
}

void WebDavTestServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // A server that is frozen does not act on the polite signal, so after five seconds it is
        // killed.
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

void WebDavTestServer::kill()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        // Waiting for the end matters for a restart, which binds the same port.
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

bool WebDavTestServer::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 WebDavTestServer::processId() const
{
    return isRunning() ? m_process->processId() : 0;
}
