// The sync engine with the real WebDAV client against Apache's mod_dav_fs
// and rclone on 127.0.0.1: the first sync of many notes into an empty
// folder, a sync with nothing changed, a sync of one changed note, one of a
// note only moved on screen, and what the client sends while no sync runs.
// Prints times, the engine's calls by kind and the HTTP requests the client
// really sent.
//
//   build/bench/bench_sync [notes]

#include "WebDavTestServer.h"

#include "core/uRunState.h"
#include "platform/uClock.h"
#include "store/uDatabase.h"
#include "store/uGroupsStore.h"
#include "store/uNotesStore.h"
#include "store/uTransaction.h"
#include "sync/uSyncEngine.h"
#include "sync/uWebDavClient.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Counts what the engine asks of the client, by kind.
class TCountingDav : public IWebDav
{
public:
    // Keeps only a reference, so the client must outlive this object; run declares the client
    // first for that.
    explicit TCountingDav(TWebDavClient &client) : m_client(client) { }
    int lists = 0, gets = 0, puts = 0, removes = 0, folders = 0;

    // Clears the engine's calls only. The client's own request count runs on, which is why a step
    // takes a difference there.
    void reset() { lists = gets = puts = removes = folders = 0; }
    TWebDavListing list(const QString &folder) override
    {
        // Counted before the call is passed on, here and in the methods below, so a call that
        // fails is counted as well.
        ++lists;
        return m_client.list(folder);
    }
    TWebDavFile get(const QString &path) override
    {
        ++gets;
        return m_client.get(path);
    }
    TWebDavPutReply put(const QString &path, const QByteArray &body, const QString &ifMatch,
                        bool mustBeNew) override
    {
        ++puts;
        return m_client.put(path, body, ifMatch, mustBeNew);
    }
    TWebDavReply remove(const QString &path, const QString &ifMatch) override
    {
        ++removes;
        return m_client.remove(path, ifMatch);
    }
    TWebDavReply makeFolder(const QString &path) override
    {
        ++folders;
        return m_client.makeFolder(path);
    }

private:
    TWebDavClient &m_client;
};

// One computer's notes database with three groups.
bool makeProfile(const QString &name, const QString &file)
{
    // The connection stays open under this name after the return. addNotes and the later edits
    // reach the database through the name, and run closes it at the end.
    if (Database::OpenDatabase(name, file).status != Database::OpenStatus::Opened)
        return false;
    TGroupsStore groups { TStoreConnection(name) };
    int order = 0;
    for (const char *groupName : { "Work", "Home", "Ideas" }) {
        TGroupRecord g;
        // The IDs are 1, 2 and 3 while the order numbers are 0, 1 and 2. addNotes relies on these
        // IDs when it spreads the notes over the groups.
        g.ID = order + 1;
        g.Name = g.CustomName = QString::fromLatin1(groupName);
        g.SkinFolder = g.CustomName.toLower();
        g.OrderNumber = order++;
        if (!groups.appendGroup(g))
            return false;
    }
    return true;
}

// Writes all the notes in one transaction, which spares a commit for each row. The first row that
// fails ends it before the commit.
bool addNotes(const QString &name, int count)
{
    const TStoreConnection connection(name);
    TTransaction transaction(connection);
    TNotesStore notes(connection);
    for (int i = 0; i < count; ++i) {
        // Pads the number to twelve digits: 7 becomes 2027000000000007. run edits the notes
        // numbered 7 and 8 by such IDs, so both exist only with a count of nine or more.
        const QString id = QStringLiteral("2027%1").arg(i, 12, 10, QLatin1Char('0'));
        // Goes round the three groups: notes 0, 1, 2 and 3 get groups 1, 2, 3 and 1.
        const int group = 1 + i % 3;
        if (!notes.insertNewRow(id, QDateTime(QDate(2027, 1, 4), QTime(9, 30)), group, 0)
            || !notes.saveText(id,
                               QStringLiteral("<p>Note %1</p><p>A short note, about the size "
                                              "of one on a desktop.</p>")
                                       .arg(i)
                                       .toUtf8(),
                               group, false))
            return false;
    }
    return transaction.commit().ok();
}

