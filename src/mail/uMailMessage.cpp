/*
 * Builds a complete mail message as bytes: headers, an empty line, then the body in
 * quoted-printable. The sender's name and the subject pass through headerText and the addresses
 * through bareAddress, so a line break in them cannot start a header of its own. Text that is not
 * plain ASCII becomes encoded words in the name and the subject, and =XX bytes in the body. Lines
 * end in CRLF throughout.
 */
#include "mail/uMailMessage.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace MailMessage {

namespace {

// The longest body line, counting the "=" of a soft break.
constexpr int MaxLine = 76;
// A plain header value this long still keeps its line under the 998
// characters every server accepts.
constexpr int MaxPlainHeader = 900;

// True for an empty text as well; callers that care check for that first.
bool plainAscii(const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7e)
            return false;
    }
    return true;
}

// A display name in quotes, or as encoded words when it is not ASCII.
QByteArray displayName(const QString &name)
{
    const QString clean = headerText(name);
    if (clean.isEmpty())
        return {};
    if (plainAscii(clean)) {
        QString quoted = clean;
        // Backslashes first, or those added for the quotes would be doubled. The name a"b becomes
        // "a\"b" with its outer quotes.
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
        return '"' + quoted.toLatin1() + '"';
    }
    return encodeHeaderValue(clean);
}

// One address to a line: the blank after the line break marks the next line as part of the same
// header.
QByteArray addressHeader(const QStringList &addresses)
{
    QByteArray value;
    for (const QString &a : addresses) {
        if (!value.isEmpty())
            value += ",\r\n ";
        value += '<' + a.toUtf8() + '>';
    }
    return value;
}

} // namespace

// A run of control characters becomes one blank: "a\r\n\tb" gives "a b".
QString headerText(const QString &text)
{
    static const QRegularExpression controls(
            QStringLiteral("[\\x00-\\x1f\\x7f\\x{2028}\\x{2029}]+"));
    QString clean = text;
    clean.replace(controls, QStringLiteral(" "));
    return clean.trimmed();
}

QString bareAddress(const QString &address)
{
    QString bare;
    for (const QChar ch : address) {
        if (!ch.isSpace() && ch.category() != QChar::Other_Control && ch != QLatin1Char('<')
            && ch != QLatin1Char('>'))
            bare += ch;
    }
    return bare;
}

QStringList addressList(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QStringList list;
    for (const QString &part : text.split(separators)) {
        const QString a = bareAddress(part);
        if (!a.isEmpty())
            list << a;
    }
    return list;
}

QByteArray encodeHeaderValue(const QString &text)
{
    const QString clean = headerText(text);
    if (plainAscii(clean) && clean.size() <= MaxPlainHeader)
        return clean.toLatin1();

    // Each encoded word carries whole characters (a UTF-8 sequence is never
    // split between two words) and stays within 75 characters.
    static constexpr QByteArrayView prefix = "=?UTF-8?B?";
    static constexpr QByteArrayView suffix = "?=";
    // base64 of 39 bytes is 52 characters: a word of 64, and "Subject: "
    // before the first one still leaves the line under 76.
    constexpr int maxRawBytes = 39;
    QByteArray result;
    QByteArray chunk;
    // Ends the current word. Readers drop the folding blank between two encoded words, so the text
    // joins up again without a gap.
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!result.isEmpty())
            result += "\r\n ";
        result += prefix.toByteArray() + chunk.toBase64() + suffix.toByteArray();
        chunk.clear();
    };
    for (int i = 0; i < clean.size();) {
        // A surrogate pair is taken as one character of four bytes. Nine of them make 36 bytes,
        // and the tenth would pass 39 and starts a new word.
        const int len = clean.at(i).isHighSurrogate() && i + 1 < clean.size() ? 2 : 1;
        const QByteArray bytes = clean.mid(i, len).toUtf8();
        if (chunk.size() + bytes.size() > maxRawBytes)
            flush();
        chunk += bytes;
        i += len;
    }
    flush();
    return result;
}

QByteArray quotedPrintable(const QStringList &lines)
{
    QByteArray out;
    QStringList all;
    // An entry may itself hold line breaks of several kinds; all of them must become real lines,
    // since a break left inside would be encoded as data.
    for (const QString &line : lines) {
        QString l = line;
        l.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        l.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        l.replace(QChar::LineSeparator, QLatin1Char('\n'));
        l.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        all += l.split(QLatin1Char('\n'));
    }
    for (const QString &line : std::as_const(all)) {
        const QByteArray bytes = line.toUtf8();
        int column = 0;
        for (int i = 0; i < bytes.size(); ++i) {
            const uchar c = uchar(bytes[i]);
            const bool last = i == bytes.size() - 1;
            QByteArray piece;
            // A blank or tab ending a line can be lost on the way, so it is encoded: "a " becomes
            // "a=20". The "=" is the escape sign itself and becomes "=3D".
            const bool literal =
                    (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
            // A dot at the start of a line would meet the SMTP end-of-data
            // rule; a "From " there gets mangled by some mail stores.
            const bool lineStart = column == 0;
            if (literal && !(lineStart && (c == '.' || c == 'F')))
                piece = QByteArray(1, char(c));
            else
                piece = '=' + QByteArray(1, char(c)).toHex().toUpper();
            // Leave room for the soft break "=".
            if (column + piece.size() > MaxLine - 1) {
                out += "=\r\n";
                column = 0;
                // After the break this character starts a line, so the rule for "." and "F"
                // applies to it after all.
                if (piece.size() == 1 && (c == '.' || c == 'F'))
                    piece = '=' + QByteArray(1, char(c)).toHex().toUpper();
            }
            out += piece;
            column += piece.size();
        }
        out += "\r\n";
    }
    return out;
}

QByteArray build(const QString &fromName, const QString &fromAddress, const TEMailHeader &header,
                 const QStringList &body, const QDateTime &now)
{
    QByteArray m;
    const QByteArray name = displayName(fromName);
    const QByteArray from = '<' + bareAddress(fromAddress).toUtf8() + '>';
    m += "From: " + (name.isEmpty() ? from : name + ' ' + from) + "\r\n";
    m += "To: " + addressHeader(addressList(header.Recipients)) + "\r\n";
    const QStringList cc = addressList(header.CCList);
    // The header is left out when there is nobody to name in it.
    if (!cc.isEmpty())
        m += "Cc: " + addressHeader(cc) + "\r\n";
    m += "Subject: " + encodeHeaderValue(header.Subject) + "\r\n";
    m += "Date: " + now.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    QString domain = bareAddress(fromAddress).section(QLatin1Char('@'), 1);
    if (domain.isEmpty())
        domain = QStringLiteral("localhost");
    // The random part keeps two messages of the same millisecond apart.
    m += "Message-ID: <" + QByteArray::number(now.toMSecsSinceEpoch()) + '.'
            + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + '@'
            + domain.toUtf8() + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: quoted-printable\r\n";
    m += QByteArray("X-Mailer: ") + Mailer + "\r\n";
    // The empty line ends the headers; any new header has to be added above it.
    m += "\r\n";
    m += quotedPrintable(body);
    return m;
}

} // namespace MailMessage
