#pragma once

#include "files/uSettingsRecords.h"

#include <QFlags>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class TIniFile;

// Every entry of the settings file the program knows, in the order a new
// file gets them. The entries from TrayIconDblClickAction to Password are the
// defaults a new file is written with.
enum class TSetting {
    TrayIconDblClickAction,
    LanguageFile,
    AutoOpenNotes,
    BeepSound,
    AutoRun,
    DeleteOnClose,
    HideOthers,
    ConfirmDelete,
    PopupQuickStart,
    LanguageID,
    ProgramColorTheme,
    MatchColor,
    HotKeyNewNote,
    HotKeySearch,
    HotKeyShowNotes,
    HotKeyHideNotes,
    FromAddress,
    FromName,
    SMTPServer,
    SMTPPort,
    SMTPUserName,
    SMTPAuth,
    SMTPDefaultPort,
    SMTPSecurity,
    Password,
    NewNoteGroup,
    NotesToKeepInRecycleBin,
    DataFileLocation,
    SendEMailLastAddress,
    ReminderLastAddress,
    AutoBackup,
    SyncEnabled,
    SyncServerUrl,
    SyncUser,
    SyncFolder,
    SyncIntervalMinutes,
    SyncLastResult,
    SyncLastResultOk,
    SyncLastResultTime,
};

// Which settings record an entry is read into; the running program refreshes
// only the records a change touches.
enum class TSettingsRecord {
    None = 0,
    General = 0x1,
    EMail = 0x2,
    HotKeys = 0x4,
    Sync = 0x8,
};
Q_DECLARE_FLAGS(TSettingsRecords, TSettingsRecord)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSettingsRecords)

// How the stored text of an entry is read.
enum class TSettingType {
    Text,
    Number,
    FlagOffOnlyIfFalse, // any text but "False" is on
    FlagOnOnlyIfTrue, // only "True" is on
};

struct TSettingKey
{
    TSetting id;
    const char *section;
    const char *key;
    TSettingType type;
    const char *writtenAtCreation; // nullptr: a new file does not get the entry
    const char *readDefault; // used when the entry is missing
    TSettingsRecord record;
};

