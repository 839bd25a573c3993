#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
#include <QNetworkReply>

// What asking the update-check address came to.
enum class TUpdateOutcome {
    NewerVersion, // the server names a newer version than ours
    LatestVersion, // the same version as ours
    NoUpdates, // an older one, or an answer without a version
    ServerFailure, // the server answered with HTTP status 400 or above
    NetworkError, // no answer, a broken transfer, too many redirects, too big
};

// Asks the update-check address for the newest version, without blocking:
// start() returns at once and finished() reports the outcome. The answer is
// INI text of which only "version" in section "Info" is read.
//
// The transfer is bounded: it is given up after timeoutMs in all (a server
// that trickles bytes cannot hold it open), and a body of more than
// MaxBodyBytes is not read to its end. Certificates are verified as Qt does
// by default, and redirects are followed only when they do not go from
// HTTPS to plain HTTP. Nothing received is ever run or stored.
class TUpdateCheck : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 15000;
    static constexpr qint64 MaxBodyBytes = 64 * 1024;
    static constexpr int MaxRedirects = 10;

    explicit TUpdateCheck(const QString &ownVersion, QObject *parent = nullptr);
    // A check still running is abandoned without a report.
    ~TUpdateCheck() override;

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

    // Starts asking address; ignored while a check runs.
    void start(const QUrl &address);
    bool isRunning() const { return m_reply != nullptr; }

    // "version" of section "Info" in an INI text, trimmed; "0" when the
    // section or the key is missing. Section and key names are matched
    // without regard to case, as in Windows INI files.
    static QString remoteVersion(const QByteArray &body);
    // Compares as version numbers, so 4.10 is newer than 4.3 and 4.3.0 is
    // the same as 4.3. A text that is no version number counts as older.
    static TUpdateOutcome compareVersions(const QString &remote, const QString &own);
    // The outcome of a finished transfer: httpStatus is 0 when no status
    // line was received.
    static TUpdateOutcome outcomeOf(bool failed, int httpStatus, const QByteArray &body,
                                    const QString &ownVersion);

signals:
    void finished(TUpdateOutcome outcome);

private:
    void readBody();
    void transferDone();
    void giveUp();

    QString m_ownVersion;
    int m_timeoutMs = DefaultTimeoutMs;
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    bool m_tooBig = false;
    QTimer m_deadline;
};
