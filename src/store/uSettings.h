#pragma once

#include "uSettingsRecords.h"

#include <QList>

namespace Settings {
inline constexpr auto Section = "frmSettings";
inline constexpr auto SendEMailSection = "frmSendEMail";
inline constexpr auto ReminderSection = "frmReminderDialog";
inline constexpr auto EmptyPasswordPlaceholder = "Label10";

inline constexpr auto KeyNewNoteGroup = "btnNewNote_Tag";
inline constexpr auto KeyNotesToKeepInRecycleBin = "general_lblNotesToKeepInRecycleBin_Caption";
inline constexpr auto KeyDataFileLocation = "advanced_DataFileLocation_Text";
inline constexpr auto KeyLanguageID = "lblLanguageID_Caption";
inline constexpr auto KeyPopupQuickStart = "general_PopupQuickStart";

// The 25 values a new settings file starts with, in the order written.
const QList<TIniSetting> &Defaults();
} // namespace Settings

// Creates the settings file with its defaults when it does not exist yet.
// Only keys that are missing are written; errors are ignored.
void WriteSettingsDefaults(const QString &settingsFile);

TGeneralSettings ReadGeneralSettings(const QString &settingsFile);
TEMailSettings ReadEMailSettings(const QString &settingsFile);

// All four or none: one stored value that is not a number disables every
// hotkey for the run.
THotKeys ReadHotKeys(const QString &settingsFile);

// Writes one key of the program-wide section (used by the windows that own
// a setting, such as the Control Panel's current group).
bool WriteSetting(const QString &settingsFile, const QString &key, const QString &value);

// mode "E" scrambles a password into its stored hexadecimal form, "D" turns
// the stored form back; any other mode, or a damaged stored form, gives "".
// The key is a setting of the build (DD_PASSWORD_KEY).
QString ScramblePassword(const QString &mode, const QString &text);
