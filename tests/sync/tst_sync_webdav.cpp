// The WebDAV client against real servers on 127.0.0.1: Apache's mod_dav_fs
// and rclone, each over http and https, and a fixed-answer server for the
// answers the real ones cannot be made to give.
#include "FaultHttpServer.h"
#include "TestMain.h"
#include "WebDavTestServer.h"

#include "sync/uWebDavClient.h"
#include "sync/uWebDavMultiStatus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <map>
#include <memory>
#include <thread>

// Drives a WebDAV client through uploads, conditional changes, refusals and server failures, and
// checks both the replies and the files in the server's folder on disk. Data functions fill rows
// with a server kind, a scheme and an upload mode; server() turns the current row into a running
// server, started on first use and kept for later rows. Tests on a shared server mostly work in a
// folder of their own, so that one row's files do not disturb another's. Tests that kill or freeze
// a server start a separate one. The tests at the end need no WebDAV server: they use fixed HTTP
// answers or parse XML directly.
Q_DECLARE_METATYPE(WebDavTestServer::Kind)
Q_DECLARE_METATYPE(TWebDavUploadMode)

namespace {

// Reads past the client, so a mistake in the client's own get() cannot hide what the server
// stored. The "<missing>" text keeps an absent file distinct from an empty one in a failed
// comparison.
QByteArray fileOnDisk(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Sorted because a server may list a folder in whatever order it likes; a caller has to sort its
// expected list the same way.
QStringList paths(const TWebDavListing &l)
{
    QStringList out;
    for (const TWebDavEntry &e : l.entries)
        out << e.path;
    out.sort();
    return out;
}

// The pointer leads into the listing's own entries, so it holds only while that listing lives
// unchanged. It is null without a match; callers compare paths() first, which ends the test before
// a null could be dereferenced.
const TWebDavEntry *entry(const TWebDavListing &l, const QString &path)
{
    for (const TWebDavEntry &e : l.entries) {
        if (e.path == path)
            return &e;
    }
    return nullptr;
}

} // namespace

// The shared server of the row, or the test fails.
#define DD_SERVER(s)                                                                               \
  WebDavTestServer *s = server();                                                                  \
  if (!s)                                                                                          \
    QFAIL("the WebDAV test server did not start (scripts/bootstrap installs it)");

// Qt Test uses one object for the whole run and calls a test once for each row its _data slot
// added, so m_servers and m_folders carry over from row to row.
class TestSyncWebDav : public QObject
{
    Q_OBJECT

private:
    // One server of each kind and scheme for the whole run; a test that
    // kills its server starts one of its own.
    std::map<QString, std::unique_ptr<WebDavTestServer>> m_servers;
    // Counts up over the whole run and is never reset, so rows that share a server get different
    // folders: Notes1, then Notes2.
    int m_folders = 0;

    // The same text names a data row and indexes m_servers. The upload mode is not part of it, so
    // the staged Apache row uses the same server as the plain Apache http row.
    static QString key(WebDavTestServer::Kind kind, bool tls)
    {
        return WebDavTestServer::kindName(kind)
                + (tls ? QStringLiteral("-https") : QStringLiteral("-http"));
    }

    // Each server over http and https; with stagedOnApache also the staged
    // uploads against Apache, a server that checks the conditions itself.
    void serverRows(bool tlsOnly = false, bool stagedOnApache = false)
    {
        // The column names and types must match the QFETCH calls in server(), withMode() and the
        // tests, which look the values up by name at run time.
        QTest::addColumn<WebDavTestServer::Kind>("kind");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<TWebDavUploadMode>("mode");
        for (auto kind : { WebDavTestServer::Kind::Apache, WebDavTestServer::Kind::Rclone }) {
            for (bool tls : { false, true }) {
                // Two kinds times two schemes give four rows; tlsOnly drops the http ones and
                // leaves two.
                if (!tls && tlsOnly)
                    continue;
                QTest::newRow(qPrintable(key(kind, tls))) << kind << tls << TWebDavUploadMode::Auto;
            }
        }
        // One more row, five with the defaults otherwise. It forces the client's staging on a
        // server for which Auto picks the direct upload, so both ways are compared on the same
        // server.
        if (stagedOnApache)
            QTest::newRow("apache-http-staged")
                    << WebDavTestServer::Kind::Apache << false << TWebDavUploadMode::Staged;
    }

