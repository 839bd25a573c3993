#pragma once

#include <QString>

#include <optional>

// Where the secret lives: the desktop's keyring (a Secret Service) when one
// answers. The system one is QtKeychain's; tests hand in their own.
class IPasswordKeyring
{
public:
    virtual ~IPasswordKeyring() = default;
    // The password; an empty text when the keyring holds none. Nothing when
    // the keyring could not be asked or did not answer in time (a locked one
    // waiting for the user): then nobody knows what it holds.
    virtual std::optional<QString> read() = 0;
    virtual bool write(const QString &password) = 0;
    virtual void remove() = 0;
};

// The SMTP password. Kept in the desktop's keyring when one answers; the
// settings file then holds only the placeholder "Label10". Without a keyring
// the file holds the scrambled form (ScramblePassword), as it always has, so
// files of older versions keep working. The password itself is never
// logged or shown.
class TMailPassword
{
public:
    static constexpr auto KeyringService = "QZ7 DudodiRedur";
    static constexpr auto KeyringKey = "SMTP password";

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
    IPasswordKeyring *m_keyring;
    IPasswordKeyring *m_own = nullptr;
};
