/*
 * Turns the stored settings into the values the dialog edits, and those values back into entries
 * to write. load() fills m_values and keeps a copy for the sync comparison; edits go into
 * m_values, validate() cleans them in place, and changes() builds entries from whatever stands
 * there, so uncleaned values are written if validate() has not run. Passwords go through the
 * keyring instead, and whether each could be read travels with it, so that a failed read is not
 * taken for an empty password.
 */
#include "panel/uProgramSettingsModel.h"

#include "appearance/uColourThemes.h"
#include "files/uMailPassword.h"
#include "files/uSettings.h"
#include "files/uSyncSetup.h"

#include <algorithm>

namespace {

// A port the SMTP client can use; anything else counts as empty.
bool validPort(const QString &port)
{
    // Text that is no number clears ok; 0 and 70000 parse but fall outside the range.
    bool ok = false;
    const int n = port.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= 65535;
}

// Reads the entries of the dialog's section as its controls show them.
class TStoredEntries
{
public:
    // Keeps only a reference to settings, so a reader must not outlive them; load() uses one as a
    // local.
    explicit TStoredEntries(const TSettingsService &settings)
        : m_settings(settings), m_section(QLatin1String(Settings::Section))
    {
    }

    QString text(TSetting id, const QString &initial = {}) const
    {
        return m_settings.text(m_section, QLatin1String(Settings::key(id).key), initial);
    }
    // "True" or "False" in any case; anything else leaves the initial state.
    bool flag(TSetting id, bool initial) const
    {
        // Empty text matches neither word and so ends at initial, as does a value such as 1 or
        // yes.
        const QString v = text(id);
        if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        return initial;
    }
    // An item of a list of `count` items; anything else is the first.
    int index(TSetting id, int count) const
    {
        bool ok = false;
        // With a count of 4, "3" gives 3, while "4", "-1" and "abc" all give 0.
        const int i = text(id).toInt(&ok);
        return ok && i >= 0 && i < count ? i : 0;
    }
    // The stored value as it is: opening and closing the dialog must not
    // change a hotkey, not even one whose key has no name here.
    quint16 hotKey(TSetting id) const
    {
        bool ok = false;
        const uint v = text(id).toUInt(&ok);
        // The range is tested before the cast because 65537 would otherwise wrap to 1 and turn
        // into a different hotkey.
        return ok && v <= 0xFFFF ? quint16(v) : 0;
    }

private:
    const TSettingsService &m_settings;
    QString m_section;
};

} // namespace

// The keyrings are not owned and are used as late as changes(), so they have to live as long as
// the model.
TProgramSettingsModel::TProgramSettingsModel(IPasswordKeyring *keyring,
                                             IPasswordKeyring *syncKeyring)
    : m_keyring(keyring), m_syncKeyring(syncKeyring)
{
}