    // Reads the mode from the current row, so it may only be called in a test whose data function
    // added that column. The account is taken by value; the caller's own copy keeps its mode.
    static TWebDavAccount withMode(TWebDavAccount account)
    {
        QFETCH(TWebDavUploadMode, mode);
        account.uploadMode = mode;
        return account;
    }

    // Returns null when the server is not installed or not running, which DD_SERVER turns into a
    // failed row, not a skipped one. The map keeps ownership of the server returned.
    WebDavTestServer *server()
    {
        QFETCH(WebDavTestServer::Kind, kind);
        QFETCH(bool, tls);
        if (!WebDavTestServer::available(kind))
            return nullptr;
        // The index operator adds an empty pointer for a new key, and the reference lets the
        // assignment below store the server in the map itself.
        auto &s = m_servers[key(kind, tls)];
        if (!s) {
            s = std::make_unique<WebDavTestServer>(kind, tls);
            // A server that failed to start stays in the map. Later rows with the same key find it
            // there, do not try again and get null from the isRunning() check, so the warning is
            // printed once for each key.
            if (!s->start())
                qWarning().noquote() << s->errorText();
        }
        return s->isRunning() ? s.get() : nullptr;
    }

    // A fresh folder on the server for one test row, made through the
    // server (rclone caches the folders it listed).
    QString freshFolder(WebDavTestServer *s)
    {
        const QString name = QStringLiteral("Notes%1").arg(++m_folders);
        // The account with an empty name addresses the server's top folder, where the new one is
        // made. An empty result means that the server did not make it.
        return TWebDavClient(s->account(QString())).makeFolder(name).ok() ? name : QString();
    }

private slots:
    // Ends the shared servers after the last test, while the test object is still in use, and not
    // only when its members are destroyed.
    void cleanupTestCase() { m_servers.clear(); }