// Puts the engine's calls next to the HTTP requests, so that requests beyond the engine's own
// calls show up. The error text is added only when the run failed.
void print(const char *server, const char *step, qint64 ms, const TSyncResult &r,
           const TCountingDav &calls, int http)
{
    std::printf("%-13s %-22s %7lld ms  %-9s engine: %4d PROPFIND %4d GET %4d PUT %3d DELETE "
                "%2d MKCOL  http requests: %5d%s%s\n",
                server, step, static_cast<long long>(ms), r.ok() ? "ok" : "FAILED", calls.lists,
                calls.gets, calls.puts, calls.removes, calls.folders, http, r.ok() ? "" : "  ",
                r.ok() ? "" : qPrintable(r.message));
}

// Measures one server over one scheme. The steps share one profile, engine and client and build on
// each other, so their order matters: each finds the state the step before it left. Returns false
// if the setup or any step failed.
bool run(WebDavTestServer::Kind kind, bool tls, int notes)
{
    const QByteArray label = (WebDavTestServer::kindName(kind)
                              + (tls ? QStringLiteral(" https") : QStringLiteral(" http")))
                                     .toUtf8();
    WebDavTestServer server(kind, tls);
    if (!server.start()) {
        std::fprintf(stderr, "%s: %s\n", label.constData(), qPrintable(server.errorText()));
        return false;
    }
    QTemporaryDir dir;
    // Made from the server and the scheme, so that each combination has a database connection of
    // its own name.
    const QString name = QStringLiteral("bench-") + QString::fromLatin1(label).replace(u' ', u'-');
    const QString file = dir.filePath(QStringLiteral("notes.db"));
    if (!makeProfile(name, file) || !addNotes(name, notes))
        return false;
    TRunState runState;
    TSyncConfig config { file, server.folderUrl(QStringLiteral("Notes")).toString(),
                         QStringLiteral("bench"), 10, 1 };
    bool ok = true;
    {
        TSyncEngine engine(config, runState, nullptr, TClock::system());
        TWebDavClient client(server.account(QStringLiteral("Notes")));
        TCountingDav dav(client);
        QElapsedTimer timer;
        // Runs the engine once and prints what that run cost. A failed run clears ok but does not
        // stop the steps after it.
        const auto step = [&](const char *what) {
            dav.reset();
            // The client counts over its whole life: 1200 before and 1215 after make 15 requests
            // for this step.
            const int before = client.requestsSent();
            timer.start();
            const TSyncResult r = engine.run(dav);
            print(label.constData(), what, timer.elapsed(), r, dav, client.requestsSent() - before);
            ok = ok && r.ok();
            return r;
        };
        step("first sync");
        // The run after one that wrote lists the folders it wrote into.
        step("next sync");
        step("nothing changed");
        step("nothing changed again");
        // The edit goes straight into the store, as a change made between two syncs. With ok
        // already false it is skipped, and the next step then has no edit to send.
        ok = ok
                && TNotesStore(TStoreConnection(name))
                           .saveText(QStringLiteral("2027000000000007"),
                                     "<p>Note 7</p><p>edited</p>")
                           .ok();
        step("one note changed");
        step("nothing changed after");
        // Moved on screen only: its Markdown is the one on the server.
        ok = ok
                && TNotesStore(TStoreConnection(name))
                           .setPosition({ QStringLiteral("2027000000000008"), 300, 200, 600, 400 })
                           .ok();
        step("one note moved");
        step("nothing changed after");

        // Between runs nothing is sent: the engine only sends when run.
        const int idleBefore = client.requestsSent();
        // A running event loop, not a sleep: timers and network events of the client would be
        // handled here, so a request sent on its own would be counted.
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        std::printf("%-13s %-22s %7d ms  http requests: %d\n", label.constData(), "idle", 3000,
                    client.requestsSent() - idleBefore);
        // Covers the client's whole life, from the first sync to the end of the idle time.
        std::printf("%-13s connections opened: %d\n", label.constData(),
                    client.connectionsOpened());
    }
    // The engine and the client are gone by now, as their block has ended. The false keeps Qt from
    // opening the connection again, and the temporary handle dies with this statement, before the
    // removal in the next.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Text that is not a number gives 0, and the steps then run without notes.
    const int notes = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    bool ok = true;
    for (const auto kind : { WebDavTestServer::Kind::Apache, WebDavTestServer::Kind::Rclone }) {
        // A server that is not installed is passed over and does not make the exit code 1.
        if (!WebDavTestServer::available(kind)) {
            std::printf("%s: not installed\n", qPrintable(WebDavTestServer::kindName(kind)));
            continue;
        }
        // run stands before the && so that it is called even after an earlier failure; the other
        // way round, one failure would skip the rest.
        for (const bool tls : { false, true })
            ok = run(kind, tls, notes) && ok;
    }
    return ok ? 0 : 1;
}
