#pragma once

#include <QObject>

// A way of having system-wide hotkeys: the X grab, or the desktop portal
// where the window system keeps keys from X clients (Wayland). The shell
// registers the four hotkeys through this and runs a command for each
// activation, whichever backend took them.
//
// Keys are given as Windows virtual-key codes (what the settings file
// stores) with the modifier mask 1 Alt, 2 Ctrl, 4 Shift.
class THotKeyBackend : public QObject
{
    Q_OBJECT
public:
    enum Modifier { Alt = 0x1, Ctrl = 0x2, Shift = 0x4 };

    using QObject::QObject;

    // False when the combination cannot be had; registering an id again
    // replaces its earlier combination.
    virtual bool registerHotKey(int id, quint16 virtualKey, int modifiers) = 0;
    virtual void unregisterHotKey(int id) = 0;
    virtual void unregisterAll() = 0;
    virtual bool isRegistered(int id) const = 0;

signals:
    void activated(int id);
};
