/*
 * Checks the server address and folder entered for sync and packs a setup into one set of settings
 * changes. The functions keep no state and none calls another, so both checks have to come before
 * setupChanges, which validates nothing itself.
 */
#include "files/uSyncSetup.h"

#include "files/uSettings.h"

#include <QUrl>

namespace SyncSetup {

TServerCheck checkServerUrl(const QString &url)
{
    // Strict parsing rejects malformed input instead of repairing it. "host/dav" parses as a
    // relative path without a host, so it is Invalid.
    const QUrl parsed(url.trimmed(), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty() || !parsed.userInfo().isEmpty()
        || parsed.hasQuery() || parsed.hasFragment())
        return TServerCheck::Invalid;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return TServerCheck::Secure;
    if (scheme == QLatin1String("http"))
        return TServerCheck::Plain;
    return TServerCheck::Invalid;
}

std::optional<QString> cleanFolder(const QString &folder)
{
    QString trimmed = folder.trimmed();
    while (trimmed.startsWith(u'/'))
        trimmed.remove(0, 1);
    while (trimmed.endsWith(u'/'))
        trimmed.chop(1);
    if (trimmed.isEmpty() || trimmed.contains(u'\\'))
        return std::nullopt;
    for (const QChar c : std::as_const(trimmed)) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    const QStringList parts = trimmed.split(u'/');
    // The split keeps empty parts, so "a//b" fails here, while "/Notes/Work/" arrives as
    // "Notes/Work" and passes.
    for (const QString &part : parts) {
        if (part.trimmed().isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
    }
    return trimmed;
}

TSettingsChanges setupChanges(const QString &url, const QString &user, const QString &folder,
                              int intervalMinutes)
{
    TSettingsChanges changes;
    // The folder is stored as given, so it should be cleanFolder's result.
    changes.setFlag(TSetting::SyncEnabled, true)
            .setText(TSetting::SyncServerUrl, url.trimmed())
            .setText(TSetting::SyncUser, user.trimmed())
            .setText(TSetting::SyncFolder, folder)
            .setNumber(TSetting::SyncIntervalMinutes, intervalMinutes);
    return changes;
}

} // namespace SyncSetup
