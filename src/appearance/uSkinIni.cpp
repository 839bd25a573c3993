/*
 * Reads a skin's INI file into a TSkinIni. The three numbers go through readNumber(), and the
 * first bad one ends the read with its error; the texts are taken as they stand, without a check.
 */
#include "appearance/uSkinIni.h"

#include "files/uIniFile.h"

#include <limits>

namespace {
const QString Section = QStringLiteral("Skin");

// Changes value only on success. The default is text and passes the same checks as a stored entry,
// so it must itself be a number within the limits.
bool readNumber(const TIniFile &ini, const QString &key, const QString &defaultText, int minimum,
                int maximum, int &value, QString *error)
{
    const QString text = ini.readString(Section, key, defaultText);
    bool ok = false;
    // With base 10 fixed, "010" is ten and "0x10" is refused. Numbers that do not fit an int also
    // clear ok, while "70000" as an ID converts and then fails the range test.
    const int number = text.toInt(&ok, 10);
    if (ok && number >= minimum && number <= maximum) {
        value = number;
        return true;
    }
    // The lowest int as minimum means no limits, and the message then names no range. For an ID it
    // ends with "a whole number from 0 to 65535."
    if (error) {
        *error = QStringLiteral("The skin file \"%1\" is not valid: \"%2\" is \"%3\", which is not "
                                "a whole number%4.")
                         .arg(ini.fileName(), key, text,
                              minimum == std::numeric_limits<int>::min()
                                      ? QString()
                                      : QStringLiteral(" from %1 to %2").arg(minimum).arg(maximum));
    }
    return false;
}
} // namespace

std::optional<TSkinIni> TSkinIni::read(const QString &fileName, QString *error)
{
    TIniFile ini(fileName);
    if (!ini.load()) {
        if (error)
            *error = QStringLiteral("The skin file \"%1\" cannot be read.").arg(fileName);
        return std::nullopt;
    }

    TSkinIni skin;
    constexpr int anyInt = std::numeric_limits<int>::min();
    constexpr int maxInt = std::numeric_limits<int>::max();
    // Notes and skin loads refer to a group by a 16-bit ID.
    if (!readNumber(ini, QStringLiteral("ID"), QStringLiteral("0"), 0, 65535, skin.id, error)
        || !readNumber(ini, QStringLiteral("FontColor"), QStringLiteral("0"), anyInt, maxInt,
                       skin.fontColor, error)
        || !readNumber(ini, QStringLiteral("FontSize"), QStringLiteral("10"), anyInt, maxInt,
                       skin.fontSize, error))
        return std::nullopt;

    skin.name = ini.readString(Section, QStringLiteral("Name"), QStringLiteral("0"));
    // The same key is read twice for its two defaults: without a "Name" the skin gets name "0" and
    // customName "Unknown", otherwise both hold the same text.
    skin.customName = ini.readString(Section, QStringLiteral("Name"), QStringLiteral("Unknown"));
    skin.fontNames = ini.readString(Section, QStringLiteral("FontName"), QStringLiteral("#Arial#"));
    return skin;
}