namespace Settings {
inline constexpr auto Section = "frmSettings";
inline constexpr auto SendEMailSection = "frmSendEMail";
inline constexpr auto ReminderSection = "frmReminderDialog";
inline constexpr auto SyncSection = "Sync";
inline constexpr auto EmptyPasswordPlaceholder = "Label10";

// The one table of the settings file.
inline constexpr std::array<TSettingKey, 39> Keys { {
        { TSetting::TrayIconDblClickAction, Section, "general_TrayIconDblClickAction_ItemIndex",
          TSettingType::Number, "0", "0", TSettingsRecord::General },
        { TSetting::LanguageFile, Section, "general_LanguageFile", TSettingType::Text,
          "english.ini", "english.ini", TSettingsRecord::None },
        { TSetting::AutoOpenNotes, Section, "general_chkAutoOpenNotes_Checked", TSettingType::Text,
          "True", "True", TSettingsRecord::None },
        { TSetting::BeepSound, Section, "general_chkBeepSound_Checked",
          TSettingType::FlagOffOnlyIfFalse, "False", "False", TSettingsRecord::General },
        { TSetting::AutoRun, Section, "general_chkAutoRun_Checked", TSettingType::FlagOnOnlyIfTrue,
          "True", "True", TSettingsRecord::General },
        { TSetting::DeleteOnClose, Section, "general_chkDeleteOnClose_Checked",
          TSettingType::FlagOffOnlyIfFalse, "False", "False", TSettingsRecord::General },
        { TSetting::HideOthers, Section, "general_chkHideOthers_Checked",
          TSettingType::FlagOffOnlyIfFalse, "False", "False", TSettingsRecord::General },
        { TSetting::ConfirmDelete, Section, "general_chkConfirmDelete_Checked",
          TSettingType::FlagOnOnlyIfTrue, "True", "True", TSettingsRecord::General },
        { TSetting::PopupQuickStart, Section, "general_PopupQuickStart", TSettingType::Number, "1",
          "0", TSettingsRecord::General },
        { TSetting::LanguageID, Section, "lblLanguageID_Caption", TSettingType::Number, "1", "1",
          TSettingsRecord::General },
        { TSetting::ProgramColorTheme, Section, "appearance_ProgramColorTheme_ItemIndex",
          TSettingType::Number, "0", "0", TSettingsRecord::General },
        { TSetting::MatchColor, Section, "appearance_chkMatchColor_Checked",
          TSettingType::FlagOffOnlyIfFalse, "True", "True", TSettingsRecord::General },
        { TSetting::HotKeyNewNote, Section, "hotkeys_hkNewNote_HotKey", TSettingType::Number,
          "49230", "0", TSettingsRecord::HotKeys },
        { TSetting::HotKeySearch, Section, "hotkeys_hkSearch_HotKey", TSettingType::Number, "49222",
          "0", TSettingsRecord::HotKeys },
        { TSetting::HotKeyShowNotes, Section, "hotkeys_hkShowNotes_HotKey", TSettingType::Number,
          "49235", "0", TSettingsRecord::HotKeys },
        { TSetting::HotKeyHideNotes, Section, "hotkeys_hkHideNotes_HotKey", TSettingType::Number,
          "49224", "0", TSettingsRecord::HotKeys },
        { TSetting::FromAddress, Section, "email_edtFromAddress_Text", TSettingType::Text, "", "",
          TSettingsRecord::EMail },
        { TSetting::FromName, Section, "email_edtFromName_Text", TSettingType::Text, "", "",
          TSettingsRecord::EMail },
        { TSetting::SMTPServer, Section, "email_edtSMTPServer_Text", TSettingType::Text, "", "",
          TSettingsRecord::EMail },
        { TSetting::SMTPPort, Section, "email_edtSMTPPort_Text", TSettingType::Number, "25", "25",
          TSettingsRecord::EMail },
        { TSetting::SMTPUserName, Section, "email_edtSMTPUserName_Text", TSettingType::Text, "", "",
          TSettingsRecord::EMail },
        { TSetting::SMTPAuth, Section, "email_chkSMTPAuth_Checked", TSettingType::FlagOnOnlyIfTrue,
          "False", "false", TSettingsRecord::EMail },
        { TSetting::SMTPDefaultPort, Section, "email_chkSMTPdefaultPort_Checked",
          TSettingType::Text, "True", "True", TSettingsRecord::None },
        { TSetting::SMTPSecurity, Section, "email_cbSMTPSecurity_ItemIndex", TSettingType::Number,
          "0", "0", TSettingsRecord::EMail },
        { TSetting::Password, Section, "Label10_Caption", TSettingType::Text,
          EmptyPasswordPlaceholder, EmptyPasswordPlaceholder, TSettingsRecord::EMail },
        { TSetting::NewNoteGroup, Section, "btnNewNote_Tag", TSettingType::Number, nullptr, "1",
          TSettingsRecord::General },
        { TSetting::NotesToKeepInRecycleBin, Section, "general_lblNotesToKeepInRecycleBin_Caption",
          TSettingType::Number, nullptr, "15", TSettingsRecord::General },
        // The place of the database of old versions; read by the one-time move.
        { TSetting::DataFileLocation, Section, "advanced_DataFileLocation_Text", TSettingType::Text,
          nullptr, "", TSettingsRecord::None },
        { TSetting::SendEMailLastAddress, SendEMailSection, "lblLastAddress_Caption",
          TSettingType::Text, nullptr, "", TSettingsRecord::None },
        { TSetting::ReminderLastAddress, ReminderSection, "lblLastAddress_Caption",
          TSettingType::Text, nullptr, "", TSettingsRecord::None },
        // The daily backup into the backups folder; on unless turned off.
        { TSetting::AutoBackup, Section, "advanced_chkAutoBackup_Checked",
          TSettingType::FlagOffOnlyIfFalse, nullptr, "True", TSettingsRecord::General },
        // Sync with the user's WebDAV server: a new file has none of these,
        // and sync stays off until it is set up. The password is in the
        // keyring only. The last result is written after each run.
        { TSetting::SyncEnabled, SyncSection, "Enabled", TSettingType::FlagOnOnlyIfTrue, nullptr,
          "False", TSettingsRecord::Sync },
        { TSetting::SyncServerUrl, SyncSection, "ServerUrl", TSettingType::Text, nullptr, "",
          TSettingsRecord::Sync },
        { TSetting::SyncUser, SyncSection, "User", TSettingType::Text, nullptr, "",
          TSettingsRecord::Sync },
        { TSetting::SyncFolder, SyncSection, "Folder", TSettingType::Text, nullptr, "Notes",
          TSettingsRecord::Sync },
        { TSetting::SyncIntervalMinutes, SyncSection, "IntervalMinutes", TSettingType::Number,
          nullptr, "5", TSettingsRecord::Sync },
        { TSetting::SyncLastResult, SyncSection, "LastResult", TSettingType::Text, nullptr, "",
          TSettingsRecord::Sync },
        { TSetting::SyncLastResultOk, SyncSection, "LastResultOk", TSettingType::FlagOnOnlyIfTrue,
          nullptr, "False", TSettingsRecord::Sync },
        { TSetting::SyncLastResultTime, SyncSection, "LastResultTime", TSettingType::Text, nullptr,
          "", TSettingsRecord::Sync },
} };

constexpr const TSettingKey &key(TSetting id)
{
    return Keys[size_t(id)];
}

// Each row sits at the index of its id, so key() is a plain lookup.
constexpr bool tableInOrder()
{
    for (size_t i = 0; i < Keys.size(); ++i) {
        if (size_t(Keys[i].id) != i)
            return false;
    }
    return true;
}
static_assert(tableInOrder(), "Settings::Keys must list the entries in the order of TSetting");

inline constexpr auto KeyNewNoteGroup = key(TSetting::NewNoteGroup).key;
inline constexpr auto KeyNotesToKeepInRecycleBin = key(TSetting::NotesToKeepInRecycleBin).key;
inline constexpr auto KeyDataFileLocation = key(TSetting::DataFileLocation).key;
inline constexpr auto KeyLanguageID = key(TSetting::LanguageID).key;
inline constexpr auto KeyPopupQuickStart = key(TSetting::PopupQuickStart).key;
} // namespace Settings

