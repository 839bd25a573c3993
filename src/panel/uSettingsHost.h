#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <functional>

class IPrompt;
class QObject;
class QWidget;
class TBackupCommands;

// The hotkeys as the desktop holds them where it binds them itself (the
// desktop portal on Wayland).
struct TDesktopHotKeys
{
    bool offered = false; // the desktop binds hotkeys for programs
    bool managed = false; // it holds ours now
    bool refused = false; // the user or the desktop refused them
    QHash<int, QString> triggers; // what it bound, by hotkey id (1..4)
};

// What the settings dialog asks of the running program.
class ISettingsHost
{
public:
    virtual ~ISettingsHost() = default;
    virtual void UnRegisterGlobalHotKeys() = 0;
    virtual void RegisterGlobalHotKeys() = 0;
    virtual void ShowRegisterGlobalHotKeysResults(QWidget *owner) = 0;
    // The groups were put in a new order: the Control Panel's icons, the
    // search window's group list and the tray icon follow it.
    virtual void groupsReordered() = 0;
    // nullptr when the program has no file work (backup and restore off).
    virtual TBackupCommands *backupCommands() = 0;
    // Every note window closed and saved ("Hide All").
    virtual void hideAllNotes() = 0;
    virtual IPrompt &prompt() = 0;
    // The active language was switched: the long-lived windows take its
    // texts.
    virtual void languageSwitched() { }
    // Sync now: one run as soon as possible, with the stored settings.
    // False when sync is off or not set up.
    virtual bool syncNow() { return false; }
    // The translation editor opened (nullptr: it closed).
    virtual void translateEditorChanged(QWidget *editor) { Q_UNUSED(editor); }

    virtual TDesktopHotKeys desktopHotKeys() const { return {}; }
    // Shows the desktop's own dialog for the hotkeys again.
    virtual void askDesktopForHotKeys() { }
    // changed runs whenever desktopHotKeys() changes, as long as context lives.
    virtual void watchDesktopHotKeys(QObject *context, std::function<void()> changed)
    {
        Q_UNUSED(context);
        Q_UNUSED(changed);
    }
};
