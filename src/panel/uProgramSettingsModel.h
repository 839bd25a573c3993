#pragma once

#include <QDateTime>
#include <QString>

class IPasswordKeyring;
class TSettingsChanges;
class TSettingsService;

// The plain settings the Program Settings dialog shows and the user edits;
// the group settings are not among them, they go straight into the Groups
// table. List choices are item indexes, texts are as their boxes hold them,
// and the initial values are the states the controls take when an entry is
// missing or damaged.
struct TProgramSettingsValues
{
    bool autoRun = false;
    bool deleteOnClose = false;
    bool confirmDelete = false;
    bool hideOthers = false;
    bool beepSound = false;
    int trayIconDblClickAction = 0; // 0 new note, 1 show notes
    int programColorTheme = 0;
    bool matchColor = true;

    quint16 hotKeyNewNote = 0;
    quint16 hotKeyShowNotes = 0;
    quint16 hotKeyHideNotes = 0;
    quint16 hotKeySearch = 0;

    QString fromName;
    QString fromAddress;
    QString smtpServer;
    QString smtpPort = QStringLiteral("25");
    bool smtpDefaultPort = false;
    bool smtpAuth = false;
    QString smtpUserName;
    int smtpSecurity = 0; // not assigned, TLS, TLS if available, SSL
    QString smtpPassword;
    // The stored password was read (from the file or the keyring). When the
    // keyring did not answer the field starts empty, and writing it back
    // would delete the password nobody has seen.
    bool passwordKnown = true;
    // The user typed in the password field.
    bool passwordEdited = false;

    bool autoBackup = true;

    // Sync with the user's WebDAV server; the password is in the keyring.
    bool syncEnabled = false;
    QString syncServerUrl;
    QString syncUser;
    QString syncFolder = QStringLiteral("Notes");
    int syncIntervalMinutes = 5;
    QString syncPassword;
    // As for the SMTP password: a keyring that did not answer leaves the
    // stored password alone unless a new one is typed.
    bool syncPasswordKnown = true;
    bool syncPasswordEdited = false;

    // Kept as the file holds it: the language list changes it, nothing else.
    QString languageId = QStringLiteral("1");
};

// What is wrong with the sync values as they stand; Close keeps sync off
// for any but Ok and PlainServer, and the page tells why.
enum class TSyncCheck {
    Ok,
    PlainServer, // http: allowed, with a warning
    NoServer,
    InvalidServer,
    NoUser,
    InvalidFolder,
};

// What the dialog decides about those values, without its widgets: what it
// opens with, how the port box remembers a typed port, how Close cleans the
// values and what it writes.
class TProgramSettingsModel
{
public:
    static constexpr auto DefaultPort = "25";
    static constexpr int MaxTextLength = 256;
    static constexpr int MaxPasswordLength = 128;
    static constexpr int MaxPortLength = 5;
    // Items of the lists whose index is stored.
    static constexpr int TrayActionCount = 2;
    static constexpr int SecurityCount = 4;

    // keyring, syncKeyring: where the SMTP and the sync passwords are kept
    // (nullptr: the desktop's entries).
    explicit TProgramSettingsModel(IPasswordKeyring *keyring = nullptr,
                                   IPasswordKeyring *syncKeyring = nullptr);

    TProgramSettingsValues &values() { return m_values; }
    const TProgramSettingsValues &values() const { return m_values; }

    // Reads the values the dialog opens with. A missing or damaged entry
    // leaves its initial value; a stored port no server can have (or none)
    // opens as the default port, ticked.
    void load(const TSettingsService &settings);

    // The port box. What the user typed into it is remembered, so that
    // ticking "default port" (which shows 25) and unticking it again brings
    // the typed port back. Both return the text the box shows next.
    void portTyped(const QString &port);
    QString defaultPortToggled(bool useDefault, const QString &shownPort, bool portEditable);

    // A login without connection security sends the password in plain text.
    // It is allowed (a server on this computer needs nothing else), but
    // whoever has just looked at the e-mail settings is told on Close.
    bool plainLoginWarningDue(bool emailPageSeen) const;

    // The sync values as typed, checked as the page shows it.
    static TSyncCheck checkSync(const TProgramSettingsValues &values);
    TSyncCheck syncCheck() const { return checkSync(m_values); }

    // Cleans the values as Close stores them: texts trimmed, no login
    // without a user name, and a port no server can have (or 25) becomes
    // the default port; another is written as its plain number. Sync: the
    // folder without its outer slashes (empty: Notes), the interval within
    // 1 minute and a day, and sync off unless syncCheck() lets it run.
    const TProgramSettingsValues &validate();

    // The password field is written back when the stored password was read
    // or the user typed a new one.
    bool writesPassword() const;
    // The entries Close writes. A password that is written goes to the
    // keyring now; the entry holds what the settings file keeps of it.
    TSettingsChanges changes();
    // The sync entries alone (Sync now stores them before it asks for a
    // run): nothing when they are as loaded, so a profile that never set
    // sync up gets no entries. A typed password goes to the keyring now.
    TSettingsChanges syncChanges();
    // The last typed sync password could not be put into the keyring (none
    // answered): it is kept nowhere, never in the settings file.
    bool syncPasswordLost() const { return m_syncPasswordLost; }

private:
    IPasswordKeyring *m_keyring;
    IPasswordKeyring *m_syncKeyring;
    TProgramSettingsValues m_values;
    // The sync values as loaded: unchanged ones are not written.
    TProgramSettingsValues m_loadedSync;
    bool m_syncPasswordLost = false;
    // The last port typed while the box could be edited.
    QString m_lastPortTyped;
};
