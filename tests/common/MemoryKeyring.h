#pragma once

#include "files/uMailPassword.h"

#include <optional>

// A keyring in memory. With answers false it is a keyring that does not
// answer in time (a locked one asking to be unlocked).
class MemoryKeyring : public IPasswordKeyring
{
public:
    bool answers = true;
    int changes = 0; // writes and removals asked for
    std::optional<QString> stored;
    std::optional<QString> read() override
    {
        return answers ? std::optional<QString>(stored.value_or(QString())) : std::nullopt;
    }
    bool write(const QString &password) override
    {
        ++changes;
        if (answers)
            stored = password;
        return answers;
    }
    void remove() override
    {
        ++changes;
        if (answers)
            stored.reset();
    }
};
