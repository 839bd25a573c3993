#pragma once

#include <QString>
#include <QTextCharFormat>

#include <optional>

class QTextCursor;
class QTextDocument;

// Live links in a note's text, without widgets: recognising web and e-mail
// addresses, turning them into link runs and back. A link is a run of text
// whose char format is an anchor; its href is the link's target (the tag):
// a web address as written, "mailto:" + an e-mail address, or a file's full
// path followed by FileLinkMarker. Links are blue and underlined, and live in
// the note's stored rich text like any other format.
namespace NoteLinks {

// The colour of a link.
inline constexpr QRgb LinkColor = 0x0000FF;

// The text starts (in lower case) with one of the address prefixes and is
// longer than that prefix.
bool IsWebAddress(const QString &text);
// A "." follows the first "@" before any second "@".
bool IsMailAddress(const QString &text);
// The tag of an address: "mailto:" in front of an e-mail address that is not
// also a web address.
QString LinkTag(const QString &address);
// The characters that separate words when a text run is scanned for links.
bool IsWordDelimiter(QChar c);

// The link (with tag as its target) or the non-link version of format.
QTextCharFormat GetLinkStyle(const QTextCharFormat &format, bool link, const QString &tag = {});
// The version of format that a link to a file uses.
QTextCharFormat MakeFileLinkStyle(const QTextCharFormat &format, const QString &tag);

// Turns the address just before the caret into a link, as when a word
// delimiter is about to be typed. The caret ends where it was, with the
// typing format it had. True when a link was made.
bool LinkWordBeforeCaret(QTextCursor &cursor, bool assignTags = true);
// When the caret is in a link (force) or at its end, what is typed next is
// not part of the link.
void EndLinkTyping(QTextCursor &cursor, bool force);
// Splits every text run of document (table cells included) into link and
// non-link runs. True when anything changed.
bool LinkAddressesInDocument(QTextDocument *document, bool assignTags = true);
// Inserts plain text at the cursor in the caret's formats, with its addresses
// turned into links, as one editing operation.
void PasteWithLinks(QTextCursor &cursor, QString text);
// Inserts a link to the file at path: its name and one blank, the name
// linked to path + FileLinkMarker. The typing format stays unlinked.
void InsertFileLink(QTextCursor &cursor, const QString &path);

// A link run: neighbouring fragments of one block with the same target.
struct TLinkRun
{
    int start = 0;
    int end = 0; // exclusive
    QString tag;
    QString text;
};
// The link run holding the character at position or the one before it.
std::optional<TLinkRun> LinkRunAt(const QTextDocument *document, int position);
// Keeps a link in step with an edit of its text: emptied or edited into a
// plain word it stops being a link, an edited web address points at what it
// now shows; e-mail and file links (tag unlike their text) keep their target.
// before is the run as it was, position where the edit left the caret.
void LinkTextEdited(QTextCursor &cursor, const TLinkRun &before);

} // namespace NoteLinks
