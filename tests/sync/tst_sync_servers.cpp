// Two computers syncing their notes through one real WebDAV server on
// 127.0.0.1 (Apache's mod_dav_fs over http, rclone over https), each with
// its own database and its own client, and the same cases against the
// in-memory server the engine's own tests use, so that a difference
// between the fake and a real server shows as a failing row.

#include "FakeWebDav.h"
#include "FaultHttpServer.h"
#include "SyncProfile.h"
#include "TestMain.h"
#include "WebDavTestServer.h"

#include "sync/uWebDavClient.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <signal.h>

#include <functional>
#include <memory>
#include <thread>

namespace {
enum class Backend { Fake, Apache, Rclone };

// A server on which something else happens just before an upload.
class ElsewhereDav : public IWebDav
{
public:
    explicit ElsewhereDav(IWebDav &dav) : m_dav(dav) { }
    std::function<void(const QString &path)> beforePut;

    TWebDavListing list(const QString &folder) override { return m_dav.list(folder); }
    TWebDavFile get(const QString &path) override { return m_dav.get(path); }
    TWebDavPutReply put(const QString &path, const QByteArray &body, const QString &ifMatch,
                        bool mustBeNew) override
    {
        if (beforePut)
            beforePut(path);
        return m_dav.put(path, body, ifMatch, mustBeNew);
    }
    TWebDavReply remove(const QString &path, const QString &ifMatch) override
    {
        return m_dav.remove(path, ifMatch);
    }
    TWebDavReply makeFolder(const QString &path) override { return m_dav.makeFolder(path); }

private:
    IWebDav &m_dav;
};
} // namespace

Q_DECLARE_METATYPE(Backend)

class TestSyncServers : public QObject
{
    Q_OBJECT
    const TestEnvironment &m_env = TestMain::environment();
    Backend m_backend = Backend::Fake;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeWebDav> m_fake;
    std::unique_ptr<WebDavTestServer> m_server;
    std::unique_ptr<TWebDavClient> m_clientA, m_clientB;
    std::unique_ptr<Profile> m_a, m_b;

    bool real() const { return m_backend != Backend::Fake; }
    IWebDav &dav(const Profile *p)
    {
        if (!real())
            return *m_fake;
        return p == m_a.get() ? *m_clientA : *m_clientB;
    }
    TSyncResult sync(Profile *p) { return p->sync(dav(p)); }

