#pragma once

#include <QString>

// A hotkey written as the desktop portal's shortcut trigger ("CTRL+ALT+n"):
// the modifiers CTRL, ALT and SHIFT, then the key's X key symbol by its
// xkbcommon name, which is what the portal hands to the compositor.
// Modifiers are the mask 1 Alt, 2 Ctrl, 4 Shift; empty for a code that has
// no key symbol.
namespace PortalTrigger {

QString fromVirtualKey(quint16 virtualKey, int modifiers);

// The xkbcommon name of a key symbol of the hotkey keys, empty for others.
QString keySymName(quint32 keySym);

} // namespace PortalTrigger
