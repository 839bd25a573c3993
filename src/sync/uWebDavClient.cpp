#include "sync/uWebDavClient.h"

#include "sync/uWebDavMultiStatus.h"
#include "sync/uWebDavStatus.h"

#include <QRandomGenerator>
#include <QThread>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A server refuses If-Match while the file's ETag is weak, which Apache's
// is for the second after the file changed; past it, the same ETag is
// strong again. One wait of this length, then the request goes again.
constexpr unsigned long weakEtagWaitMs = 1100;

TWebDavReply preconditionFailed()
{
    return WebDavStatus::fromAnswer(CURLE_OK, 412);
}

// ".<name>.upload-<8 hex digits>" beside the file (see webDavIsTemporaryName).
QString stagingPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const QString tag = QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                 QLatin1Char('0'));
    return folder + QLatin1Char('.') + name + QLatin1String(".upload-") + tag;
}

QByteArray ifMatchHeader(const QString &etag)
{
    return "If-Match: " + webDavEtag(etag).toUtf8();
}

} // namespace

struct TWebDavClient::TCurlCallbacks
{
    static size_t body(char *data, size_t size, size_t count, void *user)
    {
        static_cast<TAnswer *>(user)->body.append(data, qsizetype(size * count));
        return size * count;
    }

    // Ends a transfer in which no byte moved either way for the timeout:
    // a server that froze, or a connection that went silent. (libcurl's
    // low-speed check averages over seconds and ends one only after up
    // to twice the time.)
    static int progress(void *user, curl_off_t downloaded, curl_off_t, curl_off_t uploaded,
                        curl_off_t)
    {
        auto *answer = static_cast<TAnswer *>(user);
        const qint64 moved = qint64(downloaded) + qint64(uploaded);
        const qint64 now = answer->clock.elapsed();
        if (moved != answer->moved) {
            answer->moved = moved;
            answer->stillSinceMs = now;
            return 0;
        }
        if (now - answer->stillSinceMs < answer->stallLimitMs)
            return 0;
        answer->stalled = true;
        return 1;
    }

    // Keeps the ETag and Server lines of the final answer; an interim
    // answer (100 Continue) starts the collection again.
    static size_t header(char *data, size_t size, size_t count, void *user)
    {
        auto *answer = static_cast<TAnswer *>(user);
        const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
        if (line.startsWith("HTTP/")) {
            answer->etag.clear();
            answer->server.clear();
        }
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) {
            const QByteArray name = line.left(colon).trimmed().toLower();
            if (name == "etag")
                answer->etag = line.mid(colon + 1).trimmed();
            else if (name == "server")
                answer->server = line.mid(colon + 1).trimmed();
        }
        return size * count;
    }
};

TWebDavClient::TWebDavClient(const TWebDavAccount &account)
    : m_account(account)
    , m_user(account.user.toUtf8())
    , m_password(account.password.toUtf8())
    , m_caFile(account.caFile.toLocal8Bit())
{
    initCurlOnce();
    m_curl = curl_easy_init();
    // The copy in m_account is not needed past this point.
    m_account.password.fill(QLatin1Char('\0'));
    m_account.password.clear();
}

TWebDavClient::~TWebDavClient()
{
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL *>(m_curl));
    m_password.fill('\0');
}

TWebDavClient::TAnswer TWebDavClient::send(const QByteArray &method, const QByteArray &url,
                                           QList<QByteArray> headers, const QByteArray *body)
{
    TAnswer answer;
    auto *curl = static_cast<CURL *>(m_curl);
    if (!curl) {
        answer.curlCode = CURLE_FAILED_INIT;
        return answer;
    }
    // A reset clears the options of the last request; the connection
    // cache stays, so the next request goes over the same connection.
    curl_easy_reset(curl);
    const long timeout = long(qMax(1, m_account.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    // Stalled transfers end; a large one that moves goes on.
    answer.stallLimitMs = qint64(timeout) * 1000;
    answer.clock.start();
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TCurlCallbacks::progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &answer);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    // HTTP/1.1 with keep-alive: libcurl's HTTP/2 breaks off streams whose
    // body a server answers early (Go's server, rclone, does so on errors).
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    if (m_account.uploadBytesPerSecond > 0)
        curl_easy_setopt(curl, CURLOPT_MAX_SEND_SPEED_LARGE,
                         curl_off_t(m_account.uploadBytesPerSecond));
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.constData());
    // Peer and host name are verified (libcurl's defaults, never turned
    // off); the extra certificate is trusted beside the system's roots.
    if (!m_caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_caFile.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TCurlCallbacks::body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TCurlCallbacks::header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
    if (method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    }
    if (body) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->constData());
    }
    // No wait for "100 Continue": the login goes with every request.
    headers << QByteArrayLiteral("Expect:");
    curl_slist *list = nullptr;
    for (const QByteArray &h : std::as_const(headers))
        list = curl_slist_append(list, h.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

    answer.curlCode = curl_easy_perform(curl);
    if (answer.stalled)
        answer.curlCode = CURLE_OPERATION_TIMEDOUT;
    ++m_requests;
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    long connects = 0;
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
    m_connections += int(connects);
    answer.httpCode = answer.curlCode == CURLE_OK ? int(code) : 0;
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    if (answer.curlCode == CURLE_OK)
        m_serverIsApache = answer.server.startsWith("Apache") ? 1 : 0;
    return answer;
}

