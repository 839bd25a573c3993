/*
 * Translates 16-bit key codes to and from Qt keys and X11 keysyms, and gives them display names.
 * Letters, digits and function keys are worked out by arithmetic on their ranges; the remaining
 * keys come from NamedKeys, which is searched from the top, so the first matching row wins and row
 * order matters. The tables are constant and no state is kept between calls. A key that can't be
 * translated gives 0, an empty name or Qt::Key_unknown.
 */
#include "platform/uVirtualKeys.h"

#include <Qt>

#include <X11/keysym.h>

#include <array>

namespace {
struct KeyEntry
{
    // Not unique: 0x0D has two rows, one for Return and one for the keypad's Enter.
    quint16 virtualKey;
    int qtKey;
    // The character Shift gives on a US keyboard: Qt reports Shift+[ as "{".
    int shiftedQtKey;
    quint32 keySym;
    // Qt uses one key value for both places, so this tells the rows apart: Qt::Key_Slash is 0x6F
    // with the flag and 0xBF without it.
    bool keypad;
    // Null marks a second name: entryOf skips the row, so it serves only the searches from a Qt
    // key or keysym back to a code.
    const char *name;
};

constexpr int None = 0;

// The keys that are not letters, digits or function keys.
constexpr std::array<KeyEntry, 47> NamedKeys { {
        { 0x08, Qt::Key_Backspace, None, XK_BackSpace, false, "BkSp" },
        { 0x09, Qt::Key_Tab, Qt::Key_Backtab, XK_Tab, false, "Tab" },
        { 0x0D, Qt::Key_Return, None, XK_Return, false, "Enter" },
        { 0x13, Qt::Key_Pause, None, XK_Pause, false, "Pause" },
        { 0x1B, Qt::Key_Escape, None, XK_Escape, false, "Esc" },
        { 0x20, Qt::Key_Space, None, XK_space, false, "Space" },
        { 0x21, Qt::Key_PageUp, None, XK_Prior, false, "PgUp" },
        { 0x22, Qt::Key_PageDown, None, XK_Next, false, "PgDn" },
        { 0x23, Qt::Key_End, None, XK_End, false, "End" },
        { 0x24, Qt::Key_Home, None, XK_Home, false, "Home" },
        { 0x25, Qt::Key_Left, None, XK_Left, false, "Left" },
        { 0x26, Qt::Key_Up, None, XK_Up, false, "Up" },
        { 0x27, Qt::Key_Right, None, XK_Right, false, "Right" },
        { 0x28, Qt::Key_Down, None, XK_Down, false, "Down" },
        { 0x2C, Qt::Key_Print, None, XK_Print, false, "Print" },
        { 0x2D, Qt::Key_Insert, None, XK_Insert, false, "Ins" },
        { 0x2E, Qt::Key_Delete, None, XK_Delete, false, "Del" },
        { 0x5D, Qt::Key_Menu, None, XK_Menu, false, "Menu" },
        { 0x60, Qt::Key_0, None, XK_KP_0, true, "Num 0" },
        { 0x61, Qt::Key_1, None, XK_KP_1, true, "Num 1" },
        { 0x62, Qt::Key_2, None, XK_KP_2, true, "Num 2" },
        { 0x63, Qt::Key_3, None, XK_KP_3, true, "Num 3" },
        { 0x64, Qt::Key_4, None, XK_KP_4, true, "Num 4" },
        { 0x65, Qt::Key_5, None, XK_KP_5, true, "Num 5" },
        { 0x66, Qt::Key_6, None, XK_KP_6, true, "Num 6" },
        { 0x67, Qt::Key_7, None, XK_KP_7, true, "Num 7" },
        { 0x68, Qt::Key_8, None, XK_KP_8, true, "Num 8" },
        { 0x69, Qt::Key_9, None, XK_KP_9, true, "Num 9" },
        { 0x6A, Qt::Key_Asterisk, None, XK_KP_Multiply, true, "Num *" },
        { 0x6B, Qt::Key_Plus, None, XK_KP_Add, true, "Num +" },
        { 0x6D, Qt::Key_Minus, None, XK_KP_Subtract, true, "Num -" },
        { 0x6E, Qt::Key_Period, None, XK_KP_Decimal, true, "Num Del" },
        { 0x6F, Qt::Key_Slash, None, XK_KP_Divide, true, "Num /" },
        { 0x90, Qt::Key_NumLock, None, XK_Num_Lock, false, "Num Lock" },
        { 0x91, Qt::Key_ScrollLock, None, XK_Scroll_Lock, false, "Scroll Lock" },
        { 0xBA, Qt::Key_Semicolon, Qt::Key_Colon, XK_semicolon, false, ";" },
        { 0xBB, Qt::Key_Equal, Qt::Key_Plus, XK_equal, false, "=" },
        { 0xBC, Qt::Key_Comma, Qt::Key_Less, XK_comma, false, "," },
        { 0xBD, Qt::Key_Minus, Qt::Key_Underscore, XK_minus, false, "-" },
        { 0xBE, Qt::Key_Period, Qt::Key_Greater, XK_period, false, "." },
        { 0xBF, Qt::Key_Slash, Qt::Key_Question, XK_slash, false, "/" },
        { 0xC0, Qt::Key_QuoteLeft, Qt::Key_AsciiTilde, XK_grave, false, "`" },
        { 0xDB, Qt::Key_BracketLeft, Qt::Key_BraceLeft, XK_bracketleft, false, "[" },
        { 0xDC, Qt::Key_Backslash, Qt::Key_Bar, XK_backslash, false, "\\" },
        { 0xDD, Qt::Key_BracketRight, Qt::Key_BraceRight, XK_bracketright, false, "]" },
        { 0xDE, Qt::Key_Apostrophe, Qt::Key_QuoteDbl, XK_apostrophe, false, "'" },
        // A second name: the keypad's Enter is Enter. (With Num Lock off the
        // keypad gives Home, End... which count as those keys, as they do on
        // Windows.)
        { 0x0D, Qt::Key_Enter, None, XK_KP_Enter, true, nullptr },
} };

// Shift+1 .. Shift+0 on a US keyboard, from "0" up.
constexpr std::array<int, 10> ShiftedDigits { Qt::Key_ParenRight,  Qt::Key_Exclam,
                                              Qt::Key_At,          Qt::Key_NumberSign,
                                              Qt::Key_Dollar,      Qt::Key_Percent,
                                              Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                              Qt::Key_Asterisk,    Qt::Key_ParenLeft };

// Capitals only: the code of 'a', 0x61, is the keypad's 1 here, and that of 'p', 0x70, is F1.
bool isLetter(quint16 vk)
{
    return vk >= 'A' && vk <= 'Z';
}

bool isDigit(quint16 vk)
{
    return vk >= '0' && vk <= '9';
}

bool isFunctionKey(quint16 vk)
{
    return vk >= 0x70 && vk <= 0x87; // F1..F24
}

// The entry that names a code (not a second name).
const KeyEntry *entryOf(quint16 vk)
{
    for (const KeyEntry &e : NamedKeys) {
        if (e.virtualKey == vk && e.name)
            return &e;
    }
    return nullptr;
}
} // namespace

