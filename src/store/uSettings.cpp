/*
 * Reads and writes the program's settings, which lie as text in one section of an INI file. Each
 * function loads the file anew and nothing is cached, so a value stored by WriteSetting() is seen
 * by the next read but not by structs handed out before. WriteSettingsDefaults() fills a file that
 * does not exist yet; the readers carry their own fallbacks for absent keys and do not depend on
 * it. ScramblePassword() touches no file and only converts a text to hex digits and back.
 */
#include "uSettings.h"

#include "uBuildConfig.h"
#include "uIniFile.h"

#include <QFile>
#include <QRandomGenerator>

namespace {
// The section for all keys here, and for a default whose own Section is empty.
const QString S = QLatin1String(Settings::Section);

QString upperTrimmed(const QString &text)
{
    return text.trimmed().toUpper();
}

// Flags stored by the dialog's check boxes: some are off only for the text
// "False", others on only for the text "True", as the program always read them.
bool falseOnlyIfFalse(const QString &text)
{
    return upperTrimmed(text) != QLatin1String("FALSE");
}

// The counterpart: only "True" is on, so an empty text, "1" or a damaged value is off.
bool trueOnlyIfTrue(const QString &text)
{
    return upperTrimmed(text) == QLatin1String("TRUE");
}

// The fallback covers text that is no number or does not fit an int, while a missing key is
// covered by the default given to readString().
int toIntOr(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// The key has to be 11 bytes long. Q_ASSERT checks this in debug builds only, so
// ScramblePassword() tests for an empty key itself before it divides by the length.
QByteArray passwordKey()
{
    QByteArray key = QByteArray::fromHex(BuildConfig::PasswordKeyHex);
    Q_ASSERT(key.size() == 11);
    return key;
}
} // namespace

// The values a new settings file starts with. The list is built on the first call and shared from
// then on.
const QList<TIniSetting> &Settings::Defaults()
{
    static const QList<TIniSetting> defaults{
        {{}, QStringLiteral("general_TrayIconDblClickAction_ItemIndex"), QStringLiteral("0")},
        {{}, QStringLiteral("general_LanguageFile"), QStringLiteral("english.ini")},
        {{}, QStringLiteral("general_chkAutoOpenNotes_Checked"), QStringLiteral("True")},
        {{}, QStringLiteral("general_chkBeepSound_Checked"), QStringLiteral("False")},
        {{}, QStringLiteral("general_chkAutoRun_Checked"), QStringLiteral("True")},
        {{}, QStringLiteral("general_chkDeleteOnClose_Checked"), QStringLiteral("False")},
        {{}, QStringLiteral("general_chkHideOthers_Checked"), QStringLiteral("False")},
        {{}, QStringLiteral("general_chkConfirmDelete_Checked"), QStringLiteral("True")},
        {{}, QStringLiteral("general_PopupQuickStart"), QStringLiteral("1")},
        {{}, QStringLiteral("lblLanguageID_Caption"), QStringLiteral("1")},
        {{}, QStringLiteral("appearance_ProgramColorTheme_ItemIndex"), QStringLiteral("0")},
        {{}, QStringLiteral("appearance_chkMatchColor_Checked"), QStringLiteral("True")},
        {{}, QStringLiteral("hotkeys_hkNewNote_HotKey"), QStringLiteral("49230")},
        {{}, QStringLiteral("hotkeys_hkSearch_HotKey"), QStringLiteral("49222")},
        {{}, QStringLiteral("hotkeys_hkShowNotes_HotKey"), QStringLiteral("49235")},
        {{}, QStringLiteral("hotkeys_hkHideNotes_HotKey"), QStringLiteral("49224")},
        {{}, QStringLiteral("email_edtFromAddress_Text"), QString()},
        {{}, QStringLiteral("email_edtFromName_Text"), QString()},
        {{}, QStringLiteral("email_edtSMTPServer_Text"), QString()},
        {{}, QStringLiteral("email_edtSMTPPort_Text"), QStringLiteral("25")},
        {{}, QStringLiteral("email_edtSMTPUserName_Text"), QString()},
        {{}, QStringLiteral("email_chkSMTPAuth_Checked"), QStringLiteral("False")},
        {{}, QStringLiteral("email_chkSMTPdefaultPort_Checked"), QStringLiteral("True")},
        {{}, QStringLiteral("email_cbSMTPSecurity_ItemIndex"), QStringLiteral("0")},
        {{}, QStringLiteral("Label10_Caption"), QStringLiteral("Label10")},
    };
    return defaults;
}

// Acts only when there is no file, so settings the user has are not touched. If the file can't be
// created, it returns without a message and the readers fall back to their own defaults.
void WriteSettingsDefaults(const QString &settingsFile)
{
    if (QFile::exists(settingsFile))
        return;
    {
        // Creates an empty file. The block ends the QFile's life, which closes the file before
        // TIniFile opens it.
        QFile create(settingsFile);
        if (!create.open(QIODevice::WriteOnly))
            return;
    }
    TIniFile ini(settingsFile);
    ini.load();
    for (const TIniSetting &d : Settings::Defaults()) {
        const QString section = d.Section.isEmpty() ? S : d.Section;
        if (!ini.keyExists(section, d.Key))
            ini.writeString(section, d.Key, d.Value);
    }
    ini.save();
}

// Fills every field even when the file or a key is missing, as each read names a default.
TGeneralSettings ReadGeneralSettings(const QString &settingsFile)
{
    TIniFile ini(settingsFile);
    ini.load();
    auto read = [&](const char *key, const char *def) {
        return ini.readString(S, QLatin1String(key), QLatin1String(def));
    };

    TGeneralSettings g;
    g.BeepSound = falseOnlyIfFalse(read("general_chkBeepSound_Checked", "False"));
    g.DeleteOnClose = falseOnlyIfFalse(read("general_chkDeleteOnClose_Checked", "False"));
    g.HideOthers = falseOnlyIfFalse(read("general_chkHideOthers_Checked", "False"));
    g.MatchColor = falseOnlyIfFalse(read("appearance_chkMatchColor_Checked", "True"));
    g.AutoRun = trueOnlyIfTrue(read("general_chkAutoRun_Checked", "True"));
    g.ConfirmDelete = trueOnlyIfTrue(read("general_chkConfirmDelete_Checked", "True"));

    g.TrayIconDblClickAction = toIntOr(read("general_TrayIconDblClickAction_ItemIndex", "0"), 0);
    // A stored -1 is a valid number and so gets past toIntOr(); it is turned into the first
    // action, 0.
    if (g.TrayIconDblClickAction == -1)
        g.TrayIconDblClickAction = 0;
    g.ProgramColorTheme = toIntOr(read("appearance_ProgramColorTheme_ItemIndex", "0"), 0);
    g.LanguageID = toIntOr(read(Settings::KeyLanguageID, "1"), 1);
    g.NewNoteGroup = toIntOr(read(Settings::KeyNewNoteGroup, "1"), 1);
    g.PopupQuickStart = toIntOr(read(Settings::KeyPopupQuickStart, "0"), 0);

    // Taken as a 16-bit unsigned number, so a stored -1 is 65535 and caps at 30.
    bool ok = false;
    // Text that is no number gives 15. The cut to 16 bits comes before the cap, so 40 becomes 30,
    // while 65537 wraps to 1.
    const int keep = read(Settings::KeyNotesToKeepInRecycleBin, "15").trimmed().toInt(&ok);
    g.NotesToKeepInRecycleBin = ok ? std::min<quint16>(quint16(keep), 30) : 15;

    // The language decides the support page, so LanguageID has to be read before this.
    g.SupportPage = QString::fromUtf8(g.LanguageID == 9 ? BuildConfig::SupportPageAlternate : BuildConfig::SupportPage);
    return g;
}

TEMailSettings ReadEMailSettings(const QString &settingsFile)
{
    TIniFile ini(settingsFile);
    ini.load();
    auto read = [&](const char *key, const char *def) {
        return ini.readString(S, QLatin1String(key), QLatin1String(def));
    };

    TEMailSettings e;
    e.FromAddress = read("email_edtFromAddress_Text", "");
    e.FromName = read("email_edtFromName_Text", "");
    e.SMTPServer = read("email_edtSMTPServer_Text", "");
    e.SMTPPort = toIntOr(read("email_edtSMTPPort_Text", "25"), 25);
    // Passed on just as it stands in the file; it is not run through ScramblePassword() here.
    e.SMTPPassword = read("Label10_Caption", Settings::EmptyPasswordPlaceholder);
    e.SMTPUserName = read("email_edtSMTPUserName_Text", "");
    e.SMTPAuth = trueOnlyIfTrue(read("email_chkSMTPAuth_Checked", "false"));

    // The dialog lists Not Assigned, TLS, TLS if available, SSL; the sender
    // counts none, implicit TLS, STARTTLS, STARTTLS if offered.
    switch (toIntOr(read("email_cbSMTPSecurity_ItemIndex", "0"), -1)) {
    case 1: e.SMTPSecurity = quint8(TSMTPSecurity::StartTLS); break;
    case 2: e.SMTPSecurity = quint8(TSMTPSecurity::StartTLSIfOffered); break;
    case 3: e.SMTPSecurity = quint8(TSMTPSecurity::ImplicitTLS); break;
    default: e.SMTPSecurity = quint8(TSMTPSecurity::None); break;
    }
    return e;
}

// All or nothing: one code that is not a number makes all four hot keys come back empty. A missing
// key reads as 0 and does not count as an error.
THotKeys ReadHotKeys(const QString &settingsFile)
{
    static const char *const keys[4] = {"hotkeys_hkNewNote_HotKey", "hotkeys_hkSearch_HotKey",
                                        "hotkeys_hkShowNotes_HotKey", "hotkeys_hkHideNotes_HotKey"};
    THotKeys hotKeys{};
    TIniFile ini(settingsFile);
    ini.load();

    // All four codes are parsed before a holder is filled.
    std::array<quint16, 4> codes{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = ini.readString(S, QLatin1String(keys[i]), QStringLiteral("0")).toInt(&ok);
        if (!ok)
            return THotKeys{};
        codes[i] = quint16(v);
    }

    for (int i = 0; i < 4; ++i) {
        THotKeyHolder &h = hotKeys[i];
        h.ShortCut = codes[i];
        const TDecodedShortCut d = DecodeShortCut(h.ShortCut);
        h.Key = d.key;
        h.Shift = d.shift;
        h.ShortCutText = ShortCutText(h.ShortCut);
        if (h.ShortCut != 0) {
            // Alt, Ctrl and Shift count 1, 2 and 4, so Ctrl+Alt gives 3. A code of 0 leaves
            // Modifiers at its initial value.
            h.Modifiers = (h.Shift & TShiftFlag::Alt ? 1 : 0) + (h.Shift & TShiftFlag::Ctrl ? 2 : 0)
                          + (h.Shift & TShiftFlag::Shift ? 4 : 0);
        }
    }
    return hotKeys;
}

// Loads the file, changes one key and saves. The result is that of save(), so false means the
// value was not stored.
bool WriteSetting(const QString &settingsFile, const QString &key, const QString &value)
{
    TIniFile ini(settingsFile);
    ini.load();
    ini.writeString(S, key, value);
    return ini.save();
}

// Mode "E" turns text into hex and "D" turns it back. The first byte is a random start value and
// each further byte depends on the one before, so the same text gives different results and n
// bytes of UTF-8 take 2 + 2n digits. An unknown mode, an empty key or malformed input gives an
// empty string, which is also what an empty password decodes to.
QString ScramblePassword(const QString &mode, const QString &text)
{
    const QByteArray key = passwordKey();
    if (key.isEmpty())
        return {};

    if (mode == QLatin1String("E")) {
        quint8 r = quint8(QRandomGenerator::system()->bounded(256));
        QByteArray out = QByteArray(1, char(r)).toHex();
        const QByteArray bytes = text.toUtf8();
        for (int i = 0; i < bytes.size(); ++i) {
            const quint8 c = quint8(bytes[i]);
            // r carries the previous output byte. With r = 200 and c = 65 the sum 265 leaves 10,
            // which is then combined with the key byte; the key starts over after its last byte.
            r = quint8(((r + c) % 255) ^ quint8(key[i % key.size()]));
            out += QByteArray(1, char(r)).toHex();
        }
        return QString::fromLatin1(out);
    }

    if (mode == QLatin1String("D")) {
        const QByteArray hex = text.trimmed().toLatin1();
        if (hex.size() < 2 || hex.size() % 2 != 0)
            return {};
        // fromHex() skips characters that are not hex digits, which would shift the bytes after
        // them, so such text is refused beforehand.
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
            // Undoes the sum modulo 255. For p = 200 and d = 10 the result is 10 - 200 + 255 = 65;
            // for p = 100 and d = 165 it is simply 65.
            plain += char(p < d ? d - p : d - p + 255);
            // The chain runs over the scrambled bytes, so p takes v and not the decoded d.
            p = v;
        }
        return QString::fromUtf8(plain);
    }
    return {};
}
