#include "note/uNoteLinks.h"

#include "platform/uShellExecThr.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace NoteLinks {

namespace {

// The typographic quotes: left and right single, left and right double.
bool isTypographicQuote(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x2018 || u == 0x2019 || u == 0x201C || u == 0x201D;
}

// Characters dropped from the front of a typed word ("(www.a.com").
bool isLeadingMark(QChar c)
{
    switch (c.unicode()) {
    case u'"':
    case u'\'':
    case u'(':
    case u'[':
    case u'{':
    case u'<':
        return true;
    default:
        return isTypographicQuote(c);
    }
}

// Characters dropped from the end of a typed word ("www.a.com),").
bool isTrailingMark(QChar c)
{
    switch (c.unicode()) {
    case u'"':
    case u'\'':
    case u')':
    case u']':
    case u'}':
    case u',':
    case u':':
    case u';':
    case u'>':
        return true;
    default:
        return isTypographicQuote(c);
    }
}

bool isTextFormat(const QTextCharFormat &format)
{
    return format.objectType() == QTextFormat::NoObject && !format.isImageFormat();
}

// The fragment of block that holds the character at position.
QTextFragment fragmentAt(const QTextBlock &block, int position)
{
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.isValid() && position >= f.position() && position < f.position() + f.length())
            return f;
    }
    return {};
}

struct Piece
{
    int position;
    QString text;
    QTextCharFormat format;
};

} // namespace

bool IsWebAddress(const QString &text)
{
    const QString lower = text.toLower();
    for (const QString &prefix : TShellExecuteThread::openedPrefixes()) {
        if (lower.size() > prefix.size() && lower.startsWith(prefix))
            return true;
    }
    return false;
}

bool IsMailAddress(const QString &text)
{
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0)
        return false;
    const qsizetype dot = text.indexOf(QLatin1Char('.'), at + 1);
    if (dot < 0)
        return false;
    const qsizetype secondAt = text.indexOf(QLatin1Char('@'), at + 1);
    return secondAt < 0 || dot < secondAt;
}

QString LinkTag(const QString &address)
{
    if (IsMailAddress(address) && !IsWebAddress(address))
        return QStringLiteral("mailto:") + address;
    return address;
}

bool IsWordDelimiter(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'"':
    case u'\'':
    case u'(':
    case u')':
    case u',':
    case u';':
    case u'<':
    case u'>':
        return true;
    default:
        return isTypographicQuote(c);
    }
}

QTextCharFormat GetLinkStyle(const QTextCharFormat &format, bool link, const QString &tag)
{
    QTextCharFormat f = format;
    if (link) {
        f.setAnchor(true);
        f.setAnchorHref(tag);
        f.setFontUnderline(true);
        f.setForeground(QColor::fromRgb(LinkColor));
    } else {
        // Cleared rather than set to false, so the plain version equals the
        // format of plain text around it and the two share one format.
        f.clearProperty(QTextFormat::IsAnchor);
        f.clearProperty(QTextFormat::AnchorHref);
        f.setFontUnderline(false);
        f.setForeground(QGuiApplication::palette().color(QPalette::WindowText));
    }
    return f;
}

QTextCharFormat MakeFileLinkStyle(const QTextCharFormat &format, const QString &tag)
{
    return GetLinkStyle(format, true, tag);
}

