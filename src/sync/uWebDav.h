#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

// The few WebDAV operations the sync needs, and what the server answered,
// sorted into the cases the sync treats differently. Paths are relative to
// the account's folder URL, '/'-separated, not percent-encoded; a folder's
// path ends with '/'.

enum class TWebDavStatus {
    Ok,
    NotFound, // 404: the file, or the folder, is not there
    PreconditionFailed, // 412: the file changed, or appeared, since we saw it
    Conflict, // 409: a parent folder is missing
    Locked, // 423
    Unauthorized, // 401 or 403: wrong login or no access
    InsufficientStorage, // 507: the server's storage is full
    ServerError, // any other 5xx
    NetworkError, // refused, reset, timed out, name not found
    TlsError, // certificate not trusted, handshake failed
    OtherHttpError, // any other answer the sync does not expect
};

struct TWebDavReply
{
    TWebDavStatus status = TWebDavStatus::NetworkError;
    int httpCode = 0;
    // One line for the user (no password, no Authorization header).
    QString message;
    bool ok() const { return status == TWebDavStatus::Ok; }
};

struct TWebDavEntry
{
    QString path;
    QString etag; // as the server sent it, quotes included, weak marker W/ dropped (webDavEtag)
    bool isFolder = false;
    qint64 size = 0;
    QDateTime modified;
};

struct TWebDavListing : TWebDavReply
{
    QString folderEtag; // the listed folder's own ETag, if the server has one
    QList<TWebDavEntry> entries; // its direct children (not the folder itself)
};

struct TWebDavFile : TWebDavReply
{
    QByteArray body;
    QString etag;
};

struct TWebDavPutReply : TWebDavReply
{
    QString etag; // the file's new ETag (looked up when the PUT answer had none)
};

// How a PUT reaches the file. Direct: one conditional PUT, for servers that
// store an upload under a temporary name and honour If-Match (Apache's
// mod_dav_fs, Nextcloud). Staged: the body goes to a temporary name beside
// the file, the file's ETag is checked, then the temporary file is moved
// over it; for servers that write in place and ignore the conditions (rclone,
// Go's x/net/webdav). Auto: Direct when the server says it is Apache,
// otherwise Staged.
enum class TWebDavUploadMode {
    Auto,
    Direct,
    Staged,
};

struct TWebDavAccount
{
    QUrl folderUrl; // e.g. https://host/remote.php/dav/files/USER/Notes/
    QString user;
    QString password;
    QString caFile; // extra trusted certificate (tests, self-signed servers)
    int timeoutSeconds = 30;
    TWebDavUploadMode uploadMode = TWebDavUploadMode::Auto;
    qint64 uploadBytesPerSecond = 0; // a cap on the upload rate; 0: none
};

// The ETags the client reports drop a weak marker: Apache marks a file's
// ETag weak (W/"...") for the second after it changed and strong later,
// with the same value, and a weak ETag never satisfies If-Match.
inline QString webDavEtag(QString serverEtag)
{
    serverEtag = serverEtag.trimmed();
    if (serverEtag.startsWith(QLatin1String("W/")))
        serverEtag.remove(0, 2);
    return serverEtag;
}

// The temporary file of an upload that the server died in: a staged
// upload's (".<name>.upload-<8 hex digits>" beside the file) or Apache's
// (".davfs.tmp" and six characters). The file itself is intact; a listing
// shows the leftover, and the sync neither reads nor mirrors it.
inline bool webDavIsTemporaryName(const QString &path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    if (name.startsWith(QLatin1String(".davfs.tmp")) && name.size() == 16)
        return true;
    const qsizetype at = name.lastIndexOf(QLatin1String(".upload-"));
    if (!name.startsWith(QLatin1Char('.')) || at < 1 || name.size() - at != 16)
        return false;
    for (qsizetype i = at + 8; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

class IWebDav
{
public:
    virtual ~IWebDav() = default;
    // PROPFIND with Depth: 1.
    virtual TWebDavListing list(const QString &folder) = 0;
    virtual TWebDavFile get(const QString &path) = 0;
    // ifMatch non-empty: the file must still have that ETag (If-Match).
    // mustBeNew: the file must not exist yet (If-None-Match: *).
    // A failed or cut upload never leaves a half-written file in place of
    // the one that was there.
    virtual TWebDavPutReply put(const QString &path, const QByteArray &body, const QString &ifMatch,
                                bool mustBeNew) = 0;
    virtual TWebDavReply remove(const QString &path, const QString &ifMatch) = 0;
    // MKCOL; a folder that exists already is Ok.
    virtual TWebDavReply makeFolder(const QString &path) = 0;
};
