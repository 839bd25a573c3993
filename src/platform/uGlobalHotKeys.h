#pragma once

#include "platform/uHotKeyBackend.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>

#include <cstdint>

// System-wide hotkeys: key combinations that reach this program while
// another program has the keyboard focus. On X11 each one is a passive key
// grab on the root window; another client that already grabbed the same
// combination makes the registration fail, as it should, since only one
// program can own a hotkey.
//
class TGlobalHotKeys : public THotKeyBackend, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit TGlobalHotKeys(QObject *parent = nullptr);
    ~TGlobalHotKeys() override;

    // False when there is no X11 connection, the key has no X key symbol
    // or no key on the keyboard, the combination is already registered under
    // another id here, or another client holds it. Registering an id again
    // replaces its earlier combination.
    bool registerHotKey(int id, quint16 virtualKey, int modifiers) override;
    void unregisterHotKey(int id) override;
    void unregisterAll() override;
    bool isRegistered(int id) const override { return m_hotKeys.contains(id); }

    // The X key symbol for a virtual-key code, 0 when there is none.
    static quint32 virtualKeyToKeySym(quint16 virtualKey);
    // The virtual-key code of a key of the keyboard (an X key code, what Qt
    // gives as a key event's native scan code), read from its unshifted
    // symbol; 0 without an X11 connection or for a key outside the table.
    static quint16 virtualKeyOfKeyCode(quint32 keyCode);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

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