bool LinkWordBeforeCaret(QTextCursor &cursor, bool assignTags)
{
    if (cursor.isNull() || cursor.hasSelection())
        return false;
    const int caret = cursor.position();
    const QTextBlock block = cursor.block();
    if (caret <= block.position())
        return false;
    const QTextFragment item = fragmentAt(block, caret - 1);
    if (!item.isValid())
        return false;
    const QTextCharFormat itemFormat = item.charFormat();
    if (!isTextFormat(itemFormat) || itemFormat.isAnchor())
        return false;

    const QString text = item.text();
    const int itemStart = item.position();
    int end = caret - itemStart;
    int start = end;
    while (start > 0 && text.at(start - 1) != QLatin1Char(' '))
        --start;
    if (start < end && isLeadingMark(text.at(start)))
        ++start;
    if (end > start && isTrailingMark(text.at(end - 1)))
        --end;
    if (end <= start)
        return false;
    const QString word = text.mid(start, end - start);
    if (!IsMailAddress(word) && !IsWebAddress(word))
        return false;

    const QTextCharFormat typing = cursor.charFormat();
    cursor.setPosition(itemStart + start);
    cursor.setPosition(itemStart + end, QTextCursor::KeepAnchor);
    cursor.setCharFormat(GetLinkStyle(itemFormat, true, assignTags ? LinkTag(word) : QString()));
    // Back after a dropped closing mark, with the format typing had.
    cursor.setPosition(caret);
    cursor.setCharFormat(typing);
    return true;
}

void EndLinkTyping(QTextCursor &cursor, bool force)
{
    if (cursor.isNull() || cursor.hasSelection())
        return;
    const QTextCharFormat typing = cursor.charFormat();
    if (!typing.isAnchor())
        return;
    const int caret = cursor.position();
    const QTextBlock block = cursor.block();
    const QTextFragment item = fragmentAt(block, caret > block.position() ? caret - 1 : caret);
    // A format the user chose for typing (bold from the toolbar) is left alone.
    if (!item.isValid() || item.charFormat() != typing)
        return;
    if (force || caret == item.position() + item.length())
        cursor.setCharFormat(GetLinkStyle(typing, false));
}

namespace {

// The link words of one run of text, as [start, end) index pairs.
template<class Found>
void forEachLinkWord(const QString &text, Found found)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (IsWordDelimiter(text.at(i))) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && !IsWordDelimiter(text.at(j)))
            ++j;
        // A word must have a dot here: "http://intranet" is linked only when
        // typed.
        const QStringView word = QStringView(text).mid(i, j - i);
        if (word.contains(QLatin1Char('.'))) {
            const QString w = word.toString();
            if (IsWebAddress(w) || IsMailAddress(w))
                found(i, j, w);
        }
        i = j;
    }
}

// Links the addresses in the text runs of document between from and to
// (positions), last to first, so a run that is split never moves what is
// still to come. Table cells are blocks of the same document and are met on
// the way.
bool linkAddressesInRange(QTextDocument *document, int from, int to, bool assignTags)
{
    bool changed = false;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    QList<Piece> pieces;
    for (QTextBlock block = document->findBlock(qMax(0, to - 1));
         block.isValid() && block.position() + block.length() > from; block = block.previous()) {
        pieces.clear();
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat format = f.charFormat();
            if (!f.isValid() || !isTextFormat(format) || format.isAnchor())
                continue;
            // Only the part inside the range: pasted text that merged with
            // the run it was pasted into is scanned on its own.
            const int start = qMax(f.position(), from);
            const int end = qMin(f.position() + f.length(), to);
            if (start < end)
                pieces.append({ start, f.text().mid(start - f.position(), end - start), format });
        }
        for (qsizetype p = pieces.size() - 1; p >= 0; --p) {
            const Piece &piece = pieces.at(p);
            forEachLinkWord(piece.text, [&](qsizetype i, qsizetype j, const QString &word) {
                cursor.setPosition(piece.position + int(i));
                cursor.setPosition(piece.position + int(j), QTextCursor::KeepAnchor);
                cursor.setCharFormat(
                        GetLinkStyle(piece.format, true, assignTags ? LinkTag(word) : QString()));
                changed = true;
            });
        }
    }
    cursor.endEditBlock();
    return changed;
}

} // namespace

bool LinkAddressesInDocument(QTextDocument *document, bool assignTags)
{
    if (!document)
        return false;
    return linkAddressesInRange(document, 0, document->characterCount(), assignTags);
}