QList<quint16> VirtualKeys::all()
{
    QList<quint16> codes;
    // Starts at 1 because 0 stands for no key in the reverse lookups. The list comes out
    // ascending, with 0x0D in it once despite its two rows.
    for (quint16 vk = 1; vk <= 0xFF; ++vk) {
        if (isKnown(vk))
            codes.append(vk);
    }
    return codes;
}

bool VirtualKeys::isKnown(quint16 vk)
{
    // The three ranges and the table's codes don't overlap, so the order of these tests doesn't
    // affect the result. A new row must keep out of the ranges, or the arithmetic would hide it.
    return isLetter(vk) || isDigit(vk) || isFunctionKey(vk) || entryOf(vk);
}

QString VirtualKeys::name(quint16 vk)
{
    if (isLetter(vk) || isDigit(vk))
        return QString(QChar(vk));
    // Counted from F1 at 0x70: 0x7B gives 0x7B - 0x70 + 1 = 12, so "F12".
    if (isFunctionKey(vk))
        return QStringLiteral("F%1").arg(vk - 0x70 + 1);
    if (const KeyEntry *e = entryOf(vk))
        return QString::fromLatin1(e->name);
    return {};
}

int VirtualKeys::toQtKey(quint16 vk, bool *keypad)
{
    // Cleared first, so the caller's flag is set on every path, including the early returns and an
    // unknown code.
    if (keypad)
        *keypad = false;
    if (isLetter(vk) || isDigit(vk))
        return vk; // Qt::Key_A.. and Qt::Key_0.. use the same codes
    if (isFunctionKey(vk))
        return Qt::Key_F1 + (vk - 0x70);
    if (const KeyEntry *e = entryOf(vk)) {
        if (keypad)
            *keypad = e->keypad;
        // The key without Shift: 0xDB gives Qt::Key_BracketLeft, never the brace.
        return e->qtKey;
    }
    return Qt::Key_unknown;
}