TWebDavClient::TAnswer TWebDavClient::sendPath(const QByteArray &method, const QString &path,
                                               const QList<QByteArray> &headers,
                                               const QByteArray *body)
{
    return send(method, WebDavText::encodedUrl(m_account.folderUrl, path), headers, body);
}

TWebDavReply TWebDavClient::replyOf(const TAnswer &answer) const
{
    return WebDavStatus::fromAnswer(answer.curlCode, answer.httpCode);
}

TWebDavListing TWebDavClient::propfind(const QString &path, int depth)
{
    static const QByteArray request = WebDavText::propfindBody();
    const TAnswer answer =
            sendPath("PROPFIND", path,
                     { "Depth: " + QByteArray::number(depth),
                       QByteArrayLiteral("Content-Type: application/xml; charset=utf-8") },
                     &request);
    TWebDavListing listing;
    static_cast<TWebDavReply &>(listing) = replyOf(answer);
    if (!listing.ok())
        return listing;
    if (answer.httpCode != 207) {
        listing.status = TWebDavStatus::OtherHttpError;
        listing.message = QStringLiteral("The server did not list the folder (%1); is the "
                                         "address a WebDAV folder?")
                                  .arg(answer.httpCode);
        return listing;
    }
    const WebDavText::TMultiStatus parsed =
            WebDavText::parseMultiStatus(m_account.folderUrl, answer.body);
    if (!parsed.valid) {
        listing.status = TWebDavStatus::OtherHttpError;
        listing.message = QStringLiteral("The server's folder listing could not be read");
        return listing;
    }
    QString self = path;
    if (self.startsWith(QLatin1Char('/')))
        self.remove(0, 1);
    for (const TWebDavEntry &e : parsed.entries) {
        const bool isSelf = e.path == self
                || (e.isFolder && self.endsWith(QLatin1Char('/')) == false
                    && e.path == self + QLatin1Char('/'));
        if (isSelf && depth == 1)
            listing.folderEtag = e.etag;
        if (!isSelf || depth == 0)
            listing.entries.append(e);
    }
    return listing;
}

TWebDavListing TWebDavClient::list(const QString &folder)
{
    QString path = folder;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return propfind(path, 1);
}

TWebDavListing TWebDavClient::stat(const QString &path)
{
    return propfind(path, 0);
}

TWebDavListing TWebDavClient::currentEtag(const QString &path, QString *etag)
{
    TWebDavListing l = stat(path);
    etag->clear();
    if (l.ok() && !l.entries.isEmpty())
        *etag = l.entries.first().etag;
    return l;
}

TWebDavFile TWebDavClient::get(const QString &path)
{
    const TAnswer answer = sendPath("GET", path, {});
    TWebDavFile file;
    static_cast<TWebDavReply &>(file) = replyOf(answer);
    if (file.ok()) {
        file.body = answer.body;
        file.etag = webDavEtag(QString::fromLatin1(answer.etag));
    }
    return file;
}

bool TWebDavClient::uploadsDirect()
{
    switch (m_account.uploadMode) {
    case TWebDavUploadMode::Direct:
        return true;
    case TWebDavUploadMode::Staged:
        return false;
    case TWebDavUploadMode::Auto:
        break;
    }
    if (m_serverIsApache < 0)
        sendPath("OPTIONS", QString(), {});
    return m_serverIsApache == 1;
}

TWebDavPutReply TWebDavClient::put(const QString &path, const QByteArray &body,
                                   const QString &ifMatch, bool mustBeNew)
{
    return uploadsDirect() ? putDirect(path, body, ifMatch, mustBeNew)
                           : putStaged(path, body, ifMatch, mustBeNew);
}

TWebDavPutReply TWebDavClient::withEtag(TWebDavPutReply reply, const QString &path,
                                        const QByteArray &etag)
{
    reply.etag = webDavEtag(QString::fromLatin1(etag));
    // Apache and others answer a PUT without the new ETag. When the look-up
    // fails too, the upload still happened: Ok with no ETag, and the next
    // listing tells it.
    if (reply.etag.isEmpty())
        currentEtag(path, &reply.etag);
    return reply;
}

