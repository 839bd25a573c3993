/*
 * Turns the text entries of an INI file into typed settings records and writes changes back. The
 * Settings::Keys table supplies the names, reading rule, default and record of each known entry,
 * and the From functions build records through it. TSettingsService keeps one document in memory,
 * loaded on first use, and beside it a snapshot for the running program. A write compares, saves
 * the whole document once, refreshes the touched records and then signals them. The free functions
 * work on a document of their own for a single call.
 */
#include "files/uSettings.h"

#include "files/uBuildConfig.h"
#include "files/uIniFile.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace {
QString upperTrimmed(const QString &text)
{
    return text.trimmed().toUpper();
}

// Flags stored by the dialog's check boxes: some are off only for the text
// "False", others on only for the text "True", as the program always read them.
bool falseOnlyIfFalse(const QString &text)
{
    // Empty text, "0" and "no" count as on here, while trueOnlyIfTrue() takes the same three as
    // off. " false " is still off.
    return upperTrimmed(text) != QLatin1String("FALSE");
}

bool trueOnlyIfTrue(const QString &text)
{
    return upperTrimmed(text) == QLatin1String("TRUE");
}

int toIntOr(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

QByteArray passwordKey()
{
    QByteArray key = QByteArray::fromHex(BuildConfig::PasswordKeyHex);
    Q_ASSERT(key.size() == 11);
    return key;
}
} // namespace

TSettingsChanges &TSettingsChanges::setText(TSetting id, const QString &value)
{
    const TSettingKey &k = Settings::key(id);
    m_entries.append(TIniSetting { QLatin1String(k.section), QLatin1String(k.key), value });
    m_records |= k.record;
    return *this;
}

TSettingsChanges &TSettingsChanges::setNumber(TSetting id, qint64 value)
{
    return setText(id, QString::number(value));
}

TSettingsChanges &TSettingsChanges::setFlag(TSetting id, bool value)
{
    return setText(id, value ? QStringLiteral("True") : QStringLiteral("False"));
}

TSettingsChanges &TSettingsChanges::setText(const QString &section, const QString &key,
                                            const QString &value)
{
    // An entry of the table written by its names still refreshes its record.
    for (const TSettingKey &k : Settings::Keys) {
        // Case is ignored because TIniFile ignores it too: an exact match would miss "sync" with
        // "enabled" and leave the Sync record stale.
        if (section.compare(QLatin1String(k.section), Qt::CaseInsensitive) == 0
            && key.compare(QLatin1String(k.key), Qt::CaseInsensitive) == 0)
            return setText(k.id, value);
    }
    m_entries.append(TIniSetting { section, key, value });
    return *this;
}

