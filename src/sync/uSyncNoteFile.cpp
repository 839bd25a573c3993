/*
 * Converts a note between its content and the two files the server holds for it: a JSON sidecar
 * with all its fields and a Markdown file with the text. contentObject() feeds both contentHash()
 * and sidecarJson(), so a change to its fields alters the file and makes the hashes already stored
 * differ. parseSidecar() reads the sidecar back and bounds what it accepts. Text is laid out in a
 * TClosedDocument throughout, and safeName() turns titles and group names into file names.
 */
#include "sync/uSyncNoteFile.h"

#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// parseSidecar() accepts exactly this number, so raising it makes it refuse the sidecars already
// on the server.
constexpr int FormatVersion = 1;
constexpr auto LockedTitle = "Locked note";

// A document that reads nothing from outside: a note's text or a Markdown
// file from the server may name any local file as a picture.
class TClosedDocument : public QTextDocument
{
protected:
    // QTextDocument's own version would open the named file. The one-pixel picture answers the
    // request instead, while the picture's name stays in the document and is written out again.
    QVariant loadResource(int type, const QUrl &) override
    {
        if (type == QTextDocument::ImageResource)
            return QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        return QByteArray();
    }
};

// The text may be HTML or plain. The check is a quick guess that looks for something like a tag
// near the start, so plain text that opens with one is read as HTML.
void loadRichText(QTextDocument &document, const QByteArray &data)
{
    const QString text = QString::fromUtf8(data);
    if (Qt::mightBeRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);
}

// The keys here must match those parseSidecar() reads. The creation time is written in UTC, so
// computers in different time zones get the same hash; a missing one becomes an empty string,
// which is read back as no time.
QJsonObject contentObject(const TSyncNoteContent &c)
{
    QJsonArray reminders;
    for (const TSyncReminder &r : c.reminders)
        reminders.append(QJsonObject { { "time", r.dateTime },
                                       { "remind", r.remind },
                                       { "sendEMail", r.sendEMail },
                                       { "eMailTo", r.eMailTo },
                                       { "eMailSubject", r.eMailSubject } });
    return QJsonObject {
        { "id", c.uniqueId },
        { "text", QString::fromUtf8(c.richText) },
        { "group",
          QJsonObject {
                  { "name", c.groupName }, { "skinFolder", c.groupFolder }, { "id", c.groupId } } },
        { "lock", c.lockData },
        { "reminders", reminders },
        { "place",
          QJsonObject { { "left", c.left },
                        { "top", c.top },
                        { "right", c.right },
                        { "bottom", c.bottom },
                        { "fullHeight", c.fullHeight },
                        { "fullWidth", c.fullWidth },
                        { "minimized", c.minimized },
                        { "stayOnTop", c.stayOnTop } } },
        { "created", c.created.toUTC().toString(Qt::ISODateWithMs) },
    };
}
} // namespace

