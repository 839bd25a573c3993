#pragma once

#include "sync/uWebDav.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// A real WebDAV server for tests, on 127.0.0.1 at a free port, serving a
// temporary folder with basic authentication and, on request, TLS with a
// certificate made for the run (127.0.0.1 and localhost). Apache runs as
// one process (-X) with mod_dav_fs and its own configuration; rclone runs
// "serve webdav". The server dies with this object, and with the test
// process if that ends first.
class WebDavTestServer
{
public:
    enum class Kind { Apache, Rclone };

    WebDavTestServer(Kind kind, bool tls);
    ~WebDavTestServer();
    WebDavTestServer(const WebDavTestServer &) = delete;
    WebDavTestServer &operator=(const WebDavTestServer &) = delete;

    // Whether the server's programs are installed (scripts/bootstrap).
    static bool available(Kind kind);
    static QString kindName(Kind kind);

    // Starts the server and waits until it accepts connections; a second
    // start after stop() or kill() serves the same folder on the same port.
    bool start();
    // Ends the server politely; kill() ends it at once (SIGKILL).
    void stop();
    void kill();
    bool isRunning() const;
    // The server's process (0 when it is not running), e.g. to freeze it.
    qint64 processId() const;
    // Why start() failed, with the server's own output.
    QString errorText() const { return m_error; }

    Kind kind() const { return m_kind; }
    bool tls() const { return m_tls; }
    int port() const { return m_port; }
    // The server's root URL ("http(s)://127.0.0.1:PORT/") and a folder in it.
    QUrl url() const;
    QUrl folderUrl(const QString &folder) const;
    // The certificate to trust (empty without TLS).
    QString caFile() const;
    QString user() const { return QStringLiteral("alice"); }
    QString password() const { return QStringLiteral("correct horse"); }
    // The served folder on disk; folderOnDisk("Notes") is the folder of
    // folderUrl("Notes").
    QString folderOnDisk(const QString &folder = QString()) const;
    // An account for the folder: the right login and the certificate.
    TWebDavAccount account(const QString &folder) const;
    // Makes a folder straight on disk, writable by the server. rclone
    // caches the folders it listed (five minutes): make them before start(),
    // or through the server.
    bool makeFolderOnDisk(const QString &folder) const;

private:
    bool prepare();
    bool makeCertificate();
    bool writeApacheConfig() const;
    QStringList command(QString *program) const;
    bool waitUntilListening(int timeoutMs);
    static int freePort();

    Kind m_kind;
    bool m_tls;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    bool m_prepared = false;
    QString m_error;
};
