#pragma once

#include "files/uSettingsRecords.h"

#include <QObject>

class IPrompt;
class QWidget;

class TClockChange;
class TCompositorWatch;
class TGlobalHotKeys;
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
    void registerHotKeys(TSettingsService &settings);
    void unregisterHotKeys();
    TGlobalHotKeys *hotKeys() const { return m_hotKeys; }

signals:
    void hotKey(int id);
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
    bool m_compositing;
    TGlobalHotKeys *m_hotKeys = nullptr;
    TPowerEvents *m_power = nullptr;
    TClockChange *m_clockChange = nullptr;
    TCompositorWatch *m_compositorWatch = nullptr;
};

// Tells the user, one message each, of the hotkeys the last registration
// could not have.
void TellHotKeyFailures(const THotKeys &hotKeys, IPrompt &prompt, QWidget *owner);
