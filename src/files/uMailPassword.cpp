/*
 * Moves the SMTP password between the keyring and the settings file: store() returns the text the
 * caller must write to the file, and the read methods take that text to decide where to look.
 */
#include "files/uMailPassword.h"

#include "files/uSettings.h"

TMailPassword::TMailPassword(IPasswordKeyring *keyring)
    : m_keyring(Keyring::MailPasswordKey, keyring)
{
}

TMailPassword::~TMailPassword() = default;

QString TMailPassword::read(const QString &storedValue)
{
    return tryRead(storedValue).value_or(QString());
}

std::optional<QString> TMailPassword::tryRead(const QString &storedValue)
{
    const QString stored = storedValue.trimmed();
    if (stored.isEmpty() || stored == QLatin1String(Settings::EmptyPasswordPlaceholder))
        return m_keyring.read();
    // The result is engaged here even for a damaged value; only the keyring path can give nothing.
    return ScramblePassword(QStringLiteral("D"), stored);
}

QString TMailPassword::store(const QString &password)
{
    // Without a keyring the file keeps the scrambled form older versions
    // wrote, so their files keep working.
    if (m_keyring.store(password) || password.isEmpty())
        return QLatin1String(Settings::EmptyPasswordPlaceholder);
    return ScramblePassword(QStringLiteral("E"), password);
}
