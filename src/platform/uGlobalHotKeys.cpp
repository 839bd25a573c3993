#include "platform/uGlobalHotKeys.h"

#include "platform/uVirtualKeys.h"
#include "platform/uX11Connection.h"

#include <QCoreApplication>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <array>
#include <memory>

namespace {
constexpr std::uint16_t ModifierKeysMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL
        | XCB_MOD_MASK_1 | XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

// A key held down longer than this without an auto-repeat event in between
// has lost its release event (a grab broken by another client); the next
// press counts as a new one.
constexpr std::uint32_t RepeatGapMs = 1000;

struct KeySymbolsDeleter
{
    void operator()(xcb_key_symbols_t *symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter>;

QList<xcb_keycode_t> keyCodesFor(xcb_key_symbols_t *symbols, xcb_keysym_t keySym)
{
    QList<xcb_keycode_t> codes;
    xcb_keycode_t *list = xcb_key_symbols_get_keycode(symbols, keySym);
    if (!list)
        return codes;
    for (xcb_keycode_t *code = list; *code != XCB_NO_SYMBOL; ++code) {
        if (!codes.contains(*code))
            codes.append(*code);
    }
    free(list);
    return codes;
}

// The modifier bit (Mod1..Mod5) a modifier key is mapped to, or 0. Alt and
// Num Lock are usually Mod1 and Mod2, but the keymap decides.
std::uint16_t modifierMaskOf(xcb_connection_t *connection, xcb_key_symbols_t *symbols,
                             xcb_keysym_t keySym)
{
    const QList<xcb_keycode_t> keyCodes = keyCodesFor(symbols, keySym);
    if (keyCodes.isEmpty())
        return 0;
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&free)> reply(
            xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection),
                                           nullptr),
            &free);
    if (!reply)
        return 0;
    const xcb_keycode_t *mapped = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            if (keyCodes.contains(mapped[modifier * perModifier + i]))
                return std::uint16_t(1u << modifier);
        }
    }
    return 0;
}
} // namespace

TGlobalHotKeys::TGlobalHotKeys(QObject *parent) : THotKeyBackend(parent)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

TGlobalHotKeys::~TGlobalHotKeys()
{
    // The grabs belong to the X connection, which outlives this object: a
    // combination left grabbed would stay dead for every program until we exit.
    unregisterAll();
}

quint32 TGlobalHotKeys::virtualKeyToKeySym(quint16 virtualKey)
{
    return VirtualKeys::toKeySym(virtualKey);
}

quint16 TGlobalHotKeys::virtualKeyOfKeyCode(quint32 keyCode)
{
    const TX11Connection x11 = TX11Connection::application();
    if (!x11 || keyCode == 0 || keyCode > 255)
        return 0;
    KeySymbols symbols(xcb_key_symbols_alloc(x11.connection));
    if (!symbols)
        return 0;
    // The key's own symbol, without Shift: Shift+1 is the key 1 whatever
    // character the layout puts above it.
    const auto code = xcb_keycode_t(keyCode);
    if (const quint16 vk =
                VirtualKeys::fromKeySym(xcb_key_symbols_get_keysym(symbols.get(), code, 0)))
        return vk;
    // A keypad key lists its navigation symbol first (KP_End) and its digit
    // second (KP_1).
    const xcb_keysym_t second = xcb_key_symbols_get_keysym(symbols.get(), code, 1);
    if (second >= XK_KP_Space && second <= XK_KP_9)
        return VirtualKeys::fromKeySym(second);
    return 0;
}

bool TGlobalHotKeys::registerHotKey(int id, quint16 virtualKey, int modifiers)
{
    unregisterHotKey(id);

    const TX11Connection x11 = TX11Connection::application();
    const quint32 keySym = virtualKeyToKeySym(virtualKey);
    if (!x11 || keySym == 0)
        return false;

    KeySymbols symbols(xcb_key_symbols_alloc(x11.connection));
    if (!symbols)
        return false;
    const QList<xcb_keycode_t> keyCodes = keyCodesFor(symbols.get(), keySym);
    if (keyCodes.isEmpty())
        return false;

    std::uint16_t altMask = modifierMaskOf(x11.connection, symbols.get(), XK_Alt_L);
    if (!altMask)
        altMask = XCB_MOD_MASK_1;
    m_numLockMask = modifierMaskOf(x11.connection, symbols.get(), XK_Num_Lock);
    if (!m_numLockMask)
        m_numLockMask = XCB_MOD_MASK_2;

    std::uint16_t xModifiers = 0;
    if (modifiers & Alt)
        xModifiers |= altMask;
    if (modifiers & Ctrl)
        xModifiers |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Shift)
        xModifiers |= XCB_MOD_MASK_SHIFT;

    // X lets a client grab a combination it already holds, which would make
    // two ids share one grab; a second registration of it is refused instead.
    for (const HotKey &other : std::as_const(m_hotKeys)) {
        for (const Grab &grab : other.grabs) {
            if (keyCodes.contains(grab.keyCode) && grab.modifiers == xModifiers)
                return false;
        }
    }

    HotKey hotKey;
    for (xcb_keycode_t keyCode : keyCodes) {
        const Grab grab { keyCode, xModifiers };
        if (!grabAllVariants(grab)) {
            for (const Grab &done : std::as_const(hotKey.grabs))
                ungrabAllVariants(done);
            return false;
        }
        hotKey.grabs.append(grab);
    }
    m_hotKeys.insert(id, hotKey);
    return true;
}

