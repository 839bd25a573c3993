#pragma once

#include "platform/uSingleInstance.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

class IPasswordKeyring;
class TSettingsService;
struct TSyncSettings;

// The sync commands of the command line. --sync-setup and --sync-status
// work with or without a running copy; --sync-now needs one, since only
// the running program has the notes database open (a second process would
// have to open it beside it).
namespace SyncCommandLine {

// What --sync-setup sets: the server, the user and the remote folder.
struct TSetup
{
    QString url;
    QString user;
    QString folder;
    bool operator==(const TSetup &) const = default;
};

// The setup handed to the running copy as the command's argument: one line
// each (none of them can hold a line break).
QString encodeSetup(const TSetup &setup);
std::optional<TSetup> decodeSetup(const QString &argument);

// Writes the setup into the settings and turns sync on, keeping the
// interval the settings have. The password is in the keyring already.
TInstanceReply applySetup(TSettingsService &settings, const TSetup &setup);

// Keeps the password in the sync entry of the keyring; false when no
// keyring took it (it is then kept nowhere: never in the settings file).
bool storePassword(IPasswordKeyring *keyring, const QString &password);

// What --sync-status prints: whether sync is on and where it goes, and
// what the last run came to and when.
QString statusText(const TSyncSettings &sync);

// Runs --sync-setup (values: URL, USER, FOLDER), --sync-now or
// --sync-status with an application object but no window. The password
// of --sync-setup comes from `in`. Returns the exit code.
int run(const QString &name, const QStringList &values, TSingleInstance &instance,
        const QString &programName, std::FILE *in = stdin, std::FILE *out = stdout,
        std::FILE *err = stderr);

// How long --sync-now waits for the running copy's run.
inline constexpr int SyncNowReplyMs = 10 * 60 * 1000;

} // namespace SyncCommandLine
