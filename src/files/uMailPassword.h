#pragma once

#include "files/uKeyring.h"

#include <QString>

#include <optional>

// The SMTP password. Kept in the desktop's keyring when one answers; the
// settings file then holds only the placeholder "Label10". Without a keyring
// the file holds the scrambled form (ScramblePassword), as it always has, so
// files of older versions keep working. The password itself is never
// logged or shown.
class TMailPassword
{
public:
    // The keyring of the desktop (nullptr: the system's, through QtKeychain).
    explicit TMailPassword(IPasswordKeyring *keyring = nullptr);
    ~TMailPassword();

    // The password for the value stored in the settings file: the scrambled
    // form read back, or for the placeholder what the keyring holds; empty
    // when there is none. Works on any thread.
    QString read(const QString &storedValue);
    // The same, but nothing when the keyring did not answer. Whoever edits
    // the password must then leave the stored one alone: writing back the
    // empty field would delete it.
    std::optional<QString> tryRead(const QString &storedValue);
    // Keeps a new password and returns the value for the settings file. An
    // empty password is the placeholder and nothing in the keyring.
    QString store(const QString &password);

private:
    TKeyringPassword m_keyring;
};