void PasteWithLinks(QTextCursor &cursor, QString text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    // Text pasted into a link does not join it.
    QTextCharFormat format = cursor.charFormat();
    if (format.isAnchor())
        format = GetLinkStyle(format, false);

    // Inserted plain in the caret's formats and linked where it now stands,
    // in one editing operation. Going through a separate document and
    // inserting that as a fragment gives the same runs but costs three times
    // as much on a pasted megabyte.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int from = cursor.position();
    cursor.insertText(text, format);
    const int to = cursor.position();
    linkAddressesInRange(cursor.document(), from, to, true);
    cursor.endEditBlock();
}

void InsertFileLink(QTextCursor &cursor, const QString &path)
{
    QTextCharFormat typing = cursor.charFormat();
    if (typing.isAnchor())
        typing = GetLinkStyle(typing, false);
    const QString tag = path + QLatin1String(TShellExecuteThread::FileLinkMarker);
    cursor.beginEditBlock();
    cursor.insertText(QFileInfo(path).fileName() + QLatin1Char(' '),
                      MakeFileLinkStyle(typing, tag));
    cursor.endEditBlock();
    cursor.setCharFormat(typing);
    EndLinkTyping(cursor, true);
}

std::optional<TLinkRun> LinkRunAt(const QTextDocument *document, int position)
{
    if (!document)
        return std::nullopt;
    const QTextBlock block = document->findBlock(position);
    if (!block.isValid())
        return std::nullopt;
    QList<TLinkRun> runs;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const QTextCharFormat format = f.charFormat();
        if (!f.isValid() || !format.isAnchor())
            continue;
        const QString tag = format.anchorHref();
        if (!runs.isEmpty() && runs.last().end == f.position() && runs.last().tag == tag) {
            runs.last().end += f.length();
            runs.last().text += f.text();
        } else {
            runs.append({ f.position(), f.position() + f.length(), tag, f.text() });
        }
    }
    for (int at : { position - 1, position }) {
        for (const TLinkRun &run : runs) {
            if (at >= run.start && at < run.end)
                return run;
        }
    }
    return std::nullopt;
}

void LinkTextEdited(QTextCursor &cursor, const TLinkRun &before)
{
    if (cursor.isNull() || before.tag.isEmpty())
        return;
    const int caret = cursor.position();
    const std::optional<TLinkRun> now = LinkRunAt(cursor.document(), caret);
    if (!now || now->tag != before.tag) {
        // The whole link was deleted: what is typed in its place is plain.
        const QTextCharFormat typing = cursor.charFormat();
        if (!cursor.hasSelection() && typing.isAnchor() && typing.anchorHref() == before.tag)
            cursor.setCharFormat(GetLinkStyle(typing, false));
        return;
    }
    if (now->text == before.text || before.tag != before.text)
        return;

    const bool wasAddress = IsWebAddress(before.text) || IsMailAddress(before.text);
    const bool isAddress = IsWebAddress(now->text) || IsMailAddress(now->text);
    cursor.beginEditBlock();
    if (wasAddress && !isAddress) {
        const QTextBlock block = cursor.document()->findBlock(now->start);
        QList<Piece> pieces;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.isValid() && f.position() >= now->start && f.position() < now->end)
                pieces.append({ f.position(), f.text(), f.charFormat() });
        }
        for (const Piece &piece : pieces) {
            cursor.setPosition(piece.position);
            cursor.setPosition(piece.position + int(piece.text.size()), QTextCursor::KeepAnchor);
            cursor.setCharFormat(GetLinkStyle(piece.format, false));
        }
    } else {
        QTextCharFormat retarget;
        retarget.setAnchorHref(now->text);
        cursor.setPosition(now->start);
        cursor.setPosition(now->end, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(retarget);
    }
    cursor.endEditBlock();
    cursor.setPosition(caret);
}

} // namespace NoteLinks