    // The server stops answering, and answers again later with what it had.
    void serverDown()
    {
        if (real())
            m_server->stop();
        else
            m_fake->offline = true;
    }
    void serverUp()
    {
        if (real())
            QVERIFY2(m_server->start(), qPrintable(m_server->errorText()));
        else
            m_fake->offline = false;
    }
    // Whether the server holds this file (path below the notes folder).
    bool remoteHas(const QString &path) const
    {
        if (!real())
            return m_fake->files.contains(path);
        return QFile::exists(m_server->folderOnDisk("Notes") + u'/' + path);
    }
    QByteArray remoteBody(const QString &path) const
    {
        if (!real())
            return m_fake->files.value(path).body;
        QFile f(m_server->folderOnDisk("Notes") + u'/' + path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void checkInStep()
    {
        QCOMPARE(m_a->integrity(), QStringLiteral("ok"));
        QCOMPARE(m_b->integrity(), QStringLiteral("ok"));
        QCOMPARE(m_a->notes(), m_b->notes());
    }
    void syncBoth()
    {
        for (Profile *p : { m_a.get(), m_b.get(), m_a.get() }) {
            const TSyncResult r = sync(p);
            QVERIFY2(r.ok(), qPrintable(p->name + QStringLiteral(": ") + r.message));
        }
        checkInStep();
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::newRow("fake") << Backend::Fake;
        QTest::newRow("apache http") << Backend::Apache;
        QTest::newRow("rclone https") << Backend::Rclone;
    }

    void init()
    {
        QFETCH_GLOBAL(Backend, backend);
        m_backend = backend;
        m_dir = std::make_unique<QTemporaryDir>(m_env.home() + QStringLiteral("/syncXXXXXX"));
        if (real()) {
            const auto kind = backend == Backend::Apache ? WebDavTestServer::Kind::Apache
                                                         : WebDavTestServer::Kind::Rclone;
            if (!WebDavTestServer::available(kind))
                QSKIP("The WebDAV server is not installed (scripts/bootstrap).");
            m_server = std::make_unique<WebDavTestServer>(kind, backend == Backend::Rclone);
            QVERIFY2(m_server->start(), qPrintable(m_server->errorText()));
            m_clientA = std::make_unique<TWebDavClient>(m_server->account("Notes"));
            m_clientB = std::make_unique<TWebDavClient>(m_server->account("Notes"));
        } else {
            m_fake = std::make_unique<FakeWebDav>();
        }
        m_a = std::make_unique<Profile>(QStringLiteral("alpha"), m_dir->path());
        m_b = std::make_unique<Profile>(QStringLiteral("beta"), m_dir->path());
    }
    void cleanup()
    {
        m_a.reset();
        m_b.reset();
        m_clientA.reset();
        m_clientB.reset();
        m_server.reset();
        m_fake.reset();
    }

    void aNoteLivesOnBoth()
    {
        const QString id = "2027010409300012";
        m_a->create(id, "<p>Buy <b>bread</b></p><p>and milk</p>");
        m_a->create("2027010409300013", "<p>Other</p>", 2);
        syncBoth();
        QCOMPARE(m_b->notes().size(), 2);
        QVERIFY(remoteBody("Work/Buy bread.md").contains("**bread**"));
        QVERIFY(remoteHas(".dudodiredur/" + id + ".json"));

        m_b->edit(id, "<p>Buy <i>bread</i></p><p>and honey</p>");
        syncBoth();
        QCOMPARE(m_a->plainText(id), QStringLiteral("Buy bread\nand honey"));

        QVERIFY(TNotesStore(m_a->connection()).setGroup(id, 2));
        m_a->move(id, QRect(700, 400, 300, 90));
        syncBoth();
        QVERIFY(!remoteHas("Work/Buy bread.md"));
        QVERIFY(remoteHas("Home/Buy bread.md"));

        QVERIFY(TNotesStore(m_b->connection()).setLockData(id, "0123456789ABCDEF0123456789ABCDEF"));
        syncBoth();
        QCOMPARE(remoteBody("Home/Locked note.md"), QByteArray("Locked note\n"));
        QCOMPARE(m_a->plainText(id), QStringLiteral("Buy bread\nand honey"));

        m_a->remove(id);
        syncBoth();
        QCOMPARE(m_b->notes().size(), 1);
        QCOMPARE(m_b->recycled(), 1);
        QVERIFY(!remoteHas("Home/Locked note.md"));
        QVERIFY(!remoteHas(".dudodiredur/" + id + ".json"));

        m_b->restoreNewest("2027010410000000");
        syncBoth();
        QCOMPARE(m_a->notes().size(), 2);
        QVERIFY(m_a->plainTexts().contains("Buy bread\nand honey"));

        // Nothing left to do: the next runs change nothing on either side.
        const QMap<QString, QString> before = m_a->notes();
        QVERIFY(sync(m_a.get()).ok());
        const TSyncResult quiet = sync(m_a.get());
        QCOMPARE(quiet.outcome, TSyncResult::Outcome::Unchanged);
        QCOMPARE(m_a->notes(), before);
    }

    void bothEditWhileTheServerIsDown()
    {
        const QString id = "2027010409300012";
        m_a->create(id, "<p>Meeting</p>");
        syncBoth();
        serverDown();
        m_a->edit(id, "<p>Meeting at ten</p>");
        m_b->edit(id, "<p>Meeting at noon</p>");
        for (Profile *p : { m_a.get(), m_b.get() }) {
            const TSyncResult r = sync(p);
            QCOMPARE(r.outcome, TSyncResult::Outcome::Failed);
            QCOMPARE(r.status, TWebDavStatus::NetworkError);
        }
        serverUp();
        syncBoth();
        QCOMPARE(m_a->notes().size(), 2);
        for (Profile *p : { m_a.get(), m_b.get() }) {
            const QStringList texts = p->plainTexts();
            QVERIFY2(texts.contains("Meeting at noon"), qPrintable(texts.join(" / ")));
            QVERIFY2(texts.contains("Meeting at ten (conflicted copy, alpha)"),
                     qPrintable(texts.join(" / ")));
        }
    }

    // Days without the server: edits, a deletion, a new note, a move and a
    // restore on one side, an edit on the other, all carried over.
    void offlineForDays()
    {
        m_a->create("2027010409300012", "<p>Stays</p>");
        m_a->create("2027010409300013", "<p>Goes</p>");
        m_a->create("2027010409300014", "<p>Changes</p>", 2);
        m_a->create("2027010409300015", "<p>Beta edits this</p>", 3);
        syncBoth();
        serverDown();
        m_a->edit("2027010409300014", "<p>Changes, day one</p>");
        QVERIFY(!sync(m_a.get()).ok());
        m_a->remove("2027010409300013");
        m_a->create("2027010409300016", "<p>New on day two</p>", 3);
        m_b->edit("2027010409300015", "<p>Beta edits this</p><p>on day two</p>");
        QVERIFY(!sync(m_b.get()).ok());
        m_a->edit("2027010409300014", "<p>Changes, day three</p>");
        QVERIFY(TNotesStore(m_a->connection()).setGroup("2027010409300014", 3));
        m_a->restoreNewest("2027010409300017");
        QVERIFY(!sync(m_a.get()).ok());
        serverUp();
        syncBoth();
        QCOMPARE(m_b->plainTexts(),
                 QStringList({ "Stays", "Changes, day three", "Beta edits this\non day two",
                               "New on day two", "Goes" }));
        QCOMPARE(m_b->recycled(), 1);
        QVERIFY(remoteHas("Ideas/Changes, day three.md"));
        QVERIFY(!remoteHas("Home/Changes.md"));
    }

    // A group's folder removed elsewhere between the listing and the
    // upload: 409 on Apache, 404 on rclone; the folder is made again.
    void folderGoneBeforeTheUpload()
    {
        m_a->create("2027010409300012", "<p>First</p>");
        syncBoth();
        m_b->create("2027010409300013", "<p>An idea</p>", 3);
        ElsewhereDav racing(dav(m_b.get()));
        int removed = 0;
        racing.beforePut = [&](const QString &path) {
            if (!path.startsWith("Ideas/") || removed++)
                return;
            if (real())
                QVERIFY(dav(m_a.get()).remove("Ideas/", QString()).ok());
            else
                m_fake->removeFolder("Ideas/");
        };
        const TSyncResult r = m_b->sync(racing);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(removed, 2);
        QVERIFY(remoteHas("Ideas/An idea.md"));
        syncBoth();
        QCOMPARE(m_a->notes().size(), 2);
    }

    void thousandNotes()
    {
        if (m_backend != Backend::Apache)
            QSKIP("One server is enough for the many notes.");
        {
            TTransaction transaction(m_a->connection());
            for (int i = 0; i < 1000; ++i)
                m_a->create(QString("2027%1").arg(i, 12, 10, QChar('0')),
                            QString("<p>Note %1</p><p>text</p>").arg(i), 1 + i % 3);
            QVERIFY(transaction.commit());
        }
        QElapsedTimer timer;
        timer.start();
        const TSyncResult up = sync(m_a.get());
        const qint64 upMs = timer.restart();
        QVERIFY2(up.ok(), qPrintable(up.message));
        QCOMPARE(up.uploaded, 1000);
        const TSyncResult down = sync(m_b.get());
        const qint64 downMs = timer.restart();
        QVERIFY2(down.ok(), qPrintable(down.message));
        QCOMPARE(down.downloaded, 1000);
        checkInStep();
        qInfo("1000 notes on Apache: up %lld ms, down %lld ms", upMs, downMs);
    }

    // A note only moved on screen: its note file goes, its Markdown stays
    // the file it was on the server, and the other computer takes the note
    // exactly.
    void aMoveSendsOnlyTheNoteFile()
    {
        if (m_backend != Backend::Apache)
            QSKIP("Counted on Apache, the server that checks If-Match itself.");
        const QString id = "2027010409300012";
        m_a->create(id, "<p>Buy <b>bread</b></p><p>and milk</p>");
        syncBoth();
        QVERIFY(sync(m_a.get()).ok());
        // Past Apache's first second, in which its ETags are weak and it
        // refuses If-Match.
        QTest::qSleep(1100);
        const QString md = m_server->folderOnDisk("Notes") + "/Work/Buy bread.md";
        const QDateTime written = QFileInfo(md).lastModified();
        QVERIFY(written.isValid());

        m_a->move(id, QRect(700, 400, 320, 90));
        const int before = m_clientA->requestsSent();
        const TSyncResult r = sync(m_a.get());
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.uploaded, 1);
        // The listing, the note file's PUT and the look-up of its new ETag.
        QCOMPARE(m_clientA->requestsSent() - before, 3);
        QCOMPARE(QFileInfo(md).lastModified(), written);
        syncBoth();
        QCOMPARE(m_b->notes().size(), 1);
    }

    // The server is killed while a large note goes up: the file on the
    // server stays the old one, the note here stays, and the next run
    // carries it over.
    void serverKilledDuringAnUpload()
    {
        if (!real())
            QSKIP("A real server to kill.");
        const QString id = "2027010409300012";
        m_a->create(id, "<p>Long</p><p>short for now</p>");
        m_a->create("2027010409300013", "<p>Other</p>");
        syncBoth();
        const QByteArray oldMd = remoteBody("Work/Long.md");
        QVERIFY(oldMd.contains("short for now"));

        QString big = "<p>Long</p>";
        for (int i = 0; i < 4000; ++i)
            big += QString("<p>line %1 of a long note typed on alpha</p>").arg(i);
        m_a->edit(id, big);
        const QMap<QString, QString> typed = m_a->notes();
        TWebDavAccount slow = m_server->account("Notes");
        slow.uploadBytesPerSecond = 100 * 1000;
        slow.timeoutSeconds = 5;
        TWebDavClient slowClient(slow);
        const qint64 pid = m_server->processId();
        QVERIFY(pid > 0);
        // The Markdown (about 170 kB) takes over a second at this rate.
        std::thread killer([pid] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            ::kill(pid_t(pid), SIGKILL);
        });
        QElapsedTimer timer;
        timer.start();
        const TSyncResult cut = m_a->sync(slowClient);
        killer.join();
        // The run was still going when the server died: in the PUT, the
        // only slow request.
        QVERIFY(timer.elapsed() >= 650);
        QVERIFY(slowClient.requestsSent() >= 2);
        QCOMPARE(cut.outcome, TSyncResult::Outcome::Failed);
        QCOMPARE(cut.status, TWebDavStatus::NetworkError);
        QCOMPARE(m_a->notes(), typed);
        QCOMPARE(m_a->integrity(), QStringLiteral("ok"));
        m_server->kill();
        QCOMPARE(remoteBody("Work/Long.md"), oldMd);

        serverUp();
        // What the dead upload left on the server is no note.
        QStringList leftovers;
        QDirIterator files(m_server->folderOnDisk("Notes"), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (webDavIsTemporaryName(path))
                leftovers << path;
        }
        // rclone's staged upload usually leaves its cut temporary file beside
        // the note (Apache removes its own), though on a busy machine the
        // server may die before it made one. Where one is there, the syncs
        // below must take it for no note.
        if (m_backend == Backend::Rclone && leftovers.isEmpty())
            qInfo("rclone died before it made its temporary file");
        syncBoth();
        QCOMPARE(m_b->notes().size(), 2);
        QCOMPARE(m_b->notes(), typed);
        QVERIFY(m_b->plainText(id).contains("line 3999 of a long note"));
    }

