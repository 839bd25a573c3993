#pragma once

#include "files/uShortCut.h"

#include <QDateTime>
#include <QString>

#include <array>

// What the program reads from the settings file at start-up and whenever
// the Program Settings dialog closes.
struct TGeneralSettings
{
    int TrayIconDblClickAction = 0; // 0 new note, 1 show the current group
    bool HideOthers = false;
    bool AutoRun = true;
    bool BeepSound = false;
    bool ConfirmDelete = true;
    bool DeleteOnClose = false;
    int ProgramColorTheme = 0;
    bool MatchColor = true;
    int LanguageID = 1;
    quint16 NotesToKeepInRecycleBin = 15; // 0..30
    QString SupportPage;
    int PopupQuickStart = 0;
    int NewNoteGroup = 1;
    bool AutoBackup = true; // a backup a day into the backups folder
};

// Connection security of the SMTP sender.
enum class TSMTPSecurity : quint8 {
    None = 0,
    ImplicitTLS = 1, // TLS from the first byte ("SSL")
    StartTLS = 2, // TLS required after connecting
    StartTLSIfOffered = 3,
};

struct TEMailSettings
{
    QString SMTPServer;
    int SMTPPort = 25;
    QString FromName;
    QString FromAddress;
    bool SMTPAuth = false;
    QString SMTPPassword; // scrambled form, see ScramblePassword
    QString SMTPUserName;
    quint8 SMTPSecurity = 0;
};

// Sync of the notes with a folder on the user's WebDAV server. The
// password is not here: it lives in the keyring only.
struct TSyncSettings
{
    static constexpr int DefaultIntervalMinutes = 5;
    static constexpr int MaxIntervalMinutes = 24 * 60;

    bool Enabled = false;
    QString ServerUrl;
    QString User;
    QString Folder = QStringLiteral("Notes");
    int IntervalMinutes = DefaultIntervalMinutes; // 1..MaxIntervalMinutes
    // What the last run came to; empty before the first.
    QString LastResult;
    bool LastResultOk = false;
    QDateTime LastResultTime; // UTC; invalid before the first run

    // On and with a server and user to go to.
    bool runs() const { return Enabled && !ServerUrl.isEmpty() && !User.isEmpty(); }
    // The same server, account, folder and interval: a new last result
    // changes none of them.
    bool sameSetup(const TSyncSettings &other) const
    {
        return Enabled == other.Enabled && ServerUrl == other.ServerUrl && User == other.User
                && Folder == other.Folder && IntervalMinutes == other.IntervalMinutes;
    }
};

struct THotKeyHolder
{
    quint16 ShortCut = 0; // stored code; 0 = none
    int Modifiers = 0; // 1 Alt, 2 Ctrl, 4 Shift
    TShiftState Shift;
    quint16 Key = 0; // virtual-key code
    QString ShortCutText; // e.g. "Ctrl+Alt+N"
    QString ErrorText; // message of a failed registration
};

// The four global hotkeys; index 0 is hotkey 1 (new note), then search,
// show notes, hide notes. The number is also the registration identifier.
using THotKeys = std::array<THotKeyHolder, 4>;

struct TIniSetting
{
    QString Section; // empty: the program-wide section
    QString Key;
    QString Value;
};