namespace SyncNoteFile {

QString sha256(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Machine name, Markdown path and format number are not part of the hash, so the same note written
// by another computer or under another file name still compares equal.
QString contentHash(const TSyncNoteContent &content)
{
    // QJsonObject keeps its keys sorted: the same content gives the same bytes.
    return sha256(QJsonDocument(contentObject(content)).toJson(QJsonDocument::Compact));
}

QByteArray sidecarJson(const TSyncSidecar &s)
{
    QJsonObject o = contentObject(s.content);
    o.insert("format", FormatVersion);
    o.insert("machine", s.machine);
    o.insert("markdown", QJsonObject { { "path", s.mdPath }, { "sha256", s.mdHash } });
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<TSyncSidecar> parseSidecar(const QByteArray &json, const QString &expectedId)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    // A missing or non-numeric format reads as 0 and is refused as well.
    if (o.value("format").toInt() != FormatVersion)
        return std::nullopt;
    TSyncSidecar s;
    TSyncNoteContent &c = s.content;
    c.uniqueId = o.value("id").toString();
    // The identity inside must be the one the caller expects; a sidecar copied to another note's
    // name would otherwise overwrite that note.
    if (c.uniqueId.isEmpty() || c.uniqueId != expectedId)
        return std::nullopt;
    c.richText = o.value("text").toString().toUtf8();
    const QJsonObject group = o.value("group").toObject();
    c.groupName = group.value("name").toString();
    c.groupFolder = group.value("skinFolder").toString();
    c.groupId = group.value("id").toInt();
    c.lockData = o.value("lock").toString(QStringLiteral("0")).left(32);
    if (c.lockData.trimmed().isEmpty())
        c.lockData = QStringLiteral("0");
    // A missing field or one of the wrong type becomes an empty string, 0 or false and does not
    // reject the file; overlong strings are cut, not refused.
    for (const QJsonValue &v : o.value("reminders").toArray()) {
        const QJsonObject r = v.toObject();
        c.reminders << TSyncReminder { r.value("time").toString().left(12),
                                       r.value("remind").toBool(), r.value("sendEMail").toBool(),
                                       r.value("eMailTo").toString().left(256),
                                       r.value("eMailSubject").toString().left(256) };
    }
    const QJsonObject place = o.value("place").toObject();
    c.left = place.value("left").toInt();
    c.top = place.value("top").toInt();
    c.right = place.value("right").toInt();
    c.bottom = place.value("bottom").toInt();
    c.fullHeight = place.value("fullHeight").toInt();
    c.fullWidth = place.value("fullWidth").toInt();
    c.minimized = place.value("minimized").toBool();
    c.stayOnTop = place.value("stayOnTop").toBool();
    c.created = QDateTime::fromString(o.value("created").toString(), Qt::ISODateWithMs);
    s.machine = o.value("machine").toString().left(255);
    const QJsonObject markdown = o.value("markdown").toObject();
    s.mdPath = markdown.value("path").toString();
    s.mdHash = markdown.value("sha256").toString();
    // The path must name a Markdown file inside the folder, at most one level
    // down: the server's file may not send the sync anywhere else.
    const QStringList parts = s.mdPath.split(u'/');
    // "Plan.md" and "Work/Plan.md" pass. "a/b/c.md" has three parts, "/x.md" has an empty first
    // part, and ".x/y.md" begins with a dot, so these give nothing.
    if (!s.mdPath.endsWith(QLatin1String(".md")) || parts.size() > 2 || parts.contains(QString())
        || parts.contains(QStringLiteral("..")) || parts.first().startsWith(u'.'))
        return std::nullopt;
    return s;
}

QString sidecarPath(const QString &uniqueId)
{
    return QLatin1String(SidecarFolder) + uniqueId + QLatin1String(".json");
}

std::optional<QString> idOfSidecarPath(const QString &path)
{
    if (!path.startsWith(QLatin1String(SidecarFolder)) || !path.endsWith(QLatin1String(".json")))
        return std::nullopt;
    const QString id = path.mid(qsizetype(qstrlen(SidecarFolder)));
    // Five is the length of ".json". An empty name, one of more than 16 characters, or one in a
    // deeper folder is not taken for a sidecar.
    const QString bare = id.chopped(5);
    if (bare.isEmpty() || bare.size() > 16 || bare.contains(u'/'))
        return std::nullopt;
    return bare;
}

// For a locked note the Markdown file gets only the fixed title, never the text.
QByteArray markdownOf(const TSyncNoteContent &content)
{
    if (content.lockData.trimmed() != QLatin1String("0"))
        return QByteArray(LockedTitle) + '\n';
    TClosedDocument document;
    loadRichText(document, content.richText);
    return document.toMarkdown().toUtf8();
}

QByteArray richTextOfMarkdown(const QByteArray &markdown)
{
    TClosedDocument document;
    document.setMarkdown(QString::fromUtf8(markdown));
    return document.toHtml().toUtf8();
}

// Takes the first line that is not blank, trimmed: an empty line followed by "  Milk " gives
// "Milk". A note without text gives an empty string, so the caller needs a name of its own for it.
QString titleOf(const TSyncNoteContent &content)
{
    if (content.lockData.trimmed() != QLatin1String("0"))
        return QLatin1String(LockedTitle);
    TClosedDocument document;
    loadRichText(document, content.richText);
    const QStringList lines = document.toPlainText().split(u'\n');
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    }
    return QString();
}

QByteArray withTitleSuffix(const QByteArray &richText, const QString &suffix)
{
    TClosedDocument document;
    loadRichText(document, richText);
    QTextBlock block = document.begin();
    // Stops at the first block with text. In a blank note it stops at the last block, since there
    // is no next one, so the suffix always has a place to go.
    while (block.isValid() && block.text().trimmed().isEmpty() && block.next().isValid())
        block = block.next();
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(suffix);
    return document.toHtml().toUtf8();
}

// Works in a fixed order: replace characters, trim the front, cut to length, trim the end, then
// test for reserved names. For example " ..Plan: A/B" becomes "..Plan- A-B" and then "Plan- A-B".
QString safeName(const QString &text, const QString &fallback)
{
    QString name;
    name.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.category() == QChar::Other_Format)
            continue;
        // These become spaces so that the words around them stay apart; simplified() then merges
        // runs of them. The two separators have categories of their own and are not control
        // characters, so they are named here.
        if (ch.category() == QChar::Other_Control || ch == u'\u2028' || ch == u'\u2029')
            name += u' ';
        else if (QStringLiteral("/\\:*?\"<>|").contains(ch))
            name += u'-';
        else
            name += ch;
    }
    name = name.simplified();
    // A leading dot has to go because parseSidecar() refuses a path whose first part starts with
    // one. The loop also clears mixtures such as ".- ".
    while (name.startsWith(u'.') || name.startsWith(u'-') || name.startsWith(u' '))
        name.remove(0, 1);
    name.truncate(MaxNameLength);
    // Never end between the two halves of a surrogate pair.
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1);
    // Must follow the cut, which can leave a dot or space at the new end, and come before the test
    // below, so that "con." is tested as "con" and becomes "con_".
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    // Names Windows keeps for its devices, whatever follows the dot: a
    // client there could not make the file.
    static const QRegularExpression reserved(
            QStringLiteral("^(con|prn|aux|nul|com[0-9]|lpt[0-9])$"),
            QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(name).hasMatch())
        name += u'_';
    // A name made only of dots, spaces or hyphens is empty by now, and the caller's fallback is
    // returned as given.
    return name.isEmpty() ? fallback : name;
}

} // namespace SyncNoteFile