quint16 VirtualKeys::fromQtKey(int qtKey, bool keypad, bool shifted)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return quint16(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return quint16(0x70 + (qtKey - Qt::Key_F1));
    // A keypad digit has the same Qt value as the main row's, so it is left to the table:
    // Qt::Key_5 gives 0x35 from the main row and 0x65 from the keypad.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9 && !keypad)
        return quint16(qtKey);
    // The keypad's own key first, then the main keyboard's.
    for (const KeyEntry &e : NamedKeys) {
        if (e.qtKey == qtKey && e.keypad == keypad)
            return e.virtualKey;
    }
    // Reached when no row has the wanted keypad flag. Home from the keypad with Num Lock off has
    // no keypad row and is found here as 0x24.
    for (const KeyEntry &e : NamedKeys) {
        if (e.qtKey == qtKey)
            return e.virtualKey;
    }
    // The shifted characters below assume a US keyboard, so they are traced back to a key only
    // when Shift was held.
    if (!shifted)
        return 0;
    for (size_t digit = 0; digit < ShiftedDigits.size(); ++digit) {
        // The index is the digit: Qt::Key_ParenLeft is at 9 and gives '9', 0x39.
        if (ShiftedDigits[digit] == qtKey)
            return quint16('0' + digit);
    }
    for (const KeyEntry &e : NamedKeys) {
        // Without the None test, a qtKey of 0 would match the first row that has no shifted key
        // and come back as Backspace.
        if (e.shiftedQtKey != None && e.shiftedQtKey == qtKey)
            return e.virtualKey;
    }
    return 0;
}

quint32 VirtualKeys::toKeySym(quint16 vk)
{
    // Gives the lower-case keysym, the one for the key without Shift: 'C' is 2 past 'A', so XK_c.
    // fromKeySym takes both cases back to 'C'.
    if (isLetter(vk))
        return XK_a + (vk - 'A');
    if (isDigit(vk))
        return XK_0 + (vk - '0');
    if (isFunctionKey(vk))
        return XK_F1 + (vk - 0x70);
    if (const KeyEntry *e = entryOf(vk))
        return e->keySym;
    return 0;
}

quint16 VirtualKeys::fromKeySym(quint32 keySym)
{
    if (keySym >= XK_a && keySym <= XK_z)
        return quint16('A' + (keySym - XK_a));
    if (keySym >= XK_A && keySym <= XK_Z)
        return quint16('A' + (keySym - XK_A));
    // Main row only. Keypad digits have keysyms of their own, so the table finds them without a
    // keypad flag: XK_KP_1 gives 0x61.
    if (keySym >= XK_0 && keySym <= XK_9)
        return quint16('0' + (keySym - XK_0));
    if (keySym >= XK_F1 && keySym <= XK_F24)
        return quint16(0x70 + (keySym - XK_F1));
    for (const KeyEntry &e : NamedKeys) {
        // Rows without a name count here too: XK_KP_Enter gives 0x0D, which toKeySym turns into
        // XK_Return, so a round trip need not end at the same keysym.
        if (e.keySym == keySym)
            return e.virtualKey;
    }
    return 0;
}
