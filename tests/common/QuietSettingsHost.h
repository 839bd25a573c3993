#pragma once

#include "files/uMailPassword.h"
#include "panel/fProgramSettings.h"

#include <optional>

// The settings dialog's side of the program, as far as its pages and Close
// need it: every request is taken and nothing happens.
class QuietSettingsHost : public ISettingsHost
{
public:
    explicit QuietSettingsHost(IPrompt &prompt) : m_prompt(prompt) { }
    void UnRegisterGlobalHotKeys() override { }
    void RegisterGlobalHotKeys() override { }
    void ShowRegisterGlobalHotKeysResults(QWidget *) override { }
    void groupsReordered() override { }
    TBackupCommands *backupCommands() override { return nullptr; }
    void hideAllNotes() override { }
    IPrompt &prompt() override { return m_prompt; }

private:
    IPrompt &m_prompt;
};

// A keyring that never answers: the settings dialog leaves the stored
// password alone.
class NoKeyring : public IPasswordKeyring
{
public:
    std::optional<QString> read() override { return std::nullopt; }
    bool write(const QString &) override { return true; }
    void remove() override { }
};
