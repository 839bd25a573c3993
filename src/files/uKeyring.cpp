#include "files/uKeyring.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

// A keyring that does not answer (no Secret Service on the bus, a locked
// one waiting for a prompt nobody sees) must not hold anything up for long.
constexpr int KeyringWaitMs = 5000;

// Runs a QtKeychain job to its end on the calling thread; false when it did
// not end in time.
bool runJob(QKeychain::Job &job, const char *key)
{
    job.setAutoDelete(false);
    // Never the plain-text fallback of QtKeychain: a password is kept in a
    // keyring or not at all.
    job.setInsecureFallback(false);
    job.setKey(QLatin1String(key));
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
    explicit TSystemKeyring(const char *key) : m_key(key) { }

    std::optional<QString> read() override
    {
        auto *job = new QKeychain::ReadPasswordJob(QLatin1String(Keyring::Service));
        std::optional<QString> result;
        if (runJob(*job, m_key)) {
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
        auto *job = new QKeychain::WritePasswordJob(QLatin1String(Keyring::Service));
        job->setTextData(password);
        const bool ok = runJob(*job, m_key) && job->error() == QKeychain::NoError;
        job->deleteLater();
        return ok;
    }
    void remove() override
    {
        auto *job = new QKeychain::DeletePasswordJob(QLatin1String(Keyring::Service));
        runJob(*job, m_key);
        job->deleteLater();
    }

private:
    const char *m_key;
};

} // namespace

std::unique_ptr<IPasswordKeyring> Keyring::systemEntry(const char *key)
{
    return std::make_unique<TSystemKeyring>(key);
}

TKeyringPassword::TKeyringPassword(const char *key, IPasswordKeyring *keyring) : m_keyring(keyring)
{
    if (!m_keyring) {
        m_own = Keyring::systemEntry(key);
        m_keyring = m_own.get();
    }
}

TKeyringPassword::~TKeyringPassword() = default;

bool TKeyringPassword::store(const QString &password)
{
    if (password.isEmpty()) {
        m_keyring->remove();
        return true;
    }
    return m_keyring->write(password);
}
