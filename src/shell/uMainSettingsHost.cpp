#include "uMainSettingsHost.h"

#include "fMain.h"

TMainSettingsHost::TMainSettingsHost(TDudodiRedurMainForm &main, IPrompt &prompt,
                                     std::function<void()> groupsReordered)
    : m_main(main), m_prompt(prompt), m_groupsReordered(std::move(groupsReordered))
{
}

void TMainSettingsHost::UnRegisterGlobalHotKeys()
{
    m_main.UnRegisterGlobalHotKeys();
}

void TMainSettingsHost::RegisterGlobalHotKeys()
{
    m_main.RegisterGlobalHotKeys();
}

void TMainSettingsHost::ShowRegisterGlobalHotKeysResults(QWidget *owner)
{
    m_main.ShowRegisterGlobalHotKeysResults(owner);
}

TBackupCommands *TMainSettingsHost::backupCommands()
{
    return m_main.backupCommands();
}

void TMainSettingsHost::HideAllNotes()
{
    m_main.HideNotes(QStringLiteral("ALL"), nullptr);
}

void TMainSettingsHost::LanguageSwitched()
{
    m_main.LanguageSwitched();
}

void TMainSettingsHost::TranslateEditorChanged(QWidget *editor)
{
    m_main.windows().setWindow(TWindowKind::Translate, editor);
}
