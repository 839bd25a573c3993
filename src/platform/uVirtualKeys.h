#pragma once

#include <QList>
#include <QString>

// The keys a hotkey can be made of, as Windows virtual-key codes (what the
// settings file stores), with their Qt key, their X key symbol and the name
// shown in shortcut texts. One table serves the settings dialog, which turns
// key presses into codes and codes into texts, and the hotkey registration,
// which turns codes into keys of the keyboard: a key one of them knows and
// the other does not would show as empty and be lost on the next save.
namespace VirtualKeys {

// Every code of the table, in ascending order.
QList<quint16> all();

bool isKnown(quint16 virtualKey);

// "N", "F5", "Num 1", "Pause"...; empty for a code outside the table.
QString name(quint16 virtualKey);

// The Qt key of a code (Qt::Key_unknown outside the table); keypad tells
// whether it is a key of the numeric keypad (Qt adds KeypadModifier).
int toQtKey(quint16 virtualKey, bool *keypad = nullptr);

// The code of a Qt key: keypad picks the numeric keypad's key where both
// keyboards have one. shifted: the key came with Shift held, so it may be
// the upper character of its key on a US layout ("!" is Shift+1, "{" is
// Shift+[). 0 when no key of the table matches.
quint16 fromQtKey(int qtKey, bool keypad, bool shifted = false);

// The X key symbol of a code, and back; 0 when there is none.
quint32 toKeySym(quint16 virtualKey);
quint16 fromKeySym(quint32 keySym);

} // namespace VirtualKeys
