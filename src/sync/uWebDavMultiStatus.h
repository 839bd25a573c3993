#pragma once

#include "sync/uWebDav.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// The parts of WebDAV that are text, not transport: paths turned into
// request URLs and back, and the multistatus answer of a PROPFIND read
// into entries.
namespace WebDavText {

// The request body of every PROPFIND: only the four properties the sync reads.
QByteArray propfindBody();

// The URL of a path relative to the account's folder, each segment
// percent-encoded on its own (a '/' inside the path separates segments).
QByteArray encodedUrl(const QUrl &folderUrl, const QString &path);

// The path of an href relative to the folder, decoded; empty and false
// when the href lies outside the folder. The folder itself is "".
bool relativePath(const QUrl &folderUrl, const QString &href, QString *path);

struct TMultiStatus
{
    bool valid = false;
    QList<TWebDavEntry> entries; // every response, the listed folder included
};

TMultiStatus parseMultiStatus(const QUrl &folderUrl, const QByteArray &xml);

} // namespace WebDavText
