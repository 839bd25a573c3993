#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// What a caller hands the sender besides the body: recipients, copy
// recipients (both callers leave it empty) and the subject.
struct TEMailHeader
{
    QString Recipients;
    QString CCList;
    QString Subject;
};

namespace MailMessage {

inline constexpr auto Mailer = "QZ7 DudodiRedur";

// A text for one header line: every run of line breaks and other control
// characters becomes one blank, so nothing a user typed can start a header
// line of its own. Surrounding blanks go.
QString headerText(const QString &text);
// An address as the envelope and the headers carry it: without any blank
// or control character.
QString bareAddress(const QString &address);
// The addresses of a recipient text (separated by "," or ";"), bare.
QStringList addressList(const QString &text);

// "Subject: ..." style value: the text itself when it is plain printable
// ASCII that fits a header line, else RFC 2047 encoded words (UTF-8,
// base64), folded so that no line grows past 76 characters.
QByteArray encodeHeaderValue(const QString &text);
// UTF-8 in quoted-printable: long lines get soft breaks, non-ASCII bytes
// travel as =XX, a dot starting a line is encoded too, lines end in CRLF.
QByteArray quotedPrintable(const QStringList &lines);

// The whole message as sent after DATA, lines ending in CRLF: From, To, Cc,
// Subject, Date, Message-ID, the MIME headers of a UTF-8 plain text body,
// X-Mailer, then the body.
QByteArray build(const QString &fromName, const QString &fromAddress, const TEMailHeader &header,
                 const QStringList &body, const QDateTime &now);

} // namespace MailMessage
