/*
 * Turns relative paths into request URLs, and the XML answer of a PROPFIND back into entries with
 * relative paths. parseMultiStatus walks the XML once, forward only, and hands each response
 * element down through readResponse and readPropstat to readProp. Each of these starts on its
 * element's start tag and has to leave the reader on the matching end tag, or the loop above it
 * loses its place. relativePath then maps the href to a path below the account's folder; a
 * response that lies outside it, or has no successful properties, is dropped. Nothing is kept
 * between calls.
 */
#include "sync/uWebDavMultiStatus.h"

#include <QXmlStreamReader>

namespace WebDavText {
namespace {

const QString davNs = QStringLiteral("DAV:");

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// The folder's path as a decoded string, starting and ending with '/'.
QString decodedFolderPath(const QUrl &folderUrl)
{
    QString path = folderUrl.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return withSlash(path);
}

// An HTTP date ("Mon, 04 Jan 2027 16:00:05 GMT"); Qt's RFC 2822 reading
// wants a numeric zone.
QDateTime httpDate(QString text)
{
    // Both endings are four characters with their space, so one cut serves both: "16:00:05 GMT"
    // becomes "16:00:05 +0000". Text that Qt still can't read gives an invalid QDateTime, which
    // readPropstat passes over.
    if (text.endsWith(QLatin1String(" GMT")) || text.endsWith(QLatin1String(" UTC")))
        text = text.left(text.size() - 4) + QStringLiteral(" +0000");
    return QDateTime::fromString(text, Qt::RFC2822Date);
}

// Compares the namespace, not the prefix: servers choose their own prefix, so "D:href" and
// "d:href" both have to match.
bool isDav(const QXmlStreamReader &xml, QLatin1String name)
{
    return xml.namespaceUri() == davNs && xml.name() == name;
}

// One <response>: its href, and the properties of the propstat whose
// status is 200 (a server lists the properties it lacks under 404).
struct TResponse
{
    QString href;
    TWebDavEntry entry;
    bool hasProps = false;
};

void readProp(QXmlStreamReader &xml, TWebDavEntry *entry)
{
    while (xml.readNextStartElement()) {
        if (isDav(xml, QLatin1String("getetag"))) {
            entry->etag = webDavEtag(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        } else if (isDav(xml, QLatin1String("getcontentlength"))) {
            // Missing or non-numeric text reads as 0, which readPropstat takes as "no size given".
            entry->size = xml.readElementText(QXmlStreamReader::IncludeChildElements)
                                  .trimmed()
                                  .toLongLong();
        } else if (isDav(xml, QLatin1String("getlastmodified"))) {
            const QString text =
                    xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            entry->modified = httpDate(text);
        } else if (isDav(xml, QLatin1String("resourcetype"))) {
            // A folder has a <collection/> child in here, a plain file has none. Even that empty
            // element must be skipped to its end tag before the loop can go on.
            while (xml.readNextStartElement()) {
                if (isDav(xml, QLatin1String("collection")))
                    entry->isFolder = true;
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

void readPropstat(QXmlStreamReader &xml, TResponse *response)
{
    // Gathered aside first: the status may follow the properties, so whether they count is known
    // only at the end of the propstat.
    TWebDavEntry props;
    // A propstat without a status line counts as successful.
    bool ok = true;
    while (xml.readNextStartElement()) {
        if (isDav(xml, QLatin1String("prop"))) {
            readProp(xml, &props);
        } else if (isDav(xml, QLatin1String("status"))) {
            const QString status = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // The second word of "HTTP/1.1 200 OK" is "200"; a leading 2 is enough.
            ok = status.section(QLatin1Char(' '), 1, 1).startsWith(QLatin1Char('2'));
        } else {
            xml.skipCurrentElement();
        }
    }
    if (!ok)
        return;
    // Merged field by field, because one response may hold several propstats: a later one without
    // an ETag must not wipe out the ETag of an earlier one.
    TWebDavEntry &e = response->entry;
    if (!props.etag.isEmpty())
        e.etag = props.etag;
    if (props.size)
        e.size = props.size;
    if (props.modified.isValid())
        e.modified = props.modified;
    e.isFolder = e.isFolder || props.isFolder;
    response->hasProps = true;
}

// Without an href the field stays empty, and relativePath then turns the response away for its
// missing leading '/'.
TResponse readResponse(QXmlStreamReader &xml)
{
    TResponse response;
    while (xml.readNextStartElement()) {
        if (isDav(xml, QLatin1String("href")))
            response.href = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else if (isDav(xml, QLatin1String("propstat")))
            readPropstat(xml, &response);
        else
            xml.skipCurrentElement();
    }
    return response;
}

} // namespace

QByteArray propfindBody()
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<d:propfind xmlns:d=\"DAV:\"><d:prop>"
                             "<d:getetag/><d:resourcetype/><d:getcontentlength/>"
                             "<d:getlastmodified/>"
                             "</d:prop></d:propfind>\n");
}

QByteArray encodedUrl(const QUrl &folderUrl, const QString &path)
{
    // A login typed into the address never goes out with the URL.
    QByteArray url =
            folderUrl.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
                    .toEncoded(QUrl::FullyEncoded);
    if (!url.endsWith('/'))
        url += '/';
    const QStringList segments = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (segments[i].isEmpty() && i == 0)
            continue; // a leading '/' is the folder itself
        url += QUrl::toPercentEncoding(segments[i]);
        if (i + 1 < segments.size())
            url += '/';
    }
    return url;
}

bool relativePath(const QUrl &folderUrl, const QString &href, QString *path)
{
    // An href is an absolute path or a full URL; either way only its
    // path counts, compared decoded (servers differ in what they encode).
    const QUrl hrefUrl = QUrl::fromEncoded(href.toUtf8(), QUrl::TolerantMode);
    QString hrefPath = hrefUrl.path(QUrl::FullyEncoded);
    if (!hrefPath.startsWith(QLatin1Char('/')))
        return false;
    hrefPath = QUrl::fromPercentEncoding(hrefPath.toUtf8());
    const QString folder = decodedFolderPath(folderUrl);
    // The slash is added for this comparison only, so that "/dav/Notes" also matches the folder
    // "/dav/Notes/".
    if (withSlash(hrefPath) == folder) {
        path->clear();
        return true;
    }
    // The folder ends with '/', so "/dav/Notes2/a.txt" is not taken for a file in "/dav/Notes/",
    // while "/dav/Notes/a.txt" passes and leaves "a.txt".
    if (!hrefPath.startsWith(folder))
        return false;
    *path = hrefPath.mid(folder.size());
    return true;
}

TMultiStatus parseMultiStatus(const QUrl &folderUrl, const QByteArray &body)
{
    TMultiStatus result;
    QXmlStreamReader xml(body);
    // An empty body, or one with another root element such as an HTML page, returns here with
    // valid still false and no entries.
    if (!xml.readNextStartElement() || !isDav(xml, QLatin1String("multistatus")))
        return result;
    while (xml.readNextStartElement()) {
        if (!isDav(xml, QLatin1String("response"))) {
            xml.skipCurrentElement();
            continue;
        }
        TResponse response = readResponse(xml);
        QString path;
        if (!response.hasProps || !relativePath(folderUrl, response.href, &path))
            continue;
        // Folders get a trailing '/' whether or not the server wrote one; the listed folder itself
        // stays "".
        if (response.entry.isFolder && !path.isEmpty())
            path = withSlash(path);
        response.entry.path = path;
        result.entries.append(response.entry);
    }
    // A body cut off halfway ends the loop with an error. The entries read up to there stay in the
    // list, so a caller has to look at valid before using them.
    result.valid = !xml.hasError();
    return result;
}

} // namespace WebDavText
