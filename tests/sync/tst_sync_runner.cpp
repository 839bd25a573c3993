// The runner the program syncs with: the folder address it makes from the
// settings, and one run through the real WebDAV client against a real
// server (a note sent, a wrong password, a run asked to stop first).

#include "TestMain.h"
#include "WebDavTestServer.h"

#include "core/uRunState.h"
#include "platform/uClock.h"
#include "store/uDatabase.h"
#include "store/uNotesStore.h"
#include "sync/uSyncEngineRunner.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

// Checks the two halves of a sync run: turning a server address and a folder name into one URL,
// and running the engine with that URL. The URL half is a table of inputs fed row by row to one
// check. The other half is a single long scenario in which one database, one server and one host
// serve all runs, so each step relies on what the earlier ones left behind and the order can't be
// changed.
class TestSyncRunner : public QObject
{
    Q_OBJECT
private slots:
    void folderUrl_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("nextcloud") << "https://cloud.example/remote.php/dav/files/ann/"
                                   << "Notes"
                                   << "https://cloud.example/remote.php/dav/files/ann/Notes/";
        QTest::newRow("no slash") << "https://h/dav"
                                  << "Notes"
                                  << "https://h/dav/Notes/";
        // The folder is plain text, so its hash has to become %23; left bare it would start a
        // fragment and cut the path short at "My notes ".
        QTest::newRow("space and hash") << "http://127.0.0.1:8080/"
                                        << "My notes #1"
                                        << "http://127.0.0.1:8080/My%20notes%20%231/";
        QTest::newRow("percent and question") << "https://h/"
                                              << "100% done?"
                                              << "https://h/100%25%20done%3F/";
        // Outer slashes of the folder are dropped and inner ones still separate path segments, so
        // "/a/b c/" adds a/b%20c/ with no doubled slash.
        QTest::newRow("nested") << "https://h/"
                                << "/a/b c/"
                                << "https://h/a/b%20c/";
        QTest::newRow("umlaut") << "https://h/"
                                << "Notizen ä"
                                << "https://h/Notizen%20%C3%A4/";
        // Unlike the folder, the server address is already encoded: its %20 must not turn into
        // %2520.
        QTest::newRow("encoded server path kept") << "https://h/files/ann%20b/"
                                                  << "Notes"
                                                  << "https://h/files/ann%20b/Notes/";
        QTest::newRow("query dropped") << "https://h/dav/?x=1#f"
                                       << "N"
                                       << "https://h/dav/N/";
        QTest::newRow("empty folder") << "https://h/dav/"
                                      << ""
                                      << "https://h/dav/";
        QTest::newRow("dot dot") << "https://h/dav/"
                                 << "../other"
                                 << "";
        QTest::newRow("dot") << "https://h/dav/"
                             << "a/./b"
                             << "";
        QTest::newRow("ftp") << "ftp://h/"
                             << "Notes"
                             << "";
        QTest::newRow("no host") << "https:///x"
                                 << "Notes"
                                 << "";
        QTest::newRow("not a url") << "cloud example"
                                   << "Notes"
                                   << "";
    }
    void folderUrl()
    {
        QFETCH(QString, server);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        const std::optional<QUrl> url = SyncAccount::folderUrl(server, folder);
        // Leaves early for refused rows, since the checks below dereference the optional.
        if (expected.isEmpty()) {
            QVERIFY2(!url, qPrintable(url ? url->toString() : QString()));
            return;
        }
        QVERIFY(url);
        // Compares the encoded form because QUrl's toString shows some escapes decoded, such as
        // %20 as a space, which would hide a wrong encoding.
        QCOMPARE(QString::fromUtf8(url->toEncoded()), expected);
        // Another folder or user is another server's state.
        QVERIFY(SyncAccount::serverKey(*url, QStringLiteral("ann"))
                != SyncAccount::serverKey(*url, QStringLiteral("bob")));
    }

    void runsAgainstARealServer()
    {
        if (!WebDavTestServer::available(WebDavTestServer::Kind::Rclone))
            QSKIP("rclone is not installed (scripts/bootstrap)");
        WebDavTestServer server(WebDavTestServer::Kind::Rclone, true);
        QVERIFY2(server.start(), qPrintable(server.errorText()));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("notes.db"));
        QCOMPARE(Database::OpenDatabase(QStringLiteral("runner"), file).status,
                 Database::OpenStatus::Opened);
        {
            // The store lives only in this block, so it is gone before the runs start and before
            // its connection is removed at the end.
            TNotesStore notes((TStoreConnection(QStringLiteral("runner"))));
            QVERIFY(notes.insertNewRow(QStringLiteral("20270104093000"),
                                       QDateTime::currentDateTime(), 1, 0));
            QVERIFY(notes.saveText(QStringLiteral("20270104093000"), "Call the plumber", 1, false));
        }
        TRunState run;
        // The host gets the path of the database file, not the connection opened above, and is
        // shared by all the runners made below.
        auto host = std::make_shared<TSyncEngineHost>(file, run, TClock::system(), nullptr);
        host->setLocalSettings(10, 1);
        host->setCaFile(server.caFile());
        TSyncSettings settings;
        settings.Enabled = true;
        settings.ServerUrl = server.url().toString();
        settings.User = server.user();
        settings.Folder = QStringLiteral("Shared notes");

        // Asked to stop before it began: nothing is sent.
        std::atomic<bool> stop { true };
        // Settings and password are already right here, so the stop flag is the only thing that
        // can make this run fail.
        TSyncOutcome outcome =
                TSyncEngineHost::makeRunner(host, settings, server.password())->runOnce(stop);
        QVERIFY(!outcome.ok);
        QVERIFY(!QFileInfo::exists(server.folderOnDisk(QStringLiteral("Shared notes"))));

        // A wrong password: failed, with a reason, and no password in it.
        stop = false;
        outcome = TSyncEngineHost::makeRunner(host, settings, QStringLiteral("wrong horse"))
                          ->runOnce(stop);
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.message.isEmpty());
        QVERIFY(!outcome.message.contains(QLatin1String("wrong horse")));

        // One upload shows that the two failed runs did not mark the note as sent. The folder on
        // disk, absent after the stopped run, must exist now.
        outcome = TSyncEngineHost::makeRunner(host, settings, server.password())->runOnce(stop);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(outcome.uploaded, 1);
        QVERIFY(outcome.finishedAt.isValid());
        QVERIFY(QFileInfo::exists(server.folderOnDisk(QStringLiteral("Shared notes"))));

        // Nothing changed: the same engine's next run says so.
        outcome = TSyncEngineHost::makeRunner(host, settings, server.password())->runOnce(stop);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        QCOMPARE(outcome.uploaded, 0);

        // An address that cannot be: the runner says so and sends nothing.
        settings.Folder = QStringLiteral("../elsewhere");
        // The same kind of folder as the "dot dot" row above, this time seen through the outcome
        // of a run.
        outcome = TSyncEngineHost::makeRunner(host, settings, server.password())->runOnce(stop);
        QVERIFY(!outcome.ok);
        QVERIFY(outcome.message.contains(QLatin1String("not valid")));
        // Passing false fetches the connection without reopening it. The temporary handle ends
        // with this statement, so none from here is left when removeDatabase is called, which Qt
        // requires.
        QSqlDatabase::database(QStringLiteral("runner"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("runner"));
    }
};

DD_TEST_MAIN(TestSyncRunner)
#include "tst_sync_runner.moc"
