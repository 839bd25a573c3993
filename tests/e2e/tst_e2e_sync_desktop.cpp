// Two users' profiles, each with the real program on an X display of its own
// and a keyring of its own, syncing through one real WebDAV server: what one
// does (typed into its note window, or given on its command line) reaches
// the other, and after every step both databases are sound and hold the
// same notes, in the same groups and with the same locks. A server that is
// stopped, killed halfway, full or given the wrong password costs no one a
// note.

#include "DesktopTools.h"
#include "FaultHttpServer.h"
#include "SyncSide.h"
#include "WebDavTestServer.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace SyncE2e;

Q_DECLARE_METATYPE(WebDavTestServer::Kind)

class TestE2eSync : public QObject
{
    Q_OBJECT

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
        if (!syncedInStep(a, b))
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
        if (!syncedInStep(a, b))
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
        if (!syncedInStep(a, b))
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
        if (!syncedInStep(a, b))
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
        if (!syncedInStep(a, b))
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