namespace {
QString readText(const TIniFile &ini, TSetting id)
{
    const TSettingKey &k = Settings::key(id);
    return ini.readString(QLatin1String(k.section), QLatin1String(k.key),
                          QLatin1String(k.readDefault));
}

bool readFlag(const TIniFile &ini, TSetting id)
{
    const QString text = readText(ini, id);
    switch (Settings::key(id).type) {
    case TSettingType::FlagOffOnlyIfFalse:
        return falseOnlyIfFalse(text);
    case TSettingType::FlagOnOnlyIfTrue:
        return trueOnlyIfTrue(text);
    case TSettingType::Text:
    case TSettingType::Number:
        break;
    }
    Q_ASSERT_X(false, "readFlag", Settings::key(id).key);
    return false;
}

// Two defaults apply: a missing entry takes the table's readDefault, text that is no number takes
// fallback. For SMTPSecurity a missing entry reads as 0, but "abc" as -1.
int readNumber(const TIniFile &ini, TSetting id, int fallback)
{
    Q_ASSERT(Settings::key(id).type == TSettingType::Number);
    return toIntOr(readText(ini, id), fallback);
}

TGeneralSettings generalFrom(const TIniFile &ini)
{
    TGeneralSettings g;
    g.BeepSound = readFlag(ini, TSetting::BeepSound);
    g.DeleteOnClose = readFlag(ini, TSetting::DeleteOnClose);
    g.HideOthers = readFlag(ini, TSetting::HideOthers);
    g.MatchColor = readFlag(ini, TSetting::MatchColor);
    g.AutoRun = readFlag(ini, TSetting::AutoRun);
    g.ConfirmDelete = readFlag(ini, TSetting::ConfirmDelete);
    g.AutoBackup = readFlag(ini, TSetting::AutoBackup);

    g.TrayIconDblClickAction = readNumber(ini, TSetting::TrayIconDblClickAction, 0);
    if (g.TrayIconDblClickAction == -1)
        g.TrayIconDblClickAction = 0;
    g.ProgramColorTheme = readNumber(ini, TSetting::ProgramColorTheme, 0);
    g.LanguageID = readNumber(ini, TSetting::LanguageID, 1);
    g.NewNoteGroup = readNumber(ini, TSetting::NewNoteGroup, 1);
    g.PopupQuickStart = readNumber(ini, TSetting::PopupQuickStart, 0);

    // Taken as a 16-bit unsigned number, so a stored -1 is 65535 and caps at 30.
    bool ok = false;
    const int keep = readText(ini, TSetting::NotesToKeepInRecycleBin).trimmed().toInt(&ok);
    // Text that is no number gives 15, the same as a missing entry; 20 stays 20 and 500 becomes
    // 30.
    g.NotesToKeepInRecycleBin = ok ? std::min<quint16>(quint16(keep), 30) : 15;

    const QString alternate = QString::fromUtf8(BuildConfig::SupportPageAlternate).trimmed();
    g.SupportPage = g.LanguageID == 9 && !alternate.isEmpty()
            ? alternate
            : QString::fromUtf8(BuildConfig::SupportPage).trimmed();
    return g;
}

TSyncSettings syncFrom(const TIniFile &ini)
{
    TSyncSettings s;
    s.Enabled = readFlag(ini, TSetting::SyncEnabled);
    s.ServerUrl = readText(ini, TSetting::SyncServerUrl).trimmed();
    s.User = readText(ini, TSetting::SyncUser).trimmed();
    s.Folder = readText(ini, TSetting::SyncFolder).trimmed();
    if (s.Folder.isEmpty())
        s.Folder = QStringLiteral("Notes");
    const int interval =
            readNumber(ini, TSetting::SyncIntervalMinutes, TSyncSettings::DefaultIntervalMinutes);
    // A number outside the range gives the default, not the nearest limit: 0 does not become 1.
    s.IntervalMinutes = interval >= 1 && interval <= TSyncSettings::MaxIntervalMinutes
            ? interval
            : TSyncSettings::DefaultIntervalMinutes;
    s.LastResult = readText(ini, TSetting::SyncLastResult);
    s.LastResultOk = readFlag(ini, TSetting::SyncLastResultOk);
    s.LastResultTime = QDateTime::fromString(readText(ini, TSetting::SyncLastResultTime).trimmed(),
                                             Qt::ISODate);
    return s;
}

TEMailSettings emailFrom(const TIniFile &ini)
{
    TEMailSettings e;
    e.FromAddress = readText(ini, TSetting::FromAddress);
    e.FromName = readText(ini, TSetting::FromName);
    e.SMTPServer = readText(ini, TSetting::SMTPServer);
    e.SMTPPort = readNumber(ini, TSetting::SMTPPort, 25);
    // This is the file's text, the placeholder or the scrambled form; TMailPassword turns it into
    // the password.
    e.SMTPPassword = readText(ini, TSetting::Password);
    e.SMTPUserName = readText(ini, TSetting::SMTPUserName);
    e.SMTPAuth = readFlag(ini, TSetting::SMTPAuth);

    // The dialog lists Not Assigned, TLS, TLS if available, SSL; the sender
    // counts none, implicit TLS, STARTTLS, STARTTLS if offered.
    switch (readNumber(ini, TSetting::SMTPSecurity, -1)) {
    case 1:
        e.SMTPSecurity = quint8(TSMTPSecurity::StartTLS);
        break;
    case 2:
        e.SMTPSecurity = quint8(TSMTPSecurity::StartTLSIfOffered);
        break;
    case 3:
        e.SMTPSecurity = quint8(TSMTPSecurity::ImplicitTLS);
        break;
    default:
        e.SMTPSecurity = quint8(TSMTPSecurity::None);
        break;
    }
    return e;
}

// All four texts are converted before any holder is filled, so a bad last value cannot leave the
// first three active. An empty entry is no number either and disables all four; a 0 does not.
THotKeys hotKeysFrom(const TIniFile &ini)
{
    static constexpr TSetting ids[4] = { TSetting::HotKeyNewNote, TSetting::HotKeySearch,
                                         TSetting::HotKeyShowNotes, TSetting::HotKeyHideNotes };
    std::array<quint16, 4> codes {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = readText(ini, ids[i]).toInt(&ok);
        if (!ok)
            return THotKeys {};
        codes[i] = quint16(v);
    }

    THotKeys hotKeys {};
    for (int i = 0; i < 4; ++i) {
        THotKeyHolder &h = hotKeys[i];
        h.ShortCut = codes[i];
        const TDecodedShortCut d = DecodeShortCut(h.ShortCut);
        h.Key = d.key;
        h.Shift = d.shift;
        h.ShortCutText = ShortCutText(h.ShortCut);
        if (h.ShortCut != 0) {
            // A bit mask with Alt 1, Ctrl 2 and Shift 4, so Ctrl+Alt gives 3 and Ctrl+Shift 6.
            h.Modifiers = (h.Shift & TShiftFlag::Alt ? 1 : 0) + (h.Shift & TShiftFlag::Ctrl ? 2 : 0)
                    + (h.Shift & TShiftFlag::Shift ? 4 : 0);
        }
    }
    return hotKeys;
}
} // namespace

