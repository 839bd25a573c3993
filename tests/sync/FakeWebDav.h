#pragma once

#include "sync/uWebDav.h"

#include <QMap>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <utility>
#include <QSet>
#include <QString>

// A WebDAV folder in memory that keeps the rules the sync relies on: ETags
// that change with every write, If-Match and If-None-Match on PUT and
// DELETE, 409 for a missing parent folder, and a folder's ETag that changes
// when one of its direct children is added, replaced or removed. Switches
// make it go offline or fail a given request.
class FakeWebDav : public IWebDav
{
public:
    struct File
    {
        QByteArray body;
        QString etag;
    };
    QMap<QString, File> files;
    QMap<QString, int> folders { { QString(), 0 } }; // path -> ETag number

    bool offline = false;
    // The n-th PUT from now (1: the next) fails with this answer.
    int failPutAt = 0;
    TWebDavStatus failPutWith = TWebDavStatus::InsufficientStorage;
    // The n-th PUT from now (1: the next) is written, and the server dies
    // before it answers: from then on it is offline.
    int losePutAnswerAt = 0;
    // A server whose folder ETag changes only when a child comes or goes,
    // not when one is replaced in place.
    bool folderEtagMissesReplacements = false;
    // GETs of paths ending like this fail with a server error.
    QString failGetOf;
    // Runs before a PUT is answered: another computer writing just then.
    // Runs before each PUT is answered until it returns true: another
    // computer writing just then.
    std::function<bool(const QString &path)> beforePut;
    // Runs after a folder is listed and before the listing is answered,
    // until it returns true: another computer writing between two listings
    // of one run. It may use this server itself.
    std::function<bool(const QString &folder)> afterList;
    // Runs before a DELETE is answered, until it returns true.
    std::function<bool(const QString &path)> beforeRemove;
    // Listings give their entries last first: group folders before the
    // hidden one, as a server may order them.
    bool lastFirst = false;
    int puts = 0, gets = 0, lists = 0, removes = 0;

    void resetCounts() { puts = gets = lists = removes = 0; }

    TWebDavListing list(const QString &folder) override
    {
        ++lists;
        TWebDavListing listing;
        if (!answer(listing))
            return listing;
        if (!folders.contains(folder))
            return failed(listing, TWebDavStatus::NotFound, 404);
        listing.folderEtag = etagOf(folder);
        for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
            if (!it.key().isEmpty() && parentOf(it.key()) == folder)
                listing.entries << TWebDavEntry { it.key(), etagOf(it.key()), true, 0, {} };
        }
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (parentOf(it.key()) == folder)
                listing.entries << TWebDavEntry { it.key(), it->etag, false, it->body.size(), {} };
        }
        if (lastFirst)
            std::reverse(listing.entries.begin(), listing.entries.end());
        if (afterList) {
            // Taken out while it runs, so that its own requests do not run it again.
            std::function<bool(const QString &)> hook = std::move(afterList);
            afterList = nullptr;
            if (!hook(folder))
                afterList = std::move(hook);
        }
        return listing;
    }

    TWebDavFile get(const QString &path) override
    {
        ++gets;
        TWebDavFile file;
        if (!answer(file))
            return file;
        if (!failGetOf.isEmpty() && path.endsWith(failGetOf))
            return failed(file, TWebDavStatus::ServerError, 500);
        if (!files.contains(path))
            return failed(file, TWebDavStatus::NotFound, 404);
        file.body = files[path].body;
        file.etag = files[path].etag;
        return file;
    }

    TWebDavPutReply put(const QString &path, const QByteArray &body, const QString &ifMatch,
                        bool mustBeNew) override
    {
        ++puts;
        if (beforePut && beforePut(path))
            beforePut = nullptr;
        TWebDavPutReply reply;
        if (!answer(reply))
            return reply;
        if (failPutAt > 0 && --failPutAt == 0)
            return failed(reply, failPutWith, 507);
        if (!folders.contains(parentOf(path)))
            return failed(reply, TWebDavStatus::Conflict, 409);
        if ((mustBeNew && files.contains(path))
            || (!ifMatch.isEmpty() && (!files.contains(path) || files[path].etag != ifMatch)))
            return failed(reply, TWebDavStatus::PreconditionFailed, 412);
        write(path, body);
        if (losePutAnswerAt > 0 && --losePutAnswerAt == 0) {
            offline = true;
            return failed(reply, TWebDavStatus::NetworkError, 0);
        }
        reply.etag = files[path].etag;
        return reply;
    }

    TWebDavReply remove(const QString &path, const QString &ifMatch) override
    {
        ++removes;
        if (beforeRemove && beforeRemove(path))
            beforeRemove = nullptr;
        TWebDavReply reply;
        if (!answer(reply))
            return reply;
        if (!files.contains(path))
            return failed(reply, TWebDavStatus::NotFound, 404);
        if (!ifMatch.isEmpty() && files[path].etag != ifMatch)
            return failed(reply, TWebDavStatus::PreconditionFailed, 412);
        files.remove(path);
        touch(parentOf(path));
        return reply;
    }

    TWebDavReply makeFolder(const QString &path) override
    {
        TWebDavReply reply;
        if (!answer(reply))
            return reply;
        if (!folders.contains(path)) {
            folders.insert(path, ++m_etags);
            touch(parentOf(path));
        }
        return reply;
    }

    // A write from elsewhere (the phone, another program).
    void write(const QString &path, const QByteArray &body)
    {
        const bool replaced = files.contains(path);
        files[path] = File { body, QStringLiteral("\"%1\"").arg(++m_etags) };
        if (!replaced || !folderEtagMissesReplacements)
            touch(parentOf(path));
    }

    void removeFolder(const QString &folder)
    {
        for (const QString &path : filesUnder(folder))
            files.remove(path);
        folders.remove(folder);
        touch(parentOf(folder));
    }

    QStringList filesUnder(const QString &folder) const
    {
        QStringList list;
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            if (parentOf(it.key()) == folder)
                list << it.key();
        }
        return list;
    }

private:
    static QString parentOf(const QString &path)
    {
        const QString bare = path.endsWith(u'/') ? path.chopped(1) : path;
        const qsizetype slash = bare.lastIndexOf(u'/');
        return slash < 0 ? QString() : bare.left(slash + 1);
    }
    QString etagOf(const QString &folder) const
    {
        return QStringLiteral("\"d%1\"").arg(folders.value(folder));
    }
    void touch(const QString &folder)
    {
        if (folders.contains(folder))
            folders[folder] = ++m_etags;
    }
    template<typename Reply>
    bool answer(Reply &reply)
    {
        if (offline) {
            failed(reply, TWebDavStatus::NetworkError, 0);
            return false;
        }
        reply.status = TWebDavStatus::Ok;
        reply.httpCode = 200;
        return true;
    }
    template<typename Reply>
    static Reply &failed(Reply &reply, TWebDavStatus status, int code)
    {
        reply.status = status;
        reply.httpCode = code;
        reply.message = code ? QStringLiteral("The server answered %1.").arg(code)
                             : QStringLiteral("Connection refused.");
        return reply;
    }
    int m_etags = 100;
};