    void roundTrip_data() { serverRows(); }
    // Follows one file through its life: created, listed, read, replaced, protected from a stale
    // removal, and removed. The ETag from each write is what the next conditional step depends on.
    void roundTrip()
    {
        DD_SERVER(s);
        const QString folder = freshFolder(s);
        TWebDavClient dav(s->account(folder));

        QVERIFY(dav.makeFolder(QStringLiteral("Work")).ok());
        // The trailing slash makes no difference to which folder is meant, and making it twice is
        // no error, so a caller need not look first.
        QVERIFY2(dav.makeFolder(QStringLiteral("Work/")).ok(), "an existing folder is Ok");
        const TWebDavPutReply created =
                dav.put(QStringLiteral("Work/a.md"), "first", QString(), true);
        // An empty ETag with the last argument true asks for a new file only; the update further
        // down passes an ETag and false to replace a known version.
        QVERIFY2(created.ok(), qPrintable(created.message));
        QVERIFY(!created.etag.isEmpty());
        QCOMPARE(fileOnDisk(s->folderOnDisk(folder) + QStringLiteral("/Work/a.md")),
                 QByteArray("first"));

        const TWebDavListing top = dav.list(QString());
        QVERIFY2(top.ok(), qPrintable(top.message));
        // Only direct children are listed: Work/ appears with the slash that marks a folder, and
        // Work/a.md inside it does not.
        QCOMPARE(paths(top), QStringList { QStringLiteral("Work/") });
        QVERIFY(entry(top, QStringLiteral("Work/"))->isFolder);
        const TWebDavListing work = dav.list(QStringLiteral("Work"));
        // Paths stay relative to the account's folder, not to the folder listed, so the result is
        // Work/a.md and can be passed straight to get() or remove().
        QCOMPARE(paths(work), QStringList { QStringLiteral("Work/a.md") });
        const TWebDavEntry *a = entry(work, QStringLiteral("Work/a.md"));
        // The ETag from the upload and the one from the listing must be the same text, or a file
        // just uploaded would look changed at the next listing. The size is the five bytes of
        // "first".
        QCOMPARE(a->etag, created.etag);
        QCOMPARE(a->size, 5);
        QVERIFY(!a->isFolder);
        QVERIFY(a->modified.isValid());

        const TWebDavFile got = dav.get(QStringLiteral("Work/a.md"));
        QVERIFY(got.ok());
        QCOMPARE(got.body, QByteArray("first"));

        // Right after a write Apache's ETag is weak for a second; the
        // conditional update still goes through.
        const TWebDavPutReply updated =
                dav.put(QStringLiteral("Work/a.md"), "second, longer", created.etag, false);
        QVERIFY2(updated.ok(), qPrintable(updated.message));
        QVERIFY(!updated.etag.isEmpty());
        QVERIFY(updated.etag != created.etag);
        QCOMPARE(dav.get(QStringLiteral("Work/a.md")).body, QByteArray("second, longer"));

        // The update replaced created.etag, so a removal that still names it must be refused and
        // leave the newer text in place; only updated.etag removes the file.
        const TWebDavReply stale = dav.remove(QStringLiteral("Work/a.md"), created.etag);
        QCOMPARE(stale.status, TWebDavStatus::PreconditionFailed);
        QVERIFY(QFile::exists(s->folderOnDisk(folder) + QStringLiteral("/Work/a.md")));
        QVERIFY(dav.remove(QStringLiteral("Work/a.md"), updated.etag).ok());
        QCOMPARE(dav.get(QStringLiteral("Work/a.md")).status, TWebDavStatus::NotFound);
        // Nothing but the file ever showed: no staging file is left.
        QCOMPARE(QDir(s->folderOnDisk(folder) + QStringLiteral("/Work"))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        // The requests above, the refused removal and the 404 included, went over a single
        // connection, so an error answer must not make the client drop it.
        QCOMPARE(dav.connectionsOpened(), 1);
    }

    void namesThatNeedEncoding_data() { serverRows(); }
    void namesThatNeedEncoding()
    {
        DD_SERVER(s);
        const QString folder = freshFolder(s);
        TWebDavClient dav(s->account(folder));
        // Unencoded, # would start a fragment, ? a query and % an escape, and the request would
        // reach another path. The umlauts check the UTF-8 form.
        const QStringList names { QStringLiteral("with space.md"), QStringLiteral("Grüße.md"),
                                  QStringLiteral("a#b.md"),        QStringLiteral("what?.md"),
                                  QStringLiteral("100%.md"),       QStringLiteral("plus+&=.md") };
        QVERIFY(dav.makeFolder(QStringLiteral("Ä b#?%")).ok());
        // Looking on disk shows that the server decoded the name. A name escaped twice could still
        // pass a round trip through the client alone.
        QVERIFY(QFileInfo(s->folderOnDisk(folder) + QStringLiteral("/Ä b#?%")).isDir());
        QStringList expected { QStringLiteral("Ä b#?%/") };
        for (const QString &name : names) {
            const TWebDavPutReply r = dav.put(name, name.toUtf8(), QString(), true);
            QVERIFY2(r.ok(), qPrintable(name + QStringLiteral(": ") + r.message));
            QCOMPARE(fileOnDisk(s->folderOnDisk(folder) + QLatin1Char('/') + name), name.toUtf8());
            // The same names again below a folder that needs encoding itself. Each file holds its
            // own path as its text, so two names that ended up as one file would show.
            const QString inner = QStringLiteral("Ä b#?%/") + name;
            QVERIFY(dav.put(inner, inner.toUtf8(), QString(), true).ok());
            QCOMPARE(dav.get(inner).body, inner.toUtf8());
            expected << name;
        }
        // Seven entries: the folder and six files. The copies inside the folder belong to the
        // second listing, which has six.
        expected.sort();
        const TWebDavListing l = dav.list(QString());
        QVERIFY(l.ok());
        QCOMPARE(paths(l), expected);
        const TWebDavListing inner = dav.list(QStringLiteral("Ä b#?%/"));
        QCOMPARE(inner.entries.size(), names.size());
        QVERIFY(inner.entries.first().path.startsWith(QStringLiteral("Ä b#?%/")));
    }

    // A stale If-Match and If-None-Match: * on an existing file are refused
    // by every server, whether it checks the conditions itself (Apache) or
    // the client checks them around a staged upload (rclone).
    void conditionalPut_data() { serverRows(false, true); }
    void conditionalPut()
    {
        DD_SERVER(s);
        const QString folder = freshFolder(s);
        QFETCH(TWebDavUploadMode, mode);
        TWebDavClient dav(withMode(s->account(folder)));
        const QString disk = s->folderOnDisk(folder) + QStringLiteral("/n.md");
        const TWebDavPutReply first = dav.put(QStringLiteral("n.md"), "mine", QString(), true);
        QVERIFY(first.ok());
        // Auto uploads directly on Apache only. The rclone rows and the forced staged row must
        // report false, which proves that the rows really take different ways.
        QCOMPARE(dav.uploadsDirect(),
                 mode == TWebDavUploadMode::Auto && s->kind() == WebDavTestServer::Kind::Apache);

        // The client asks for a new file although its own first upload is there. Status, code and
        // untouched text must be the same whichever side checks the condition.
        const TWebDavPutReply again = dav.put(QStringLiteral("n.md"), "again", QString(), true);
        QCOMPARE(again.status, TWebDavStatus::PreconditionFailed);
        QCOMPARE(again.httpCode, 412);
        QCOMPARE(fileOnDisk(disk), QByteArray("mine"));

        // Changed elsewhere: a newer ETag on the server.
        QTest::qWait(1100);
        // A second client plays the other computer. The wait before it passes the first second, in
        // which Apache's ETags are weak, and its upload makes first.etag stale for the first
        // client.
        TWebDavClient other(withMode(s->account(folder)));
        const TWebDavPutReply theirs =
                other.put(QStringLiteral("n.md"), "theirs", first.etag, false);
        QVERIFY2(theirs.ok(), qPrintable(theirs.message));
        const TWebDavPutReply stale = dav.put(QStringLiteral("n.md"), "stale", first.etag, false);
        QCOMPARE(stale.status, TWebDavStatus::PreconditionFailed);
        QVERIFY(!stale.message.isEmpty());
        QCOMPARE(fileOnDisk(disk), QByteArray("theirs"));
        // A file deleted elsewhere does not match either.
        QVERIFY(other.remove(QStringLiteral("n.md"), theirs.etag).ok());
        // theirs.etag was right for the last version, but the file is gone. An update must not
        // bring it back, since that would undo a deletion made elsewhere.
        QCOMPARE(dav.put(QStringLiteral("n.md"), "stale", theirs.etag, false).status,
                 TWebDavStatus::PreconditionFailed);
        QVERIFY(!QFile::exists(disk));
        // Hidden files are included because staging names start with a dot; a refused staged
        // upload must clear its temporary file away too.
        QCOMPARE(QDir(s->folderOnDisk(folder))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void wrongLoginAndMissingFolder_data() { serverRows(); }
    void wrongLoginAndMissingFolder()
    {
        DD_SERVER(s);
        const QString folder = freshFolder(s);
        TWebDavAccount wrong = s->account(folder);
        wrong.password = QStringLiteral("wrong password");
        TWebDavClient bad(wrong);
        // Both replies are turned into the common TWebDavReply so that reading and writing go
        // through the same checks.
        for (const TWebDavReply &r :
             { TWebDavReply(bad.list(QString())),
               TWebDavReply(bad.put(QStringLiteral("x.md"), "x", QString(), true)) }) {
            QCOMPARE(r.status, TWebDavStatus::Unauthorized);
            QCOMPARE(r.httpCode, 401);
            QCOMPARE(r.message,
                     QStringLiteral("The server refused the user name or password (401)"));
        }
        QVERIFY(!QFile::exists(s->folderOnDisk(folder) + QStringLiteral("/x.md")));
        // Only the account's login counts, not one typed into the address.
        TWebDavAccount typed = s->account(folder);
        // The login in the address is wrong while the account's user and password are right, so
        // the listing succeeds only if the client ignores the address's login.
        typed.folderUrl.setUserInfo(QStringLiteral("mallory:guess"));
        QVERIFY(TWebDavClient(typed).list(QString()).ok());

        // Here the account's own folder is missing, not a file below it, so the listing of the
        // empty path already gets the 404.
        TWebDavClient dav(s->account(folder + QStringLiteral("/Missing")));
        const TWebDavListing l = dav.list(QString());
        QCOMPARE(l.status, TWebDavStatus::NotFound);
        QCOMPARE(l.message, QStringLiteral("The file or folder is not on the server (404)"));
        // Apache says 409 for a file in a missing folder, rclone 404.
        const TWebDavPutReply p = dav.put(QStringLiteral("x.md"), "x", QString(), true);
        QVERIFY2(p.status == TWebDavStatus::Conflict || p.status == TWebDavStatus::NotFound,
                 qPrintable(p.message));
        // One call makes one folder level. With the parent No missing, both servers answer with a
        // conflict, so a caller has to make the parents first, from the top down.
        QCOMPARE(TWebDavClient(s->account(folder)).makeFolder(QStringLiteral("No/Deeper")).status,
                 TWebDavStatus::Conflict);
    }

    void untrustedCertificate_data() { serverRows(true); }
    void untrustedCertificate()
    {
        DD_SERVER(s);
        TWebDavAccount account = s->account(QString());
        // Takes away the file that vouches for the test server's certificate; the connection must
        // then fail before any listing is read.
        account.caFile.clear();
        const TWebDavListing l = TWebDavClient(account).list(QString());
        QCOMPARE(l.status, TWebDavStatus::TlsError);
        QCOMPARE(l.message, QStringLiteral("The server's certificate is not trusted"));
        // Another server's certificate is no better.
        WebDavTestServer other(s->kind(), true);
        // A second server of the same kind has a certificate file of its own. Having some file set
        // is not enough; it must match the server that answers.
        QVERIFY2(other.start(), qPrintable(other.errorText()));
        account.caFile = other.caFile();
        QCOMPARE(TWebDavClient(account).list(QString()).status, TWebDavStatus::TlsError);
        // A plain request to the TLS port is no WebDAV answer.
        account.folderUrl.setScheme(QStringLiteral("http"));
        // Only the scheme changes, the port stays the TLS one. Which error comes back is left
        // open, as the two servers may answer differently.
        QVERIFY(!TWebDavClient(account).list(QString()).ok());
    }

    // A dead server is a network error at once, a frozen one when the
    // timeout runs out; either way the next request after it comes back
    // works on the same client.
    void deadAndFrozenServer_data() { serverRows(); }
    void deadAndFrozenServer()
    {
        QFETCH(WebDavTestServer::Kind, kind);
        QFETCH(bool, tls);
        WebDavTestServer s(kind, tls);
        QVERIFY2(s.start(), qPrintable(s.errorText()));
        TWebDavAccount account = s.account(QString());
        // The time limits further down are built on these two seconds.
        account.timeoutSeconds = 2;
        TWebDavClient dav(account);
        // Leaves the client with a connection already used, so the kill also tests how it copes
        // with a connection that died between two requests.
        QVERIFY(dav.list(QString()).ok());

        s.kill();
        QElapsedTimer t;
        t.start();
        const TWebDavListing dead = dav.list(QString());
        QCOMPARE(dead.status, TWebDavStatus::NetworkError);
        QVERIFY(!dead.message.isEmpty());
        // Less than the timeout of two seconds, so the failure came from the broken connection and
        // not from waiting.
        QVERIFY(t.elapsed() < 2000);

        // The client keeps the address it was given at the start, so the server has to come back
        // on the same one.
        QVERIFY2(s.start(), qPrintable(s.errorText()));
        QVERIFY(dav.list(QString()).ok());
        // Read after the restart, because the killed process had another id. A stopped process
        // keeps its port open but answers nothing, which leaves only the timeout to end the
        // request.
        const qint64 pid = s.processId();
        ::kill(pid_t(pid), SIGSTOP);
        t.restart();
        const TWebDavPutReply frozen = dav.put(QStringLiteral("f.md"), "f", QString(), true);
        // The time is taken before the server goes on, and the server goes on before the first
        // check, because a failed check returns at once and would leave the process frozen.
        const qint64 waited = t.elapsed();
        ::kill(pid_t(pid), SIGCONT);
        QCOMPARE(frozen.status, TWebDavStatus::NetworkError);
        QCOMPARE(frozen.message, QStringLiteral("The server did not answer in time"));
        // One timeout, not one for each request of a staged upload.
        QVERIFY2(waited >= 1500 && waited < 3500, qPrintable(QString::number(waited)));
    }

    // The server dies while a large upload replaces a file: the file keeps
    // its old text, whether the server stages the upload itself (Apache)
    // or the client does (rclone).
    void serverKilledDuringUpload_data() { serverRows(false, true); }
    void serverKilledDuringUpload()
    {
        QFETCH(WebDavTestServer::Kind, kind);
        QFETCH(bool, tls);
        WebDavTestServer s(kind, tls);
        QVERIFY2(s.start(), qPrintable(s.errorText()));
        // Made on disk before the first request, so rclone has no older listing cached that lacks
        // the folder.
        QVERIFY(s.makeFolderOnDisk(QStringLiteral("Notes")));
        TWebDavAccount account = withMode(s.account(QStringLiteral("Notes")));
        // Four MiB a second for the twelve MiB below make an upload of about three seconds, long
        // enough to kill the server in the middle of it.
        account.uploadBytesPerSecond = 4 << 20;
        const QString file = s.folderOnDisk(QStringLiteral("Notes")) + QStringLiteral("/big.md");
        TWebDavClient dav(account);
        const TWebDavPutReply old =
                dav.put(QStringLiteral("big.md"), "the old text", QString(), true);
        QVERIFY(old.ok());

        const QByteArray large(12 << 20, 'n');
        TWebDavPutReply cut;
        // put() blocks, so it runs on its own thread. Until the join, dav and cut belong to that
        // thread, and the main one only looks at the disk and kills the server.
        std::thread upload(
                [&] { cut = dav.put(QStringLiteral("big.md"), large, old.etag, false); });
        // Wait until the server has written part of the new body somewhere.
        QElapsedTimer t;
        t.start();
        bool partWritten = false;
        // Ten seconds bound the wait, so a server that never writes gives a failed check and not
        // an endless loop.
        while (!partWritten && t.elapsed() < 10000) {
            QTest::qWait(20);
            const QFileInfoList all = QDir(s.folderOnDisk(QStringLiteral("Notes")))
                                              .entryInfoList(QDir::Files | QDir::Hidden);
            // More than one MiB in some file, hidden ones included, is a staged upload on its way.
            // The old text has 12 bytes, so more than 100 in big.md itself would mean that it is
            // being overwritten in place.
            for (const QFileInfo &f : all)
                partWritten = partWritten || f.size() > (1 << 20);
            partWritten = partWritten || QFileInfo(file).size() > 100;
        }
        // The kill breaks the upload off so that the join can return. No check may stand between
        // the thread's start and the join: its early return would destroy a running thread and end
        // the whole program.
        s.kill();
        upload.join();
        QVERIFY(partWritten);
        QCOMPARE(cut.status, TWebDavStatus::NetworkError);
        QCOMPARE(fileOnDisk(file), QByteArray("the old text"));

        // Reads the file through the restarted server as well, since that is what another computer
        // would be given.
        QVERIFY2(s.start(), qPrintable(s.errorText()));
        const TWebDavFile after = dav.get(QStringLiteral("big.md"));
        QVERIFY(after.ok());
        QCOMPARE(after.body, QByteArray("the old text"));
        // What the cut upload left is not a file the sync reads.
        for (const TWebDavEntry &e : dav.list(QString()).entries)
            QVERIFY2(e.path == QStringLiteral("big.md") || webDavIsTemporaryName(e.path),
                     qPrintable(e.path));
    }

    void oddAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("message");
        // Stores the status as an int to match the column, and the message as UTF-8 text.
        const auto row = [](const char *name, const QByteArray &answer, TWebDavStatus status,
                            const char *message) {
            QTest::newRow(name) << answer << int(status) << QString::fromUtf8(message);
        };
        row("507", FaultHttpServer::status(507), TWebDavStatus::InsufficientStorage,
            "The server's storage is full (507)");
        row("423", FaultHttpServer::status(423), TWebDavStatus::Locked,
            "The file is locked on the server (423)");
        row("500", FaultHttpServer::status(500), TWebDavStatus::ServerError,
            "The server failed to handle the request (500)");
        row("503", FaultHttpServer::status(503), TWebDavStatus::ServerError,
            "The server failed to handle the request (503)");
        row("403", FaultHttpServer::status(403), TWebDavStatus::Unauthorized,
            "The server refused access to the folder (403)");
        row("409", FaultHttpServer::status(409), TWebDavStatus::Conflict,
            "A folder on the server is missing (409)");
        row("302", FaultHttpServer::status(302), TWebDavStatus::OtherHttpError,
            "The server sends the requests elsewhere (302); check the address");
        row("418", FaultHttpServer::status(418), TWebDavStatus::OtherHttpError,
            "The server gave an unexpected answer (418)");
        // No HTTP answer at all. The empty message tells the test to skip the text and check only
        // the status.
        row("not http", "SSH-2.0-OpenSSH\r\n", TWebDavStatus::NetworkError, "");
    }
    void oddAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, expected);
        QFETCH(QString, message);
        FaultHttpServer fault(answer);
        TWebDavAccount account;
        account.folderUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/Notes/").arg(fault.port()));
        account.user = QStringLiteral("u");
        account.password = QStringLiteral("secret-word");
        account.timeoutSeconds = 3;
        // Direct and staged uploads send different requests, yet a caller must get the same status
        // and text from both. With five operations each, a row checks ten replies.
        for (auto mode : { TWebDavUploadMode::Direct, TWebDavUploadMode::Staged }) {
            account.uploadMode = mode;
            TWebDavClient dav(account);
            const QList<TWebDavReply> replies { dav.list(QString()), dav.get(QStringLiteral("a")),
                                                dav.put(QStringLiteral("a"), "x", QString(), true),
                                                dav.remove(QStringLiteral("a"), QString()),
                                                dav.makeFolder(QStringLiteral("f")) };
            for (const TWebDavReply &r : replies) {
                QCOMPARE(int(r.status), expected);
                if (!message.isEmpty())
                    QCOMPARE(r.message, message);
                // Messages are stored and shown, so the password must not appear in one, whatever
                // the server answered.
                QVERIFY(!r.message.contains(QLatin1String("secret-word")));
            }
        }
    }

