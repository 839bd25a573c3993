#pragma once

#include <QString>

#include <optional>

class TSettingsChanges;

// The rules for what the user gives to set sync up, the same for the Sync
// page of Program Settings and for --sync-setup.
namespace SyncSetup {

enum class TServerCheck {
    Secure, // https
    Plain, // http: allowed (a server on this computer or at home), with a warning
    Invalid, // not a server address
};

// A server address is an absolute http or https URL with a host and
// neither user nor password in it (those go to their own fields, the
// password to the keyring).
TServerCheck checkServerUrl(const QString &url);

// The remote folder as it is stored: its parts joined by '/', without a
// leading or trailing one. Nothing for a folder outside the server address
// ("..", "." or empty parts, a backslash, control characters).
std::optional<QString> cleanFolder(const QString &folder);

// The entries of a working setup: sync on, with the server, user, folder
// and interval given.
TSettingsChanges setupChanges(const QString &url, const QString &user, const QString &folder,
                              int intervalMinutes);

} // namespace SyncSetup
