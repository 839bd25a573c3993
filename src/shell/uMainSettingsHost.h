#pragma once

#include "fProgramSettings.h"

#include <functional>

class TDudodiRedurMainForm;

// What the settings dialog asks of the running program, answered by the
// main form: hotkeys, the order of the groups, backups, "Hide All", the
// language and the translation editor.
class TMainSettingsHost : public ISettingsHost
{
public:
    TMainSettingsHost(TDudodiRedurMainForm &main, IPrompt &prompt,
                      std::function<void()> groupsReordered);

    void UnRegisterGlobalHotKeys() override;
    void RegisterGlobalHotKeys() override;
    void ShowRegisterGlobalHotKeysResults(QWidget *owner) override;
    void GroupsReordered() override { m_groupsReordered(); }
    TBackupCommands *backupCommands() override;
    void HideAllNotes() override;
    IPrompt &prompt() override { return m_prompt; }
    void LanguageSwitched() override;
    void TranslateEditorChanged(QWidget *editor) override;

private:
    TDudodiRedurMainForm &m_main;
    IPrompt &m_prompt;
    std::function<void()> m_groupsReordered;
};
