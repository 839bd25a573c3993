#pragma once

#include "files/uSettingsRecords.h"

#include <QHash>
#include <QObject>

class IPrompt;
class QWidget;

class TClockChange;
class TCompositorWatch;
class TGlobalHotKeys;
class THotKeyBackend;
class TPortalHotKeys;
class TPowerEvents;
class TSettingsService;

// What the desktop and the system tell the running program: its global
// hotkeys, sleep and wake, a changed clock, the compositor starting or
// stopping, and the session manager's request to save. Started once the
// start-up notes are on the screen: none of it is needed to see them, and
// the hotkey grabs are X round trips that would queue behind the windows.
class TSystemEvents : public QObject
{
    Q_OBJECT
public:
    explicit TSystemEvents(bool compositing, QObject *parent = nullptr);

    void start();
    bool started() const { return m_hotKeys != nullptr; }

    // Grabs the hotkeys that have a combination. One that cannot be had
    // (another program holds it) loses its combination and carries the
    // reason, which is told only when the user changes the hotkeys.
    //
    // On Wayland the desktop portal takes them where it offers global
    // shortcuts, and the X grab (which fires there only while a window of
    // ours has the focus) stands in while the portal is missing, refused
    // them or went away.
    void registerHotKeys(TSettingsService &settings);
    void unregisterHotKeys();
    TGlobalHotKeys *hotKeys() const { return m_hotKeys; }
    // nullptr outside Wayland sessions.
    TPortalHotKeys *portalHotKeys() const { return m_portal; }

    // The desktop holds the hotkeys (what it bound is desktopTriggers(),
    // by hotkey id), and asking it again shows its dialog once more.
    bool desktopManagesHotKeys() const;
    bool desktopRefusedHotKeys() const;
    QHash<int, QString> desktopTriggers() const;
    void askDesktopForHotKeys();

signals:
    void hotKey(int id);
    // The hotkeys are back on the X grab because the portal is missing or
    // the desktop refused them (not when the portal only went away).
    void hotKeysFellBack();
    void desktopHotKeysChanged();
    // Emitted straight from the system's notice: the notes must be saved
    // before the sleep delay ends.
    void suspending();
    void resumed();
    void clockChanged();
    void compositingChanged(bool active);
    // For checkpoints too: it saves and never ends the program. The end of
    // the session arrives as the end of the event loop or SIGTERM.
    void commitDataRequested();

private:
    void startPortal();
    bool portalInCharge() const;
    void portalStateChanged();
    void registerOn(THotKeyBackend &backend, TSettingsService &settings);

    bool m_compositing;
    TGlobalHotKeys *m_hotKeys = nullptr;
    TPortalHotKeys *m_portal = nullptr;
    TSettingsService *m_settings = nullptr;
    bool m_hotKeysWanted = false; // registered, and not let go for the settings dialog
    bool m_grabbed = false; // the X grab holds them
    TPowerEvents *m_power = nullptr;
    TClockChange *m_clockChange = nullptr;
    TCompositorWatch *m_compositorWatch = nullptr;
};

// Tells the user, one message each, of the hotkeys the last registration
// could not have.
void TellHotKeyFailures(const THotKeys &hotKeys, IPrompt &prompt, QWidget *owner);

// Tells the user, once for good (the settings file remembers it), that the
// desktop does not give the program its hotkeys and how to get them through
// the desktop's own shortcuts; false when told before.
bool TellHotKeysFallbackOnce(TSettingsService &settings, IPrompt &prompt, QWidget *owner);

// The description the desktop shows for a hotkey: its label on the Hotkeys
// page without the colon.
QString HotKeyDescription(int id);