TSettingsService::TSettingsService(const QString &fileName, QObject *parent)
    : QObject(parent), m_fileName(fileName), m_ini(std::make_unique<TIniFile>(fileName))
{
    m_ini->setFilePermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TSettingsService::~TSettingsService() = default;

bool TSettingsService::writeDefaults()
{
    const bool exists = QFileInfo::exists(m_fileName);
    reload();
    if (exists)
        return false;
    for (const TSettingKey &k : Settings::Keys) {
        const QString section = QLatin1String(k.section);
        const QString key = QLatin1String(k.key);
        // A null writtenAtCreation skips the entry, while "" is a real value and writes an empty
        // one, as for FromAddress.
        if (k.writtenAtCreation && !m_ini->keyExists(section, key))
            m_ini->writeString(section, key, QLatin1String(k.writtenAtCreation));
    }
    // reload() filled the snapshot from the read defaults, which can differ from what was just
    // written: PopupQuickStart reads as 0 when missing but is created as 1. The order follows the
    // members of TSettingsSnapshot.
    m_current = { generalFrom(*m_ini), emailFrom(*m_ini), hotKeysFrom(*m_ini), syncFrom(*m_ini) };
    return m_ini->save();
}

void TSettingsService::reload()
{
    // Loading replaces the document, so values kept from a failed write are dropped and no longer
    // wait for a save.
    m_unsaved = false;
    m_ini->load();
    m_loaded = true;
    m_current = { generalFrom(*m_ini), emailFrom(*m_ini), hotKeysFrom(*m_ini), syncFrom(*m_ini) };
}

// Touches only the snapshot: general() and the other readers still return the document's values,
// and changed() is not emitted.
void TSettingsService::applyUnsaved(const std::function<void(TSettingsSnapshot &)> &change)
{
    change(m_current);
}

// Const readers load through here too, hence the mutable m_loaded. The snapshot is not filled, so
// current() needs reload() or writeDefaults() before it reflects the whole file.
const TIniFile &TSettingsService::document() const
{
    // A write before the first read must not replace the file with only the
    // changed entries.
    if (!m_loaded) {
        m_ini->load();
        m_loaded = true;
    }
    return *m_ini;
}

TGeneralSettings TSettingsService::general() const
{
    return generalFrom(document());
}

TEMailSettings TSettingsService::email() const
{
    return emailFrom(document());
}

THotKeys TSettingsService::hotKeys() const
{
    return hotKeysFrom(document());
}

TSyncSettings TSettingsService::sync() const
{
    return syncFrom(document());
}

QString TSettingsService::text(TSetting id) const
{
    return readText(document(), id);
}

QString TSettingsService::text(const QString &section, const QString &key,
                               const QString &defaultValue) const
{
    return document().readString(section, key, defaultValue);
}

bool TSettingsService::write(const TSettingsChanges &changes)
{
    document();
    bool differs = false;
    for (const TIniSetting &entry : changes.entries()) {
        const QString section =
                entry.Section.isEmpty() ? QLatin1String(Settings::Section) : entry.Section;
        // A missing entry is written even when the value equals its read default. The new value is
        // trimmed because the document keeps trimmed text; otherwise " a " would differ from a
        // stored "a" every time.
        if (m_ini->keyExists(section, entry.Key)
            && m_ini->readString(section, entry.Key, {}) == entry.Value.trimmed())
            continue;
        m_ini->writeString(section, entry.Key, entry.Value);
        differs = true;
    }
    // Values of an earlier failed write are in memory only: they go to the
    // file with this one, even when it changes nothing more.
    if (!differs && !m_unsaved)
        return true;
    const bool written = m_ini->save();
    m_unsaved = !written;
    const TSettingsRecords records = changes.records();
    if (records & TSettingsRecord::General)
        m_current.general = generalFrom(*m_ini);
    if (records & TSettingsRecord::EMail)
        m_current.email = emailFrom(*m_ini);
    if (records & TSettingsRecord::HotKeys)
        m_current.hotKeys = hotKeysFrom(*m_ini);
    if (records & TSettingsRecord::Sync)
        m_current.sync = syncFrom(*m_ini);
    // Emitted last, so slots that read current() find the refreshed records. It names the records
    // of all entries passed in, even unchanged ones, and also follows a failed save.
    if (records)
        emit changed(records);
    return written;
}

void WriteSettingsDefaults(const QString &settingsFile)
{
    TSettingsService(settingsFile).writeDefaults();
}

// A missing file still gives a complete record, made of the read defaults, and the caller gets no
// sign of it.
TGeneralSettings ReadGeneralSettings(const QString &settingsFile)
{
    TIniFile ini(settingsFile);
    ini.load();
    return generalFrom(ini);
}

TEMailSettings ReadEMailSettings(const QString &settingsFile)
{
    TIniFile ini(settingsFile);
    ini.load();
    return emailFrom(ini);
}

THotKeys ReadHotKeys(const QString &settingsFile)
{
    TIniFile ini(settingsFile);
    ini.load();
    return hotKeysFrom(ini);
}

TSyncSettings ReadSyncSettings(const QString &settingsFile)
{
    TIniFile ini(settingsFile);
    ini.load();
    return syncFrom(ini);
}

bool WriteSetting(const QString &settingsFile, const QString &key, const QString &value)
{
    // The section is fixed to frmSettings, so entries of other sections, such as Sync, cannot be
    // written this way.
    TSettingsService service(settingsFile);
    service.reload();
    return service.write(TSettingsChanges().setText(QLatin1String(Settings::Section), key, value));
}

// The stored form is two hex digits for a start byte and two for each UTF-8 byte, so "abc" becomes
// 8 digits. Both modes need the same key.
QString ScramblePassword(const QString &mode, const QString &text)
{
    const QByteArray key = passwordKey();
    // The assertion on the key's size may be compiled out, and an empty key would make %
    // key.size() divide by zero.
    if (key.isEmpty())
        return {};

    if (mode == QLatin1String("E")) {
        // A random start makes the same password come out differently each time; it is stored
        // first because decoding begins from it.
        quint8 r = quint8(QRandomGenerator::system()->bounded(256));
        QByteArray out = QByteArray(1, char(r)).toHex();
        const QByteArray bytes = text.toUtf8();
        for (int i = 0; i < bytes.size(); ++i) {
            const quint8 c = quint8(bytes[i]);
            // Each stored byte depends on the one before it. With r = 200 and c = 100 the sum 300
            // leaves 45 modulo 255, which is then XORed with the key byte.
            r = quint8(((r + c) % 255) ^ quint8(key[i % key.size()]));
            out += QByteArray(1, char(r)).toHex();
        }
        return QString::fromLatin1(out);
    }

    if (mode == QLatin1String("D")) {
        const QByteArray hex = text.trimmed().toLatin1();
        if (hex.size() < 2 || hex.size() % 2 != 0)
            return {};
        // fromHex() skips characters that are no hex digits, so a damaged value would otherwise
        // decode to a wrong text instead of "".
        for (char ch : hex) {
            if (!std::isxdigit(static_cast<unsigned char>(ch)))
                return {};
        }
        const QByteArray values = QByteArray::fromHex(hex);
        int p = quint8(values[0]);
        QByteArray plain;
        for (int i = 1; i < values.size(); ++i) {
            const int v = quint8(values[i]);
            const int d = v ^ quint8(key[(i - 1) % key.size()]);
            // Undoes the addition modulo 255: d = 45 after p = 200 gives 45 - 200 + 255 = 100, and
            // d = 150 after p = 50 gives 100 directly.
            plain += char(p < d ? d - p : d - p + 255);
            // The chain carries the stored byte, not the decoded one, just as encoding carries r.
            p = v;
        }
        return QString::fromUtf8(plain);
    }
    return {};
}
