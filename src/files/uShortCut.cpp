/*
 * Packs a virtual-key code and its modifiers into one 16-bit number, unpacks it and builds its
 * display text. ShortCutText() decodes the number and joins the modifiers with the key's name; key
 * names and the conversions to and from Qt keys come from VirtualKeys.
 */
#include "files/uShortCut.h"

#include "platform/uVirtualKeys.h"

#include <Qt>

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

// Reverses DecodeShortCut(). Only the low byte of virtualKey is kept, so it cannot mix with the
// modifier bits: 78 with Ctrl and Alt gives 78 + 0x4000 + 0x8000 = 49230.
quint16 EncodeShortCut(quint16 virtualKey, TShiftState shift)
{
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
    return VirtualKeys::name(vk);
}

QString ShortCutModifiersText(TShiftState shift)
{
    QString text;
    if (shift & TShiftFlag::Shift)
        text += QStringLiteral("Shift+");
    if (shift & TShiftFlag::Ctrl)
        text += QStringLiteral("Ctrl+");
    if (shift & TShiftFlag::Alt)
        text += QStringLiteral("Alt+");
    return text;
}

QString ShortCutText(quint16 shortCut)
{
    if (shortCut == 0)
        return {};
    const TDecodedShortCut d = DecodeShortCut(shortCut);
    const QString name = VirtualKeyName(d.key);
    // A key without a name empties the whole text, so no bare "Ctrl+Alt+" is returned.
    if (name.isEmpty())
        return {};
    return ShortCutModifiersText(d.shift) + name;
}

int VirtualKeyToQtKey(quint16 vk, bool *keypad)
{
    return VirtualKeys::toQtKey(vk, keypad);
}

quint16 QtKeyToVirtualKey(int qtKey, bool keypad, bool shifted)
{
    return VirtualKeys::fromQtKey(qtKey, keypad, shifted);
}