    void listingsThatAreNotMultiStatus_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // A success code, but not the 207 that a listing has to carry, as when a web page answers
        // at the address.
        QTest::newRow("200 html") << FaultHttpServer::status(200, "<html></html>", "text/html");
        // The right code with XML that breaks off, then well-formed XML with another root: the
        // code alone does not make a listing.
        QTest::newRow("207 broken") << FaultHttpServer::status(
                207, "<d:multistatus xmlns:d=\"DAV:\"><d:response>", "application/xml");
        QTest::newRow("207 other root") << FaultHttpServer::status(207, "<a/>", "application/xml");
    }
    void listingsThatAreNotMultiStatus()
    {
        QFETCH(QByteArray, answer);
        FaultHttpServer fault(answer);
        TWebDavAccount account;
        account.folderUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(fault.port()));
        const TWebDavListing l = TWebDavClient(account).list(QString());
        // Taken as Ok with no entries, such an answer would look like an empty folder, as if the
        // files had been deleted on the server.
        QCOMPARE(l.status, TWebDavStatus::OtherHttpError);
        QVERIFY(l.entries.isEmpty());
    }

    // Hrefs in the forms servers send: a full URL, other encodings, a
    // property the server lacks (404 propstat), entries outside the folder.
    void multiStatusForms()
    {
        // The folder's address holds an encoded space, so the hrefs below can be compared with it
        // in encoded and in plain form.
        const QUrl folder(QStringLiteral("https://h/remote.php/dav/files/Ann%20B/Notes/"));
        // The prefix is x and not the common d, so elements must be found by the DAV: namespace
        // and not by their prefix.
        const QByteArray xml =
                "<?xml version=\"1.0\"?>"
                "<x:multistatus xmlns:x=\"DAV:\" xmlns:o=\"http://owncloud.org/ns\">"
                " <x:response><x:href>/remote.php/dav/files/Ann%20B/Notes/</x:href>"
                "  "
                "<x:propstat><x:prop><x:getetag>\"f1\"</x:getetag><x:resourcetype><x:collection/></"
                "x:resourcetype></x:prop>"
                "   <x:status>HTTP/1.1 200 OK</x:status></x:propstat></x:response>"
                " <x:response><x:href>https://h/remote.php/dav/files/Ann "
                "B/Notes/Gr%C3%BC%C3%9Fe%20%231.md</x:href>"
                "  "
                "<x:propstat><x:prop><x:getetag>W/\"e2\"</x:getetag><x:getcontentlength>12</"
                "x:getcontentlength>"
                "   <x:getlastmodified>Mon, 04 Jan 2027 16:00:05 "
                "GMT</x:getlastmodified><x:resourcetype/></x:prop>"
                "   <x:status>HTTP/1.1 200 OK</x:status></x:propstat>"
                "  <x:propstat><x:prop><x:getetag>\"wrong\"</x:getetag></x:prop><x:status>HTTP/1.1 "
                "404 Not Found</x:status></x:propstat>"
                " </x:response>"
                " <x:response><x:href>/remote.php/dav/files/Ann%20B/Notes/Work</x:href>"
                "  "
                "<x:propstat><x:prop><x:resourcetype><x:collection/></x:resourcetype></"
                "x:prop><x:status>HTTP/1.1 200 OK</x:status></x:propstat></x:response>"
                " <x:response><x:href>/remote.php/dav/files/Ann%20B/Other/x.md</x:href>"
                "  <x:propstat><x:prop><x:getetag>\"o\"</x:getetag></x:prop><x:status>HTTP/1.1 200 "
                "OK</x:status></x:propstat></x:response>"
                "</x:multistatus>";
        const WebDavText::TMultiStatus m = WebDavText::parseMultiStatus(folder, xml);
        QVERIFY(m.valid);
        // Four responses give three entries, because Other/x.md lies outside the folder. The
        // folder itself stays in with an empty path; list() in the tests above does not return it.
        QCOMPARE(m.entries.size(), 3);
        QCOMPARE(m.entries[0].path, QString());
        QCOMPARE(m.entries[0].etag, QStringLiteral("\"f1\""));
        // This href is a full URL with a plain space in "Ann B", where the folder has %20, so both
        // must be decoded before the folder part is cut off. %C3%BC%C3%9F becomes üß and %23
        // becomes #.
        QCOMPARE(m.entries[1].path, QStringLiteral("Grüße #1.md"));
        // The W/ mark of a weak ETag is dropped, and "wrong" is ignored because its propstat has
        // status 404, though it comes later in the response.
        QCOMPARE(m.entries[1].etag, QStringLiteral("\"e2\""));
        QCOMPARE(m.entries[1].size, 12);
        QCOMPARE(m.entries[1].modified, QDateTime(QDate(2027, 1, 4), QTime(16, 0, 5), Qt::UTC));
        // The href came without a slash at the end; the collection type adds it, so folder paths
        // look the same from either kind of server.
        QCOMPARE(m.entries[2].path, QStringLiteral("Work/"));
        QVERIFY(m.entries[2].isFolder);

        // The slash between folder and file stays while %, # and ? become %25, %23 and %3F. The
        // %20 already in the folder's address must not turn into %2520.
        QCOMPARE(WebDavText::encodedUrl(folder, QStringLiteral("a b/100%#?.md")),
                 QByteArray("https://h/remote.php/dav/files/Ann%20B/Notes/a%20b/100%25%23%3F.md"));
        // The name must match as a whole: X is not a hex digit, a name without the leading dot
        // could be a user's own file, and .davfs.tmp needs something after it. A wrong match would
        // hide a real note from the sync.
        QVERIFY(webDavIsTemporaryName(QStringLiteral("x/.a.md.upload-0123abcd")));
        QVERIFY(!webDavIsTemporaryName(QStringLiteral(".a.md.upload-0123abcX")));
        QVERIFY(!webDavIsTemporaryName(QStringLiteral("a.md.upload-0123abcd")));
        QVERIFY(webDavIsTemporaryName(QStringLiteral("Work/.davfs.tmpAb12Cd")));
        QVERIFY(!webDavIsTemporaryName(QStringLiteral(".davfs.tmp")));
    }
};

DD_TEST_GUILESS_MAIN(TestSyncWebDav)
#include "tst_sync_webdav.moc"
