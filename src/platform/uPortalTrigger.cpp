/*
 * Turns a virtual-key code and a modifier mask into the text the portal expects as a trigger.
 * fromVirtualKey() maps the code to an X key symbol, has keySymName() name it by range or from the
 * Names table, and puts the modifiers in front.
 */
#include "platform/uPortalTrigger.h"

#include "platform/uVirtualKeys.h"

#include <X11/keysym.h>

#include <array>

namespace {
// The array size is fixed at 46, so it must be raised with each added entry.
struct SymName
{
    quint32 keySym;
    const char *name;
};

// The names xkbcommon gives the symbols of the keys that are not letters,
// digits or function keys (the hotkey key table decides which).
constexpr std::array<SymName, 46> Names { {
        { XK_BackSpace, "BackSpace" },
        { XK_Tab, "Tab" },
        { XK_Return, "Return" },
        { XK_Pause, "Pause" },
        { XK_Escape, "Escape" },
        { XK_space, "space" },
        { XK_Prior, "Prior" },
        { XK_Next, "Next" },
        { XK_End, "End" },
        { XK_Home, "Home" },
        { XK_Left, "Left" },
        { XK_Up, "Up" },
        { XK_Right, "Right" },
        { XK_Down, "Down" },
        { XK_Print, "Print" },
        { XK_Insert, "Insert" },
        { XK_Delete, "Delete" },
        { XK_Menu, "Menu" },
        { XK_KP_0, "KP_0" },
        { XK_KP_1, "KP_1" },
        { XK_KP_2, "KP_2" },
        { XK_KP_3, "KP_3" },
        { XK_KP_4, "KP_4" },
        { XK_KP_5, "KP_5" },
        { XK_KP_6, "KP_6" },
        { XK_KP_7, "KP_7" },
        { XK_KP_8, "KP_8" },
        { XK_KP_9, "KP_9" },
        { XK_KP_Multiply, "KP_Multiply" },
        { XK_KP_Add, "KP_Add" },
        { XK_KP_Subtract, "KP_Subtract" },
        { XK_KP_Decimal, "KP_Decimal" },
        { XK_KP_Divide, "KP_Divide" },
        { XK_Num_Lock, "Num_Lock" },
        { XK_Scroll_Lock, "Scroll_Lock" },
        { XK_semicolon, "semicolon" },
        { XK_equal, "equal" },
        { XK_comma, "comma" },
        { XK_minus, "minus" },
        { XK_period, "period" },
        { XK_slash, "slash" },
        { XK_grave, "grave" },
        { XK_bracketleft, "bracketleft" },
        { XK_backslash, "backslash" },
        { XK_bracketright, "bracketright" },
        { XK_apostrophe, "apostrophe" },
} };
} // namespace

QString PortalTrigger::keySymName(quint32 keySym)
{
    // Symbols of lowercase letters and digits equal their character codes: XK_n is 0x6e, which is
    // the letter n. Uppercase symbols fall outside the ranges and get no name.
    if ((keySym >= XK_a && keySym <= XK_z) || (keySym >= XK_0 && keySym <= XK_9))
        return QString(QChar(char16_t(keySym)));
    // The function key symbols are consecutive, so XK_F5 - XK_F1 + 1 gives 5 and the name F5.
    if (keySym >= XK_F1 && keySym <= XK_F24)
        return QStringLiteral("F%1").arg(keySym - XK_F1 + 1);
    for (const SymName &n : Names) {
        if (n.keySym == keySym)
            return QString::fromLatin1(n.name);
    }
    return {};
}

QString PortalTrigger::fromVirtualKey(quint16 virtualKey, int modifiers)
{
    const QString key = keySymName(VirtualKeys::toKeySym(virtualKey));
    // A key without a name gives an empty result even with modifiers set, which registerHotKey()
    // takes as failure.
    if (key.isEmpty())
        return {};
    // The order is fixed because bind() compares triggers as text: one combination must always
    // give one spelling. Mask 3 with the n key gives CTRL+ALT+n.
    QString trigger;
    if (modifiers & 0x2)
        trigger += QStringLiteral("CTRL+");
    if (modifiers & 0x1)
        trigger += QStringLiteral("ALT+");
    if (modifiers & 0x4)
        trigger += QStringLiteral("SHIFT+");
    return trigger + key;
}