// Replaces every value and clears the edited marks, so calling it again drops edits that were not
// written.
void TProgramSettingsModel::load(const TSettingsService &settings)
{
    const TStoredEntries stored(settings);
    TProgramSettingsValues &v = m_values;
    v.autoRun = stored.flag(TSetting::AutoRun, false);
    v.beepSound = stored.flag(TSetting::BeepSound, false);
    v.confirmDelete = stored.flag(TSetting::ConfirmDelete, false);
    v.deleteOnClose = stored.flag(TSetting::DeleteOnClose, false);
    v.hideOthers = stored.flag(TSetting::HideOthers, false);
    v.trayIconDblClickAction = stored.index(TSetting::TrayIconDblClickAction, TrayActionCount);
    v.matchColor = stored.flag(TSetting::MatchColor, true);
    v.programColorTheme = stored.index(TSetting::ProgramColorTheme, ColourThemes::Count);
    v.hotKeyHideNotes = stored.hotKey(TSetting::HotKeyHideNotes);
    v.hotKeyNewNote = stored.hotKey(TSetting::HotKeyNewNote);
    v.hotKeySearch = stored.hotKey(TSetting::HotKeySearch);
    v.hotKeyShowNotes = stored.hotKey(TSetting::HotKeyShowNotes);
    v.smtpAuth = stored.flag(TSetting::SMTPAuth, false);
    v.fromAddress = stored.text(TSetting::FromAddress).left(MaxTextLength);
    v.fromName = stored.text(TSetting::FromName).left(MaxTextLength);
    // A server name has no spaces; the box does not take them either.
    v.smtpServer = stored.text(TSetting::SMTPServer).left(MaxTextLength).remove(u' ');
    v.smtpUserName = stored.text(TSetting::SMTPUserName).left(MaxTextLength);
    v.smtpSecurity = stored.index(TSetting::SMTPSecurity, SecurityCount);
    v.autoBackup = stored.flag(TSetting::AutoBackup, true);
    v.languageId = stored.text(TSetting::LanguageID, QStringLiteral("1"));

    // Without a port the default one is used. The stored port counts as
    // typed before: unticking the box brings it back.
    QString port = stored.text(TSetting::SMTPPort, QLatin1String(DefaultPort)).left(MaxPortLength);
    if (!validPort(port))
        port.clear();
    // An unusable port was cleared above and therefore ticks the default. Stored 587 with the flag
    // off is both shown and remembered; stored 99999 shows 25 and leaves nothing remembered.
    v.smtpDefaultPort = stored.flag(TSetting::SMTPDefaultPort, false) || port.trimmed().isEmpty();
    m_lastPortTyped = v.smtpDefaultPort ? QString() : port.trimmed();
    v.smtpPort = v.smtpDefaultPort ? QLatin1String(DefaultPort) : m_lastPortTyped;

    // A keyring that did not answer leaves the field empty and the stored
    // password untouched on Close, unless the user types a new one.
    TMailPassword password(m_keyring);
    // The optional keeps "no answer" apart from "an empty password"; value_or() below makes both
    // look the same in the field, so passwordKnown has to carry the difference.
    const std::optional<QString> known = password.tryRead(settings.text(TSetting::Password));
    v.passwordKnown = known.has_value();
    v.smtpPassword = known.value_or(QString()).left(MaxPasswordLength);
    // A mark left over from earlier edits would let writesPassword() store the empty field over a
    // password that could not be read.
    v.passwordEdited = false;

    const TSyncSettings sync = settings.sync();
    v.syncEnabled = sync.Enabled;
    v.syncServerUrl = sync.ServerUrl.left(MaxTextLength);
    v.syncUser = sync.User.left(MaxTextLength);
    v.syncFolder = sync.Folder.left(MaxTextLength);
    v.syncIntervalMinutes = sync.IntervalMinutes;
    // The keyring is asked only where sync was ever set up: a profile
    // without sync waits for no keyring here.
    v.syncPassword.clear();
    // Stays true when no server is stored, because then no read was tried that could have failed.
    v.syncPasswordKnown = true;
    if (!sync.ServerUrl.isEmpty()) {
        const std::optional<QString> known =
                TKeyringPassword(Keyring::SyncPasswordKey, m_syncKeyring).read();
        v.syncPasswordKnown = known.has_value();
        v.syncPassword = known.value_or(QString()).left(MaxPasswordLength);
    }
    v.syncPasswordEdited = false;
    // Copied after the texts were cut to length, so that the cutting alone does not count as a
    // change in syncChanges().
    m_loadedSync = v;
    m_syncPasswordLost = false;
}

void TProgramSettingsModel::portTyped(const QString &port)
{
    // Taken without a range check, which is left to validate(). Emptying the box also forgets the
    // earlier port.
    m_lastPortTyped = port.trimmed();
}