void TGlobalHotKeys::unregisterHotKey(int id)
{
    const auto it = m_hotKeys.constFind(id);
    if (it == m_hotKeys.cend())
        return;
    for (const Grab &grab : it->grabs)
        ungrabAllVariants(grab);
    m_hotKeys.erase(it);
}

void TGlobalHotKeys::unregisterAll()
{
    const QList<int> ids = m_hotKeys.keys();
    for (int id : ids)
        unregisterHotKey(id);
}

QList<std::uint16_t> TGlobalHotKeys::lockVariants() const
{
    // A grab matches the modifier state exactly, so Caps Lock and Num Lock
    // being on would otherwise disable the hotkey.
    return { 0, XCB_MOD_MASK_LOCK, m_numLockMask,
             std::uint16_t(XCB_MOD_MASK_LOCK | m_numLockMask) };
}

bool TGlobalHotKeys::grabAllVariants(const Grab &grab)
{
    const TX11Connection x11 = TX11Connection::application();
    if (!x11)
        return false;
    const QList<std::uint16_t> variants = lockVariants();
    QList<xcb_void_cookie_t> cookies;
    for (std::uint16_t lock : variants) {
        cookies.append(xcb_grab_key_checked(x11.connection, 1, x11.rootWindow,
                                            grab.modifiers | lock, grab.keyCode,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool allGranted = true;
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        // BadAccess: another client already grabbed this combination.
        if (xcb_generic_error_t *error = xcb_request_check(x11.connection, cookies.at(i))) {
            allGranted = false;
            free(error);
        }
    }
    if (!allGranted) {
        // Releasing a variant we never got is harmless: X ungrabs only our own grabs.
        ungrabAllVariants(grab);
    }
    return allGranted;
}

void TGlobalHotKeys::ungrabAllVariants(const Grab &grab)
{
    const TX11Connection x11 = TX11Connection::application();
    if (!x11)
        return;
    for (std::uint16_t lock : lockVariants())
        xcb_ungrab_key(x11.connection, grab.keyCode, x11.rootWindow, grab.modifiers | lock);
    xcb_flush(x11.connection);
}

bool TGlobalHotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (m_hotKeys.isEmpty() || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const std::uint8_t type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    const TX11Connection x11 = TX11Connection::application();
    if (key->event != x11.rootWindow)
        return false;
    handleKey(type == XCB_KEY_PRESS, key->detail, key->state, key->time);
    return false;
}

void TGlobalHotKeys::handleKey(bool press, std::uint8_t keyCode, std::uint16_t state,
                               std::uint32_t time)
{
    const std::uint16_t modifiers = state & ModifierKeysMask & ~m_numLockMask;
    for (auto it = m_hotKeys.begin(); it != m_hotKeys.end(); ++it) {
        HotKey &hotKey = it.value();
        for (const Grab &grab : std::as_const(hotKey.grabs)) {
            if (grab.keyCode != keyCode)
                continue;
            if (!press) {
                // The modifiers may already be up when the key comes up.
                hotKey.held = false;
                hotKey.lastEventTime = time;
                break;
            }
            if (grab.modifiers != modifiers)
                continue;
            // Auto-repeat arrives either as more presses without a release
            // (detectable auto-repeat) or as a release and a press carrying
            // the same time stamp.
            const bool repeat = (hotKey.held && time - hotKey.lastEventTime < RepeatGapMs)
                    || (!hotKey.held && time == hotKey.lastEventTime);
            hotKey.held = true;
            hotKey.lastEventTime = time;
            if (!repeat)
                emit activated(it.key());
            return;
        }
    }
}
