/*
 * Fetches a small text over the network, reads a version from it and reports through finished()
 * how it compares with the program's own. start() runs one request at a time, and readBody()
 * collects the answer as it arrives. A body over the limit or the deadline aborts the reply, which
 * ends in transferDone() like a normal finish. There the reply is released and the outcome worked
 * out and emitted.
 */
#include "panel/uUpdateCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QVersionNumber>

TUpdateCheck::TUpdateCheck(const QString &ownVersion, QObject *parent)
    : QObject(parent), m_ownVersion(ownVersion), m_manager(new QNetworkAccessManager(this))
{
    // The check goes straight to the address: a proxy picked up from the
    // environment would answer for the server.
    m_manager->setProxy(QNetworkProxy::NoProxy);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &TUpdateCheck::giveUp);
}

TUpdateCheck::~TUpdateCheck()
{
    if (m_reply) {
        // Disconnected first, because abort() emits finished() and would run transferDone() on an
        // object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

void TUpdateCheck::start(const QUrl &address)
{
    // A call while a check is running is ignored, not queued.
    if (m_reply)
        return;
    m_body.clear();
    m_tooBig = false;

    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("QZ7 DudodiRedur/%1").arg(m_ownVersion));
    // Cached answers would hide a new release.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);

    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &TUpdateCheck::readBody);
    connect(m_reply, &QNetworkReply::finished, this, &TUpdateCheck::transferDone);
    m_deadline.start(m_timeoutMs);
}

void TUpdateCheck::readBody()
{
    if (!m_reply || m_tooBig || !m_reply->isOpen())
        return;
    // Asks for up to one byte past the limit, so a body of exactly MaxBodyBytes passes and a
    // longer one is noticed.
    m_body += m_reply->read(MaxBodyBytes + 1 - m_body.size());
    if (m_body.size() > MaxBodyBytes) {
        // An update answer is a few lines; more than this is not one, and
        // reading it all would only hold memory.
        m_tooBig = true;
        m_body.clear();
        // abort() can run transferDone() before it returns, so m_tooBig has to be set by now.
        m_reply->abort();
    }
}

void TUpdateCheck::giveUp()
{
    if (m_reply)
        m_reply->abort();
}

void TUpdateCheck::transferDone()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_deadline.stop();
    // Takes the bytes that no readyRead has delivered yet.
    readBody();
    const bool failed = m_tooBig || reply->error() != QNetworkReply::NoError;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Cleared before the signal goes out, so that a slot of finished() can call start() again. The
    // reply is deleted later because this runs inside its own signal.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    const TUpdateOutcome outcome = outcomeOf(failed, status, m_body, m_ownVersion);
    m_body.clear();
    emit finished(outcome);
}

QString TUpdateCheck::remoteVersion(const QByteArray &body)
{
    QString text = QString::fromUtf8(body);
    // A byte order mark left in place would keep a first line "[Info]" from being seen as a
    // section.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    bool inInfo = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // For "[Info]" close is 5 and mid(1, 4) gives "Info"; without the bracket, -1 takes
            // the rest of the line.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inInfo = name.compare(QLatin1String("Info"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inInfo)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        if (line.left(equals).trimmed().compare(QLatin1String("version"), Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1).trimmed();
    }
    // With no version entry, "0" ranks below any own version that has a nonzero part, giving
    // NoUpdates.
    return QStringLiteral("0");
}

TUpdateOutcome TUpdateCheck::compareVersions(const QString &remote, const QString &own)
{
    qsizetype suffixAt = 0;
    const QVersionNumber theirs = QVersionNumber::fromString(remote.trimmed(), &suffixAt);
    // Normalizing both sides drops trailing zeros, so 2.1.0 and 2.1 compare as equal.
    const QVersionNumber ours = QVersionNumber::fromString(own.trimmed()).normalized();
    if (theirs.isNull())
        return TUpdateOutcome::NoUpdates;
    const int order = QVersionNumber::compare(theirs.normalized(), ours);
    if (order > 0)
        return TUpdateOutcome::NewerVersion;
    if (order == 0)
        return TUpdateOutcome::LatestVersion;
    return TUpdateOutcome::NoUpdates;
}

TUpdateOutcome TUpdateCheck::outcomeOf(bool failed, int httpStatus, const QByteArray &body,
                                       const QString &ownVersion)
{
    // Tested before failed, since Qt also sets a reply error for these statuses and they would end
    // as NetworkError.
    if (httpStatus >= 400)
        return TUpdateOutcome::ServerFailure;
    // A failure with a status below 400 (too many redirects, a body too big,
    // a transfer cut short) is still a failure: saying nothing would leave
    // the user waiting for an answer.
    if (failed)
        return TUpdateOutcome::NetworkError;
    return compareVersions(remoteVersion(body), ownVersion);
}
