#pragma once

#include <QString>

#include <memory>
#include <optional>

// One entry of the desktop's keyring (a Secret Service) when one answers.
// The system one is QtKeychain's; tests hand in their own.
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

namespace Keyring {
// The program's entries in the desktop's keyring are under one service name.
inline constexpr auto Service = "QZ7 DudodiRedur";
inline constexpr auto MailPasswordKey = "SMTP password";
inline constexpr auto SyncPasswordKey = "WebDAV password";

// The entry `key` of the desktop's keyring, through QtKeychain. Its calls
// work on any thread and give up after a few seconds without an answer.
std::unique_ptr<IPasswordKeyring> systemEntry(const char *key);
} // namespace Keyring

// A password kept only in the keyring: the given entry, or (nullptr) the
// desktop's entry `key`. The password itself is never logged or shown.
class TKeyringPassword
{
public:
    TKeyringPassword(const char *key, IPasswordKeyring *keyring);
    ~TKeyringPassword();

    IPasswordKeyring &entry() { return *m_keyring; }
    // Nothing when the keyring did not answer; empty when it holds none.
    std::optional<QString> read() { return m_keyring->read(); }
    // An empty password removes the entry. False when the keyring did not
    // take it: the password is then kept nowhere.
    bool store(const QString &password);

private:
    IPasswordKeyring *m_keyring;
    std::unique_ptr<IPasswordKeyring> m_own;
};
