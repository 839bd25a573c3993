// Uploads of many small files and the listing of their folder through the
// WebDAV client, against Apache's mod_dav_fs and rclone on 127.0.0.1, over
// http and https: times, requests and connections of each step.
//
//   build/bench/bench_sync_webdav [files]

#include "WebDavTestServer.h"

#include "sync/uWebDavClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

namespace {

struct TStep
{
    qint64 ms = 0;
    int requests = 0;
    int failed = 0;
};

// Measures one step: it notes the time and the client's request count when built, and done returns
// the difference to now. It has to be built right before the step, since anything sent in between
// would count.
class TMeter
{
public:
    explicit TMeter(TWebDavClient &dav) : m_dav(dav), m_requests(dav.requestsSent())
    {
        m_timer.start();
    }
    TStep done(int failed) const
    {
        return { m_timer.elapsed(), m_dav.requestsSent() - m_requests, failed };
    }

private:
    TWebDavClient &m_dav;
    int m_requests;
    QElapsedTimer m_timer;
};

void print(const char *server, const char *step, int files, const TStep &s)
{
    std::printf("%-14s %-26s %6lld ms %6d requests %4d failed  (%d files)\n", server, step,
                static_cast<long long>(s.ms), s.requests, s.failed, files);
}

// The two versions of a note differ in one digit only, so an update changes the content but not
// the size.
QByteArray noteText(int i, int version)
{
    return QStringLiteral("# Note %1\n\nVersion %2 of a short note, about the size of one.\n")
            .arg(i)
            .arg(version)
            .toUtf8();
}

// Creates the files, lists them, overwrites them and lists again. Returns false only when the
// server or the folder could not be set up; failed uploads and listings show up in the printed
// counts.
bool run(WebDavTestServer::Kind kind, bool tls, int files)
{
    WebDavTestServer server(kind, tls);
    if (!server.start()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorText()));
        return false;
    }
    const QByteArray name = (WebDavTestServer::kindName(kind)
                             + (tls ? QStringLiteral(" https") : QStringLiteral(" http")))
                                    .toUtf8();
    TWebDavClient dav(server.account(QString()));
    // Sent before the first meter is built, so it belongs to no step, though the total in the last
    // line includes it.
    if (!dav.makeFolder(QStringLiteral("Notes")).ok())
        return false;

    QStringList etags;
    TMeter create(dav);
    int failed = 0;
    for (int i = 0; i < files; ++i) {
        const TWebDavPutReply r =
                dav.put(QStringLiteral("Notes/note %1.md").arg(i), noteText(i, 1), QString(), true);
        failed += r.ok() ? 0 : 1;
        // Added for failed uploads too, so that etags[i] stays the tag of file i in the update
        // loop.
        etags << r.etag;
    }
    print(name.constData(), "PUT new (If-None-Match)", files, create.done(failed));

    TMeter listing(dav);
    const TWebDavListing l = dav.list(QStringLiteral("Notes"));
    // The listing counts as one failure if it did not work or if the number of entries is off: 999
    // entries for 1000 files prints 1 failed.
    print(name.constData(), "PROPFIND depth 1", files,
          listing.done(l.ok() && l.entries.size() == files ? 0 : 1));

    TMeter update(dav);
    // The counter is shared with the first loop; without this, its failures would be counted
    // again.
    failed = 0;
    for (int i = 0; i < files; ++i) {
        // Sends the tag from the first upload, so the server replaces the file only if it is still
        // that version.
        const TWebDavPutReply r =
                dav.put(QStringLiteral("Notes/note %1.md").arg(i), noteText(i, 2), etags[i], false);
        failed += r.ok() ? 0 : 1;
    }
    print(name.constData(), "PUT changed (If-Match)", files, update.done(failed));

    TMeter unchanged(dav);
    // The updates replaced files and added none, so the same number of entries is expected.
    const TWebDavListing again = dav.list(QStringLiteral("Notes"));
    print(name.constData(), "PROPFIND depth 1 again", files,
          unchanged.done(again.ok() && again.entries.size() == files ? 0 : 1));
    std::printf("%-14s uploads %s, %d connection(s) for %d requests\n", name.constData(),
                dav.uploadsDirect() ? "direct" : "staged", dav.connectionsOpened(),
                dav.requestsSent());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Without an argument 1000 files are used; text that is not a number gives 0.
    const int files = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    bool ok = true;
    for (auto kind : { WebDavTestServer::Kind::Apache, WebDavTestServer::Kind::Rclone }) {
        // run comes first in the &&, so a failure does not keep the remaining combinations from
        // running.
        for (bool tls : { false, true })
            ok = run(kind, tls, files) && ok;
    }
    return ok ? 0 : 1;
}
