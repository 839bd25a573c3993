#pragma once

#include <QFlags>
#include <QString>

// Keyboard shortcut codes as stored in the settings file: the virtual-key
// code in the low byte plus 0x2000 for Shift, 0x4000 for Ctrl and 0x8000
// for Alt (Ctrl+Alt+N is 49230).
enum class TShiftFlag { Shift = 0x1, Alt = 0x2, Ctrl = 0x4 };
Q_DECLARE_FLAGS(TShiftState, TShiftFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

namespace ShortCutCode {
inline constexpr quint16 ShiftBit = 0x2000;
inline constexpr quint16 CtrlBit = 0x4000;
inline constexpr quint16 AltBit = 0x8000;
} // namespace ShortCutCode

struct TDecodedShortCut
{
    quint16 key = 0; // virtual-key code
    TShiftState shift;
};

TDecodedShortCut DecodeShortCut(quint16 shortCut);
quint16 EncodeShortCut(quint16 virtualKey, TShiftState shift);

// "Ctrl+Alt+N", modifiers in the order Shift, Ctrl, Alt; empty for 0 and
// for a key without a name.
QString ShortCutText(quint16 shortCut);
// "Shift+Ctrl+" and so on: the modifiers part of a shortcut text.
QString ShortCutModifiersText(TShiftState shift);

// Name of a virtual key as shown in shortcut texts ("N", "F5", "Del"...);
// empty for codes that have no name.
QString VirtualKeyName(quint16 virtualKey);

// Qt key for a virtual-key code (Qt::Key_unknown when there is none; keypad
// tells whether it is a key of the numeric keypad), and back (0 when the key
// cannot be part of a hotkey; see VirtualKeys::fromQtKey).
int VirtualKeyToQtKey(quint16 virtualKey, bool *keypad = nullptr);
quint16 QtKeyToVirtualKey(int qtKey, bool keypad = false, bool shifted = false);
