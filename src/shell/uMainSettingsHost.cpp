/*
 * Passes the settings dialog's hotkey requests on to the system events and the translation editor
 * to the window manager. It keeps no hotkey state of its own: each question is answered from the
 * system events or the current settings at that moment.
 */
#include "shell/uMainSettingsHost.h"

#include "files/uSettings.h"
#include "shell/uSystemEvents.h"
#include "platform/uPortalHotKeys.h"
#include "shell/uWindowManager.h"

TMainSettingsHost::TMainSettingsHost(TSystemEvents &system, TSettingsService &settings,
                                     IPrompt &prompt, TWindowManager &windows, TActions actions)
    : m_system(system)
    , m_settings(settings)
    , m_prompt(prompt)
    , m_windows(windows)
    , m_actions(std::move(actions))
{
}

void TMainSettingsHost::UnRegisterGlobalHotKeys()
{
    m_system.unregisterHotKeys();
}

void TMainSettingsHost::RegisterGlobalHotKeys()
{
    m_system.registerHotKeys(m_settings);
}

void TMainSettingsHost::ShowRegisterGlobalHotKeysResults(QWidget *owner)
{
    TellHotKeyFailures(m_settings.current().hotKeys, m_prompt, owner);
}

void TMainSettingsHost::translateEditorChanged(QWidget *editor)
{
    m_windows.setWindow(TWindowKind::Translate, editor);
}

TDesktopHotKeys TMainSettingsHost::desktopHotKeys() const
{
    TDesktopHotKeys d;
    const TPortalHotKeys *portal = m_system.portalHotKeys();
    // No portal object counts the same as an unavailable one. The other fields are filled in
    // either case.
    d.offered = portal && portal->state() != TPortalHotKeys::TState::Unavailable;
    d.managed = m_system.desktopManagesHotKeys();
    d.refused = m_system.desktopRefusedHotKeys();
    d.triggers = m_system.desktopTriggers();
    return d;
}

void TMainSettingsHost::askDesktopForHotKeys()
{
    m_system.askDesktopForHotKeys();
}

void TMainSettingsHost::watchDesktopHotKeys(QObject *context, std::function<void()> changed)
{
    // Qt ends the connection when context is destroyed, so changed may use what lives as long as
    // context does.
    QObject::connect(&m_system, &TSystemEvents::desktopHotKeysChanged, context, std::move(changed));
}