TWebDavPutReply TWebDavClient::putDirect(const QString &path, const QByteArray &body,
                                         const QString &ifMatch, bool mustBeNew)
{
    QList<QByteArray> headers { QByteArrayLiteral("Content-Type: application/octet-stream") };
    if (mustBeNew)
        headers << QByteArrayLiteral("If-None-Match: *");
    else if (!ifMatch.isEmpty())
        headers << ifMatchHeader(ifMatch);
    for (int attempt = 0;; ++attempt) {
        const TAnswer answer = sendPath("PUT", path, headers, &body);
        TWebDavPutReply reply;
        static_cast<TWebDavReply &>(reply) = replyOf(answer);
        if (reply.status == TWebDavStatus::PreconditionFailed && !ifMatch.isEmpty()
            && attempt == 0) {
            QString now;
            if (currentEtag(path, &now).ok() && now == webDavEtag(ifMatch)) {
                QThread::msleep(weakEtagWaitMs);
                continue;
            }
        }
        if (!reply.ok())
            return reply;
        return withEtag(reply, path, answer.etag);
    }
}

TWebDavReply TWebDavClient::checkUnchanged(const QString &path, const QString &ifMatch,
                                           bool mustBeNew)
{
    if (!mustBeNew && ifMatch.isEmpty())
        return WebDavStatus::fromAnswer(CURLE_OK, 200);
    QString now;
    const TWebDavListing l = currentEtag(path, &now);
    if (mustBeNew) {
        if (l.status == TWebDavStatus::NotFound)
            return WebDavStatus::fromAnswer(CURLE_OK, 200);
        return l.ok() ? preconditionFailed() : TWebDavReply(l);
    }
    if (l.ok() && now == webDavEtag(ifMatch))
        return l;
    if (l.ok() || l.status == TWebDavStatus::NotFound)
        return preconditionFailed();
    return l;
}

void TWebDavClient::discard(const QString &path)
{
    sendPath("DELETE", path, {});
}

TWebDavPutReply TWebDavClient::putStaged(const QString &path, const QByteArray &body,
                                         const QString &ifMatch, bool mustBeNew)
{
    // The body goes to a name of its own first: a server that writes in
    // place holds a cut upload there, never in the file. Then the file's
    // ETag is checked, and the move puts the new body in its place.
    const QString staging = stagingPath(path);
    TWebDavPutReply reply;
    const TAnswer upload = sendPath("PUT", staging,
                                    { QByteArrayLiteral("Content-Type: application/octet-stream"),
                                      QByteArrayLiteral("If-None-Match: *") },
                                    &body);
    static_cast<TWebDavReply &>(reply) = replyOf(upload);
    if (!reply.ok()) {
        // A server that answered may hold part of the body. One that did
        // not answer is not asked again: that would only add a timeout.
        if (reply.status == TWebDavStatus::InsufficientStorage
            || reply.status == TWebDavStatus::ServerError)
            discard(staging);
        return reply;
    }
    const TWebDavReply check = checkUnchanged(path, ifMatch, mustBeNew);
    if (!check.ok()) {
        if (check.status != TWebDavStatus::NetworkError && check.status != TWebDavStatus::TlsError)
            discard(staging);
        static_cast<TWebDavReply &>(reply) = check;
        return reply;
    }
    // Overwrite: F lets the server itself refuse a file that appeared
    // since the check.
    const TAnswer move = sendPath(
            "MOVE", staging,
            { "Destination: " + WebDavText::encodedUrl(m_account.folderUrl, path),
              mustBeNew ? QByteArrayLiteral("Overwrite: F") : QByteArrayLiteral("Overwrite: T") });
    static_cast<TWebDavReply &>(reply) = replyOf(move);
    if (!reply.ok()) {
        if (move.curlCode == CURLE_OK)
            discard(staging);
        return reply;
    }
    return withEtag(reply, path, QByteArray());
}

TWebDavReply TWebDavClient::remove(const QString &path, const QString &ifMatch)
{
    const bool direct = uploadsDirect();
    if (!direct) {
        // The server ignores If-Match: the check narrows the window.
        const TWebDavReply check = checkUnchanged(path, ifMatch, false);
        if (!check.ok())
            return check;
    }
    QList<QByteArray> headers;
    if (!ifMatch.isEmpty())
        headers << ifMatchHeader(ifMatch);
    for (int attempt = 0;; ++attempt) {
        const TWebDavReply reply = replyOf(sendPath("DELETE", path, headers));
        if (reply.status == TWebDavStatus::PreconditionFailed && !ifMatch.isEmpty()
            && attempt == 0) {
            QString now;
            if (currentEtag(path, &now).ok() && now == webDavEtag(ifMatch)) {
                QThread::msleep(weakEtagWaitMs);
                continue;
            }
        }
        return reply;
    }
}

TWebDavReply TWebDavClient::makeFolder(const QString &path)
{
    QString folder = path;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const TAnswer answer = sendPath("MKCOL", folder, {});
    // 405: the folder is there already.
    if (answer.curlCode == CURLE_OK && answer.httpCode == 405)
        return WebDavStatus::fromAnswer(CURLE_OK, 200);
    return replyOf(answer);
}
