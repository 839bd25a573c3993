#include "files/uMailPassword.h"

#include "files/uSettings.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

// A keyring that does not answer (no Secret Service on the bus, a locked
// one waiting for a prompt nobody sees) must not hold a send up for long.
constexpr int KeyringWaitMs = 5000;

// Runs a QtKeychain job to its end on the calling thread; false when it did
// not end in time.
bool runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    // Never the plain-text fallback of QtKeychain: without a keyring the
    // settings file keeps the scrambled form instead.
    job.setInsecureFallback(false);
    job.setKey(QLatin1String(TMailPassword::KeyringKey));
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(KeyringWaitMs, &loop, &QEventLoop::quit);
    job.start();
    if (!done)
        loop.exec();
    return done;
}

class TSystemKeyring : public IPasswordKeyring
{
public:
    std::optional<QString> read() override
    {
        auto *job = new QKeychain::ReadPasswordJob(QLatin1String(TMailPassword::KeyringService));
        std::optional<QString> result;
        if (runJob(*job)) {
            if (job->error() == QKeychain::NoError)
                result = job->textData();
            else if (job->error() == QKeychain::EntryNotFound)
                result = QString();
        }
        job->deleteLater();
        return result;
    }
    bool write(const QString &password) override
    {
        auto *job = new QKeychain::WritePasswordJob(QLatin1String(TMailPassword::KeyringService));
        job->setTextData(password);
        const bool ok = runJob(*job) && job->error() == QKeychain::NoError;
        job->deleteLater();
        return ok;
    }
    void remove() override
    {
        auto *job = new QKeychain::DeletePasswordJob(QLatin1String(TMailPassword::KeyringService));
        runJob(*job);
        job->deleteLater();
    }
};

} // namespace

TMailPassword::TMailPassword(IPasswordKeyring *keyring) : m_keyring(keyring)
{
    if (!m_keyring) {
        m_own = new TSystemKeyring;
        m_keyring = m_own;
    }
}

TMailPassword::~TMailPassword()
{
    delete m_own;
}

QString TMailPassword::read(const QString &storedValue)
{
    return tryRead(storedValue).value_or(QString());
}

std::optional<QString> TMailPassword::tryRead(const QString &storedValue)
{
    const QString stored = storedValue.trimmed();
    if (stored.isEmpty() || stored == QLatin1String(Settings::EmptyPasswordPlaceholder))
        return m_keyring->read();
    return ScramblePassword(QStringLiteral("D"), stored);
}

QString TMailPassword::store(const QString &password)
{
    if (password.isEmpty()) {
        m_keyring->remove();
        return QLatin1String(Settings::EmptyPasswordPlaceholder);
    }
    if (m_keyring->write(password))
        return QLatin1String(Settings::EmptyPasswordPlaceholder);
    return ScramblePassword(QStringLiteral("E"), password);
}