QString TProgramSettingsModel::defaultPortToggled(bool useDefault, const QString &shownPort,
                                                  bool portEditable)
{
    const QString shown = shownPort.trimmed();
    if (useDefault) {
        // A box that cannot be edited shows a port the user did not type, so it must not replace
        // the remembered one. Ticking with 587 in the box remembers 587 and shows 25; unticking
        // then returns 587.
        if (portEditable && !shown.isEmpty() && shown != QLatin1String(DefaultPort))
            m_lastPortTyped = shown;
        return QLatin1String(DefaultPort);
    }
    return m_lastPortTyped.isEmpty() ? QLatin1String(DefaultPort) : m_lastPortTyped;
}

bool TProgramSettingsModel::plainLoginWarningDue(bool emailPageSeen) const
{
    // The name is trimmed here because the values may not have been through validate() yet. A
    // negative index, meaning no item chosen, counts as no security.
    return emailPageSeen && m_values.smtpAuth && !m_values.smtpUserName.trimmed().isEmpty()
            && m_values.smtpSecurity <= 0;
}

TSyncCheck TProgramSettingsModel::checkSync(const TProgramSettingsValues &v)
{
    // The first problem found is the one reported, so an empty server hides a missing user.
    // PlainServer comes last and thus means that everything else passed.
    if (v.syncServerUrl.trimmed().isEmpty())
        return TSyncCheck::NoServer;
    const SyncSetup::TServerCheck server = SyncSetup::checkServerUrl(v.syncServerUrl);
    if (server == SyncSetup::TServerCheck::Invalid)
        return TSyncCheck::InvalidServer;
    if (v.syncUser.trimmed().isEmpty())
        return TSyncCheck::NoUser;
    // A blank folder is no error, since validate() puts Notes in its place.
    if (!v.syncFolder.trimmed().isEmpty() && !SyncSetup::cleanFolder(v.syncFolder))
        return TSyncCheck::InvalidFolder;
    return server == SyncSetup::TServerCheck::Plain ? TSyncCheck::PlainServer : TSyncCheck::Ok;
}

const TProgramSettingsValues &TProgramSettingsModel::validate()
{
    TProgramSettingsValues &v = m_values;
    // Only switches sync off, never on; the other sync values are kept so the user can correct
    // them later.
    const TSyncCheck sync = syncCheck();
    if (sync != TSyncCheck::Ok && sync != TSyncCheck::PlainServer)
        v.syncEnabled = false;
    v.syncServerUrl = v.syncServerUrl.trimmed();
    v.syncUser = v.syncUser.trimmed();
    // A folder that is neither accepted nor blank stays as typed; the check above has already
    // switched sync off for it.
    if (const std::optional<QString> folder = SyncSetup::cleanFolder(v.syncFolder))
        v.syncFolder = *folder;
    else if (v.syncFolder.trimmed().isEmpty())
        v.syncFolder = QStringLiteral("Notes");
    // An interval of 0 becomes 1. The cast gives std::clamp three arguments of the same type.
    v.syncIntervalMinutes =
            std::clamp(v.syncIntervalMinutes, 1, int(TSyncSettings::MaxIntervalMinutes));
    v.fromName = v.fromName.trimmed();
    v.fromAddress = v.fromAddress.trimmed();
    v.smtpServer = v.smtpServer.trimmed();
    v.smtpUserName = v.smtpUserName.trimmed();
    // Tested after trimming, so a name made only of spaces also switches the login off.
    if (v.smtpUserName.isEmpty())
        v.smtpAuth = false;
    // A port no server can have counts as none.
    const QString port = v.smtpPort.trimmed();
    if (!validPort(port) || port == QLatin1String(DefaultPort)) {
        v.smtpPort = QLatin1String(DefaultPort);
        v.smtpDefaultPort = true;
    } else {
        // Going through the number drops leading zeros: "0587" is stored as "587".
        v.smtpPort = QString::number(port.toInt());
    }
    return v;
}

bool TProgramSettingsModel::writesPassword() const
{
    // False only for a password that was neither read nor typed; changes() then leaves its entry
    // out altogether.
    return m_values.passwordKnown || m_values.passwordEdited;
}

