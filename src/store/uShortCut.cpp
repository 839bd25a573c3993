/*
 * Translates a 16-bit shortcut code into its parts, its display text and Qt key numbers, and back.
 * The code holds a virtual key in its low byte and one bit for each of Shift, Ctrl and Alt.
 * Letters, digits and function keys are worked out by arithmetic, other keys are looked up in one
 * table that serves both directions. ShortCutText builds on DecodeShortCut and VirtualKeyName. A
 * key that is not known gives an empty text, Qt::Key_unknown or 0, depending on the direction.
 */
#include "uShortCut.h"

#include <Qt>

#include <array>

namespace {
// One row of the table below: a virtual key with its Qt key and the name shown for it. Several
// virtual keys may share a Qt key, as 0x6D and 0xBD both stand for Qt::Key_Minus, so a lookup by
// qtKey has to choose.
struct KeyEntry
{
    quint16 vk;
    int qtKey;
    const char *name;
};

// Virtual keys that are not letters, digits or function keys.
constexpr std::array<KeyEntry, 37> NamedKeys { {
        { 0x08, Qt::Key_Backspace, "BkSp" }, { 0x09, Qt::Key_Tab, "Tab" },
        { 0x0D, Qt::Key_Return, "Enter" },   { 0x1B, Qt::Key_Escape, "Esc" },
        { 0x20, Qt::Key_Space, "Space" },    { 0x21, Qt::Key_PageUp, "PgUp" },
        { 0x22, Qt::Key_PageDown, "PgDn" },  { 0x23, Qt::Key_End, "End" },
        { 0x24, Qt::Key_Home, "Home" },      { 0x25, Qt::Key_Left, "Left" },
        { 0x26, Qt::Key_Up, "Up" },          { 0x27, Qt::Key_Right, "Right" },
        { 0x28, Qt::Key_Down, "Down" },      { 0x2D, Qt::Key_Insert, "Ins" },
        { 0x2E, Qt::Key_Delete, "Del" },     { 0x60, Qt::Key_0, "Num 0" },
        { 0x61, Qt::Key_1, "Num 1" },        { 0x62, Qt::Key_2, "Num 2" },
        { 0x63, Qt::Key_3, "Num 3" },        { 0x64, Qt::Key_4, "Num 4" },
        { 0x65, Qt::Key_5, "Num 5" },        { 0x66, Qt::Key_6, "Num 6" },
        { 0x67, Qt::Key_7, "Num 7" },        { 0x68, Qt::Key_8, "Num 8" },
        { 0x69, Qt::Key_9, "Num 9" },        { 0x6A, Qt::Key_Asterisk, "Num *" },
        { 0x6B, Qt::Key_Plus, "Num +" },     { 0x6D, Qt::Key_Minus, "Num -" },
        { 0x6E, Qt::Key_Period, "Num Del" }, { 0x6F, Qt::Key_Slash, "Num /" },
        { 0xBA, Qt::Key_Semicolon, ";" },    { 0xBB, Qt::Key_Equal, "=" },
        { 0xBC, Qt::Key_Comma, "," },        { 0xBD, Qt::Key_Minus, "-" },
        { 0xBE, Qt::Key_Period, "." },       { 0xBF, Qt::Key_Slash, "/" },
        { 0xC0, Qt::Key_QuoteLeft, "`" },
} };

// Virtual keys of letters and digits equal the upper-case ASCII codes. Lower-case codes must stay
// out: 'a' is 0x61, which is "Num 1" here.
bool isLetterOrDigit(quint16 vk)
{
    return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z');
}

bool isFunctionKey(quint16 vk)
{
    return vk >= 0x70 && vk <= 0x87; // F1..F24
}
} // namespace

TDecodedShortCut DecodeShortCut(quint16 shortCut)
{
    TDecodedShortCut d;
    d.key = shortCut & 0x00FF;
    if (shortCut & ShortCutCode::ShiftBit)
        d.shift |= TShiftFlag::Shift;
    if (shortCut & ShortCutCode::CtrlBit)
        d.shift |= TShiftFlag::Ctrl;
    if (shortCut & ShortCutCode::AltBit)
        d.shift |= TShiftFlag::Alt;
    return d;
}

quint16 EncodeShortCut(quint16 virtualKey, TShiftState shift)
{
    // Cuts the key to its low byte, the part DecodeShortCut reads the key from.
    quint16 code = virtualKey & 0x00FF;
    if (shift & TShiftFlag::Shift)
        code |= ShortCutCode::ShiftBit;
    if (shift & TShiftFlag::Ctrl)
        code |= ShortCutCode::CtrlBit;
    if (shift & TShiftFlag::Alt)
        code |= ShortCutCode::AltBit;
    return code;
}

QString VirtualKeyName(quint16 vk)
{
    if (isLetterOrDigit(vk))
        return QString(QChar(vk));
    // F1 is 0x70, so 0x74 gives 4 + 1 = "F5" and 0x87 gives 23 + 1 = "F24".
    if (isFunctionKey(vk))
        return QStringLiteral("F%1").arg(vk - 0x70 + 1);
    for (const auto &e : NamedKeys) {
        if (e.vk == vk)
            return QString::fromLatin1(e.name);
    }
    return {};
}

QString ShortCutText(quint16 shortCut)
{
    if (shortCut == 0)
        return {};
    const TDecodedShortCut d = DecodeShortCut(shortCut);
    const QString name = VirtualKeyName(d.key);
    // A key without a name gives no text at all, even with modifiers set; otherwise a bare "Ctrl+"
    // would be shown.
    if (name.isEmpty())
        return {};
    QString text;
    if (d.shift & TShiftFlag::Shift)
        text += QStringLiteral("Shift+");
    if (d.shift & TShiftFlag::Ctrl)
        text += QStringLiteral("Ctrl+");
    if (d.shift & TShiftFlag::Alt)
        text += QStringLiteral("Alt+");
    return text + name;
}

int VirtualKeyToQtKey(quint16 vk)
{
    if (isLetterOrDigit(vk))
        return vk; // Qt::Key_A.. and Qt::Key_0.. use the same codes
    // Relies on Qt numbering F1 to F24 without gaps: 0x74 becomes Qt::Key_F1 + 4, which is
    // Qt::Key_F5.
    if (isFunctionKey(vk))
        return Qt::Key_F1 + (vk - 0x70);
    for (const auto &e : NamedKeys) {
        if (e.vk == vk)
            return e.qtKey;
    }
    return Qt::Key_unknown;
}

quint16 QtKeyToVirtualKey(int qtKey)
{
    // Digits come back as main keyboard keys, so a keypad key does not survive the round trip:
    // 0x65 becomes Qt::Key_5, and that becomes 0x35.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return quint16(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return quint16(0x70 + (qtKey - Qt::Key_F1));
    for (const auto &e : NamedKeys) {
        // The main keyboard wins over the keypad for keys that have both.
        if (e.qtKey == qtKey && !(e.vk >= 0x60 && e.vk <= 0x6F))
            return e.vk;
    }
    // 0 doubles as "no shortcut", for which ShortCutText returns an empty text.
    return 0;
}
