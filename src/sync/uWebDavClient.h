#pragma once

#include "sync/uWebDav.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

// The WebDAV client of the sync, on libcurl. One client belongs to one
// thread: its easy handle keeps the connection open from request to
// request, so a sync of many files connects once. The login goes to
// libcurl as user name and password, never into a URL or a message.
// TLS peers are verified; the account's caFile adds a trusted certificate.
class TWebDavClient : public IWebDav
{
public:
    explicit TWebDavClient(const TWebDavAccount &account);
    ~TWebDavClient() override;
    TWebDavClient(const TWebDavClient &) = delete;
    TWebDavClient &operator=(const TWebDavClient &) = delete;

    TWebDavListing list(const QString &folder) override;
    TWebDavFile get(const QString &path) override;
    TWebDavPutReply put(const QString &path, const QByteArray &body, const QString &ifMatch,
                        bool mustBeNew) override;
    TWebDavReply remove(const QString &path, const QString &ifMatch) override;
    TWebDavReply makeFolder(const QString &path) override;

    // PROPFIND with Depth: 0: one file's or folder's own entry.
    TWebDavListing stat(const QString &path);

    // What this client has sent so far, for the benchmark and the tests.
    int requestsSent() const { return m_requests; }
    int connectionsOpened() const { return m_connections; }
    // Whether the uploads go straight to the file (see TWebDavUploadMode);
    // known after the first answer when the mode is Auto.
    bool uploadsDirect();

private:
    struct TAnswer
    {
        int curlCode = 0;
        int httpCode = 0;
        QByteArray body;
        QByteArray etag;
        QByteArray server;
        // Stall watch: the bytes moved so far and since when none moved.
        qint64 moved = 0;
        qint64 stillSinceMs = 0;
        qint64 stallLimitMs = 0;
        bool stalled = false;
        QElapsedTimer clock;
    };
    struct TCurlCallbacks;

    TAnswer send(const QByteArray &method, const QByteArray &url, QList<QByteArray> headers,
                 const QByteArray *body = nullptr);
    TAnswer sendPath(const QByteArray &method, const QString &path,
                     const QList<QByteArray> &headers, const QByteArray *body = nullptr);
    TWebDavReply replyOf(const TAnswer &answer) const;
    TWebDavListing propfind(const QString &path, int depth);
    // The file's current ETag; status NotFound when it is not there.
    TWebDavListing currentEtag(const QString &path, QString *etag);
    TWebDavPutReply putDirect(const QString &path, const QByteArray &body, const QString &ifMatch,
                              bool mustBeNew);
    TWebDavPutReply putStaged(const QString &path, const QByteArray &body, const QString &ifMatch,
                              bool mustBeNew);
    TWebDavReply checkUnchanged(const QString &path, const QString &ifMatch, bool mustBeNew);
    TWebDavPutReply withEtag(TWebDavPutReply reply, const QString &path, const QByteArray &etag);
    void discard(const QString &path);

    TWebDavAccount m_account;
    QByteArray m_user;
    QByteArray m_password;
    QByteArray m_caFile;
    void *m_curl = nullptr;
    int m_requests = 0;
    int m_connections = 0;
    int m_serverIsApache = -1; // unknown until an answer arrived
};