// Not a mere query: passwords are stored during the call, before the caller has written the
// returned entries.
TSettingsChanges TProgramSettingsModel::changes()
{
    const TProgramSettingsValues &v = m_values;
    TSettingsChanges c;
    // std::max turns the -1 of a list without a chosen item into the first item, an index that
    // load() accepts.
    c.setFlag(TSetting::AutoRun, v.autoRun)
            .setFlag(TSetting::BeepSound, v.beepSound)
            .setFlag(TSetting::ConfirmDelete, v.confirmDelete)
            .setFlag(TSetting::DeleteOnClose, v.deleteOnClose)
            .setFlag(TSetting::HideOthers, v.hideOthers)
            .setNumber(TSetting::TrayIconDblClickAction, std::max(0, v.trayIconDblClickAction))
            .setFlag(TSetting::MatchColor, v.matchColor)
            .setNumber(TSetting::ProgramColorTheme, std::max(0, v.programColorTheme))
            .setNumber(TSetting::HotKeyHideNotes, v.hotKeyHideNotes)
            .setNumber(TSetting::HotKeyNewNote, v.hotKeyNewNote)
            .setNumber(TSetting::HotKeySearch, v.hotKeySearch)
            .setNumber(TSetting::HotKeyShowNotes, v.hotKeyShowNotes)
            .setFlag(TSetting::SMTPAuth, v.smtpAuth)
            .setFlag(TSetting::SMTPDefaultPort, v.smtpDefaultPort)
            .setText(TSetting::FromAddress, v.fromAddress)
            .setText(TSetting::FromName, v.fromName)
            .setText(TSetting::SMTPPort, v.smtpPort)
            .setText(TSetting::SMTPServer, v.smtpServer)
            .setText(TSetting::SMTPUserName, v.smtpUserName)
            .setNumber(TSetting::SMTPSecurity, std::max(0, v.smtpSecurity))
            .setFlag(TSetting::AutoBackup, v.autoBackup)
            .setText(TSetting::LanguageID, v.languageId);
    if (writesPassword())
        c.setText(TSetting::Password, TMailPassword(m_keyring).store(v.smtpPassword));
    const TSettingsChanges sync = syncChanges();
    for (const TIniSetting &entry : sync.entries())
        c.setText(entry.Section, entry.Key, entry.Value);
    return c;
}

TSettingsChanges TProgramSettingsModel::syncChanges()
{
    const TProgramSettingsValues &v = m_values;
    const TProgramSettingsValues &was = m_loadedSync;
    TSettingsChanges c;
    // One difference writes all five entries, so the file holds a matching set. The loaded values
    // are not updated here, so a later call returns the same entries again.
    if (v.syncEnabled != was.syncEnabled || v.syncServerUrl != was.syncServerUrl
        || v.syncUser != was.syncUser || v.syncFolder != was.syncFolder
        || v.syncIntervalMinutes != was.syncIntervalMinutes) {
        c.setFlag(TSetting::SyncEnabled, v.syncEnabled)
                .setText(TSetting::SyncServerUrl, v.syncServerUrl)
                .setText(TSetting::SyncUser, v.syncUser)
                .setText(TSetting::SyncFolder, v.syncFolder)
                .setNumber(TSetting::SyncIntervalMinutes, v.syncIntervalMinutes);
    }
    // Written only when typed: the keyring is not asked on every Close.
    if (v.syncPasswordEdited && v.syncPassword != was.syncPassword) {
        // After a failed read the loaded password is empty, so typing something and clearing it
        // again does not get here and the unread password stays.
        m_syncPasswordLost =
                !TKeyringPassword(Keyring::SyncPasswordKey, m_syncKeyring).store(v.syncPassword);
        // Once stored, the password becomes the one to compare with, and a later call does not ask
        // the keyring again. After a failure the difference remains and the next call retries.
        if (!m_syncPasswordLost)
            m_loadedSync.syncPassword = v.syncPassword;
    }
    return c;
}