// A group of changes to the settings file, written together.
class TSettingsChanges
{
public:
    TSettingsChanges &setText(TSetting id, const QString &value);
    TSettingsChanges &setNumber(TSetting id, qint64 value);
    TSettingsChanges &setFlag(TSetting id, bool value); // "True" / "False"
    // An entry outside the table, such as a window's stored placement.
    TSettingsChanges &setText(const QString &section, const QString &key, const QString &value);

    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<TIniSetting> &entries() const { return m_entries; }
    TSettingsRecords records() const { return m_records; }

private:
    QList<TIniSetting> m_entries;
    TSettingsRecords m_records;
};

// The values the running program follows, read from the settings file.
struct TSettingsSnapshot
{
    TGeneralSettings general;
    TEMailSettings email;
    THotKeys hotKeys {};
    TSyncSettings sync;
};

// The settings file of the running program. It holds the file's entries in
// memory, reads the settings records from them and writes a group of changes
// with one replacement of the whole file. The file holds the scrambled SMTP
// password, so it is only ever readable by its owner.
class TSettingsService : public QObject
{
    Q_OBJECT
public:
    explicit TSettingsService(const QString &fileName, QObject *parent = nullptr);
    ~TSettingsService() override;

    QString fileName() const { return m_fileName; }

    // Creates the file with its defaults when it does not exist yet, and
    // reads it. Errors are ignored: every read then uses its read default.
    // True when the file was created now (the program's first start with
    // this profile).
    bool writeDefaults();
    // Reads the file again (a missing or unreadable file reads as empty).
    void reload();

    TGeneralSettings general() const;
    TEMailSettings email() const;
    THotKeys hotKeys() const;
    TSyncSettings sync() const;
    // The stored text of an entry, or its read default.
    QString text(TSetting id) const;
    QString text(const QString &section, const QString &key,
                 const QString &defaultValue = {}) const;

    // The values the running program follows: read at each reload, and
    // refreshed by each write of a record. Only this service changes them.
    const TSettingsSnapshot &current() const { return m_current; }
    // Changes the running program's values without writing the file: a
    // theme tried in a list, a count the user is still choosing. The next
    // reload, or write of the same record, brings the file's values back.
    void applyUnsaved(const std::function<void(TSettingsSnapshot &)> &change);

    // Applies the changes and writes the file once. The running program
    // follows the new values even when the file cannot be written (the next
    // successful write takes them along); false tells the caller the file
    // was not written. Nothing is written when no value differs.
    bool write(const TSettingsChanges &changes);

signals:
    // After write() changed values of the given records.
    void changed(TSettingsRecords records);

private:
    const TIniFile &document() const;

    QString m_fileName;
    std::unique_ptr<TIniFile> m_ini;
    mutable bool m_loaded = false;
    // A write failed: the entries in memory differ from the file's.
    bool m_unsaved = false;
    TSettingsSnapshot m_current;
};

// One-shot forms over a settings file, for start-up steps and tools that
// have no service at hand.
void WriteSettingsDefaults(const QString &settingsFile);
TGeneralSettings ReadGeneralSettings(const QString &settingsFile);
TEMailSettings ReadEMailSettings(const QString &settingsFile);
// All four or none: one stored value that is not a number disables every
// hotkey for the run.
THotKeys ReadHotKeys(const QString &settingsFile);
TSyncSettings ReadSyncSettings(const QString &settingsFile);
bool WriteSetting(const QString &settingsFile, const QString &key, const QString &value);

// mode "E" scrambles a password into its stored hexadecimal form, "D" turns
// the stored form back; any other mode, or a damaged stored form, gives "".
// The key is a setting of the build (DD_PASSWORD_KEY).
QString ScramblePassword(const QString &mode, const QString &text);
