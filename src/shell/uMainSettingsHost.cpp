#include "shell/uMainSettingsHost.h"

#include "shell/uSystemEvents.h"
#include "shell/uWindowManager.h"

TMainSettingsHost::TMainSettingsHost(TSystemEvents &system, THotKeys &hotKeys, IPrompt &prompt,
                                     TWindowManager &windows, TActions actions)
    : m_system(system)
    , m_hotKeys(hotKeys)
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
    m_system.registerHotKeys(m_hotKeys);
}

void TMainSettingsHost::ShowRegisterGlobalHotKeysResults(QWidget *owner)
{
    TellHotKeyFailures(m_hotKeys, m_prompt, owner);
}

void TMainSettingsHost::TranslateEditorChanged(QWidget *editor)
{
    m_windows.setWindow(TWindowKind::Translate, editor);
}
