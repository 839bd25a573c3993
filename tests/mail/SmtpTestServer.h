/*
 * Gives the mail tests a local SMTP server in a child Python process, plus key pairs and
 * certificates for its TLS modes. The certificates must be made first, since the server is started
 * with paths into their temporary folder. A server object starts its process in the constructor
 * and waits there for a line carrying the port. After that the two sides share only an output
 * folder: the process writes messages and logins as files, and the accessors read them afresh on
 * each call.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// Certificates made for the run by openssl: one for 127.0.0.1 and one for
// another host name, both trusted through TSendEMailThread::setTestAuthorities.
class TestCertificates
{
public:
    // The steps stop at the first failure, so the bundle is put together only when both
    // certificate files were written.
    bool make()
    {
        return makeOne(QStringLiteral("local"), QStringLiteral("DNS:localhost,IP:127.0.0.1"))
                && makeOne(QStringLiteral("other"), QStringLiteral("DNS:other.example"))
                && bundle();
    }
    QString cert(const QString &name) const
    {
        return m_dir.filePath(name + QStringLiteral(".pem"));
    }
    QString key(const QString &name) const { return m_dir.filePath(name + QStringLiteral(".key")); }
    QString bundleFile() const { return m_dir.filePath(QStringLiteral("trusted.pem")); }

private:
    // Each certificate is self-signed and so serves as its own authority. The key is written
    // without a passphrase (-nodes), as nobody is there to type one.
    bool makeOne(const QString &name, const QString &altNames)
    {
        QProcess p;
        p.start(QStringLiteral("openssl"),
                { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                  QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                  QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + name,
                  QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + altNames,
                  QStringLiteral("-keyout"), key(name), QStringLiteral("-out"), cert(name) });
        // waitForFinished also returns false when openssl can't be started, so a machine without
        // it fails here rather than later in a TLS test.
        return p.waitForFinished(60000) && p.exitCode() == 0;
    }
    // PEM files may simply be joined. The "other" certificate goes in as well, so that refusing it
    // can only be due to its host name and not to an unknown issuer.
    bool bundle()
    {
        QFile out(bundleFile());
        if (!out.open(QIODevice::WriteOnly))
            return false;
        for (const QString &name : { QStringLiteral("local"), QStringLiteral("other") }) {
            QFile in(cert(name));
            if (!in.open(QIODevice::ReadOnly))
                return false;
            out.write(in.readAll());
        }
        return true;
    }
    // The folder goes away with this object, so paths from cert(), key() and bundleFile() hold
    // only while it lives.
    QTemporaryDir m_dir;
};

// The SMTP server of tests/mail/smtp_test_server.py on 127.0.0.1 (Debian's
// python3-aiosmtpd), stopped when this goes away.
class SmtpTestServer
{
public:
    struct Options
    {
        QString mode = QStringLiteral("plain"); // plain starttls implicit silent drop
        bool requireTls = false;
        QString cert; // certificate name of TestCertificates
        QString user;
        QString password;
        double delaySeconds = 0;
    };

    // Blocks for up to about 20 seconds. If the process ends or stays mute, the port stays 0,
    // which is how a test learns that the start failed.
    SmtpTestServer(const Options &o, const TestCertificates *certs = nullptr)
    {
        QStringList args { QStringLiteral(DD_MAIL_TEST_DIR "/smtp_test_server.py"),
                           QStringLiteral("--mode"), o.mode, QStringLiteral("--outdir"),
                           m_out.path() };
        if (certs && !o.cert.isEmpty())
            args << QStringLiteral("--cert") << certs->cert(o.cert) << QStringLiteral("--key")
                 << certs->key(o.cert);
        if (o.requireTls)
            args << QStringLiteral("--require-tls");
        if (!o.user.isEmpty())
            args << QStringLiteral("--user") << o.user << QStringLiteral("--password")
                 << o.password;
        if (o.delaySeconds > 0)
            args << QStringLiteral("--delay") << QString::number(o.delaySeconds);
        // Keeps error output out of the READY parsing below and available to serverErrors().
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        QElapsedTimer t;
        t.start();
        // One line is read per pass, and an empty read just goes round again. "READY 40123" gives
        // 40123, as the prefix with its blank is 6 characters long.
        while (t.elapsed() < 20000 && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(200);
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("READY ")) {
                m_port = line.mid(6).toInt();
                break;
            }
        }
    }
    ~SmtpTestServer()
    {
        // Runs before the members are destroyed, so the process has normally ended by the time its
        // output folder is removed.
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    int port() const { return m_port; }
    // One "<mechanism> tls|plain" line per login that reached the server.
    QStringList logins() const
    {
        // Without a "logins" file the text is empty and so is the list; the newline after the last
        // entry adds no empty item.
        return readText(QStringLiteral("logins")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString serverErrors() { return QString::fromUtf8(m_process.readAllStandardError()); }

    struct Received
    {
        QByteArray raw; // as the server got it, after the X-Test-* lines
        QMap<QByteArray, QByteArray> test; // X-Test-* values
        QString body; // decoded by Python's mail package
        QString subject;
    };
    // Reads 1.eml, 2.eml and so on up to the first number that can't be opened, so the list keeps
    // the order of the numbers.
    QList<Received> received() const
    {
        QList<Received> list;
        for (int n = 1;; ++n) {
            QFile f(m_out.filePath(QStringLiteral("%1.eml").arg(n)));
            if (!f.open(QIODevice::ReadOnly))
                break;
            Received r;
            while (!f.atEnd()) {
                const qint64 pos = f.pos();
                const QByteArray line = f.readLine();
                if (!line.startsWith("X-Test-")) {
                    // The first line without the prefix already belongs to the message, so the
                    // position goes back to its start before the rest is read as raw.
                    f.seek(pos);
                    break;
                }
                const int colon = line.indexOf(':');
                // For "X-Test-TLS: yes" the colon is at 10, giving the key "X-Test-TLS" and,
                // trimmed, the value "yes".
                r.test.insert(line.left(colon), line.mid(colon + 1).trimmed());
            }
            r.raw = f.readAll();
            r.body = readText(QStringLiteral("%1.body").arg(n));
            r.subject = readText(QStringLiteral("%1.subject").arg(n));
            list << r;
        }
        return list;
    }

private:
    QString readText(const QString &name) const
    {
        QFile f(m_out.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir m_out;
    QProcess m_process;
    int m_port = 0;
};
