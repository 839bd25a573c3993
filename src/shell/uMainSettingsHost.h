#pragma once

#include "files/uSettingsRecords.h"
#include "panel/uSettingsHost.h"

#include <functional>

class TSettingsService;
class TSystemEvents;
class TWindowManager;

// What the settings dialog asks of the running program: the hotkeys are
// let go and taken again through the system events, the translation editor
// is known to the window manager, and the rest is done by the main form's
// commands.
class TMainSettingsHost : public ISettingsHost
{
public:
    struct TActions
    {
        std::function<void()> hideAllNotes;
        std::function<void()> languageSwitched;
        std::function<void()> groupsReordered;
        std::function<TBackupCommands *()> backupCommands;
        std::function<bool()> syncNow;
    };

    TMainSettingsHost(TSystemEvents &system, TSettingsService &settings, IPrompt &prompt,
                      TWindowManager &windows, TActions actions);

    void UnRegisterGlobalHotKeys() override;
    void RegisterGlobalHotKeys() override;
    void ShowRegisterGlobalHotKeysResults(QWidget *owner) override;
    void groupsReordered() override { m_actions.groupsReordered(); }
    TBackupCommands *backupCommands() override { return m_actions.backupCommands(); }
    void hideAllNotes() override { m_actions.hideAllNotes(); }
    IPrompt &prompt() override { return m_prompt; }
    void languageSwitched() override { m_actions.languageSwitched(); }
    bool syncNow() override { return m_actions.syncNow && m_actions.syncNow(); }
    void translateEditorChanged(QWidget *editor) override;
    TDesktopHotKeys desktopHotKeys() const override;
    void askDesktopForHotKeys() override;
    void watchDesktopHotKeys(QObject *context, std::function<void()> changed) override;

private:
    TSystemEvents &m_system;
    TSettingsService &m_settings;
    IPrompt &m_prompt;
    TWindowManager &m_windows;
    TActions m_actions;
};