    void storageFull()
    {
        if (!real())
            QSKIP("The fake server's failures are the engine test's.");
        m_a->create("2027010409300012", "<p>Waits</p>");
        m_a->create("2027010409300013", "<p>Waits too</p>", 2);
        const QMap<QString, QString> before = m_a->notes();
        FaultHttpServer full(FaultHttpServer::status(507, "Insufficient Storage"));
        TWebDavAccount account = m_server->account("Notes");
        account.folderUrl = QUrl(QString("http://127.0.0.1:%1/Notes/").arg(full.port()));
        account.caFile.clear();
        TWebDavClient client(account);
        const TSyncResult r = m_a->sync(client);
        QCOMPARE(r.outcome, TSyncResult::Outcome::Failed);
        QCOMPARE(r.status, TWebDavStatus::InsufficientStorage);
        QCOMPARE(r.httpCode, 507);
        QVERIFY(!r.message.isEmpty());
        QCOMPARE(m_a->notes(), before);
        syncBoth();
        QCOMPARE(m_b->notes(), before);
    }

    void wrongPassword()
    {
        if (!real())
            QSKIP("A real server to refuse the login.");
        m_a->create("2027010409300012", "<p>Private</p>");
        const QMap<QString, QString> before = m_a->notes();
        TWebDavAccount account = m_server->account("Notes");
        account.password = "wrong horse";
        TWebDavClient client(account);
        const TSyncResult r = m_a->sync(client);
        QCOMPARE(r.outcome, TSyncResult::Outcome::Failed);
        QCOMPARE(r.status, TWebDavStatus::Unauthorized);
        QCOMPARE(r.httpCode, 401);
        QVERIFY(!r.message.contains("wrong horse"));
        QCOMPARE(m_a->notes(), before);
        QVERIFY(!remoteHas("Work/Private.md"));
        syncBoth();
        QCOMPARE(m_b->notes(), before);
    }
};

DD_TEST_MAIN(TestSyncServers)
#include "tst_sync_servers.moc"
