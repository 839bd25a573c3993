#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QObject>

#include <cstdint>

// System-wide hotkeys: key combinations that reach this program while
// another program has the keyboard focus. On X11 each one is a passive key
// grab on the root window; another client that already grabbed the same
// combination makes the registration fail, as it should, since only one
// program can own a hotkey.
//
// Keys are given as Windows virtual-key codes (what the settings file
// stores) with the modifier mask 1 Alt, 2 Ctrl, 4 Shift.
class TGlobalHotKeys : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    enum Modifier { Alt = 0x1, Ctrl = 0x2, Shift = 0x4 };

    explicit TGlobalHotKeys(QObject *parent = nullptr);
    ~TGlobalHotKeys() override;

    // False when there is no X11 connection, the key has no X key symbol
    // or no key on the keyboard, the combination is already registered under
    // another id here, or another client holds it. Registering an id again
    // replaces its earlier combination.
    bool registerHotKey(int id, quint16 virtualKey, int modifiers);
    void unregisterHotKey(int id);
    void unregisterAll();
    bool isRegistered(int id) const { return m_hotKeys.contains(id); }

    // The X key symbol for a virtual-key code, 0 when there is none.
    static quint32 virtualKeyToKeySym(quint16 virtualKey);
    // The virtual-key code of a key of the keyboard (an X key code, what Qt
    // gives as a key event's native scan code), read from its unshifted
    // symbol; 0 without an X11 connection or for a key outside the table.
    static quint16 virtualKeyOfKeyCode(quint32 keyCode);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void activated(int id);

private:
    struct Grab
    {
        std::uint8_t keyCode = 0;
        std::uint16_t modifiers = 0; // X modifier mask, without Lock and Num Lock
    };
    struct HotKey
    {
        QList<Grab> grabs;
        bool held = false; // pressed and not yet released (auto-repeat guard)
        std::uint32_t lastEventTime = 0;
    };

    bool grabAllVariants(const Grab &grab);
    void ungrabAllVariants(const Grab &grab);
    QList<std::uint16_t> lockVariants() const;
    void handleKey(bool press, std::uint8_t keyCode, std::uint16_t state, std::uint32_t time);

    QHash<int, HotKey> m_hotKeys;
    std::uint16_t m_numLockMask = 0;
};
