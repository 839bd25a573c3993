/*
 * Reads text files as UTF-8, wraps their text as rich text, settles where a note opens, and writes
 * the resulting notes to the store in batches. The free functions keep no state; the writer
 * carries the queue, the summary and the table of files already imported. Its begin() has to come
 * first, since it loads the table that alreadyImported() looks in. Candidates then pass through
 * add(), which flushes each full batch, and finish() writes the rest. A store error stays in the
 * summary and stops further writing.
 */
#include "import/uNoteImport.h"

#include "platform/uRegularFile.h"
#include "store/uImportStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

std::optional<QString> NoteImport::readTextFile(const QString &path)
{
    // Only regular files: the folder is the user's choice, and a FIFO in it
    // would freeze the program, a link to a device read from it for ever.
    const std::optional<QByteArray> read = RegularFile::read(path, MaxTextBytes);
    if (!read)
        return std::nullopt;
    const QByteArray &data = *read;
    // NUL is valid UTF-8, so the decoder below would let it pass.
    if (data.contains('\0'))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(data);
    if (decoder.hasError())
        return std::nullopt;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The pairs go first: the next replacement would otherwise turn one "\r\n" into two line ends
    // and add an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // A file of nothing but line ends comes back as an empty text, not as nullopt.
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QByteArray NoteImport::noteTextOf(const QString &plainText)
{
    // The form the note editor reads as rich text; margins of 0 keep the
    // lines as close as typed text, pre-wrap keeps runs of blanks and tabs.
    QString html =
            QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" "
                           "\"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
                           "<html><head><meta name=\"qrichtext\" content=\"1\" /></head><body>\n");
    // An empty text still splits into one empty line, so the body holds at least one paragraph.
    const QStringList lines = plainText.split(u'\n');
    for (const QString &line : lines) {
        if (line.isEmpty()) {
            html += QStringLiteral("<p style=\"-qt-paragraph-type:empty; margin-top:0px; "
                                   "margin-bottom:0px; margin-left:0px; margin-right:0px;\">"
                                   "<br /></p>\n");
        } else {
            html += QStringLiteral("<p style=\"margin-top:0px; margin-bottom:0px; "
                                   "margin-left:0px; margin-right:0px; white-space:pre-wrap;\">")
                    + line.toHtmlEscaped() + QStringLiteral("</p>\n");
        }
    }
    html += QStringLiteral("</body></html>");
    return html.toUtf8();
}

QRect NoteImport::placeOnScreen(const QRect &wanted, const QList<QRect> &screens,
                                const QSize &defaultSize)
{
    // Width and height are settled separately: a wanted 2000x0 with a default of 250x250 becomes
    // 1900x250.
    QSize size = wanted.size();
    if (size.width() <= 0)
        size.setWidth(defaultSize.width());
    if (size.height() <= 0)
        size.setHeight(defaultSize.height());
    size = size.boundedTo(QSize(MaxWidth, MaxHeight)).expandedTo(QSize(MinWidth, MinHeight));
    QRect rect(wanted.topLeft(), size);
    if (screens.isEmpty())
        return rect;
    // One screen alone must show 40x20 of the note; parts seen on two screens are not added up.
    for (const QRect &screen : screens) {
        const QRect seen = screen.intersected(rect);
        if (seen.width() >= VisibleWidth && seen.height() >= VisibleHeight)
            return rect;
    }
    const QRect primary = screens.first();
    // Without this shrinking, a note larger than the primary screen would give qBound an upper
    // limit below its lower one. With a primary at 0 and 1920 wide, a 250 wide note wanted at 3000
    // moves to 1670.
    rect.setSize(size.boundedTo(primary.size()));
    rect.moveLeft(
            qBound(primary.left(), rect.left(), primary.left() + primary.width() - rect.width()));
    rect.moveTop(
            qBound(primary.top(), rect.top(), primary.top() + primary.height() - rect.height()));
    return rect;
}

QRect NoteImport::cascadePlace(int n, const QList<QRect> &screens, const QSize &size)
{
    const QRect primary = screens.isEmpty() ? QRect(0, 0, 1024, 768) : screens.first();
    // The cascade starts over after ten notes: n = 3 gives 60, n = 10 gives 0 again.
    const int offset = (n % 10) * 20;
    const QPoint centre(primary.left() + (primary.width() - size.width()) / 2,
                        primary.top() + (primary.height() - size.height()) / 2);
    return placeOnScreen(QRect(centre + QPoint(offset, offset), size), screens, size);
}

QString NoteImport::sourcePathOf(const QString &path)
{
    const QFileInfo info(path);
    // Links to one file resolve to the same path and so count as one source. The canonical path is
    // empty for a file that does not exist, hence the fallback.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

qint64 NoteImport::sourceModifiedOf(const QString &path)
{
    return QFileInfo(path).lastModified().toMSecsSinceEpoch();
}

bool NoteImport::looksLikeXpadFolder(const QString &folder)
{
    return !QDir(folder).entryList({ QStringLiteral("info-*") }, QDir::Files).isEmpty();
}

TImportWriter::TImportWriter(const TStoreConnection &connection, const TImportOptions &options)
    : m_store(connection), m_options(options)
{
    m_options.batchSize = std::max(1, m_options.batchSize);
}

bool TImportWriter::begin()
{
    if (const TStoreResult<void> prepared = m_store.prepare(); !prepared) {
        m_summary.error = prepared.error();
        return false;
    }
    TStoreResult<QHash<QString, qint64>> remembered = m_store.rememberedSources();
    if (!remembered) {
        m_summary.error = remembered.error();
        return false;
    }
    m_remembered = std::move(remembered).value();
    return true;
}

bool TImportWriter::alreadyImported(const QString &sourcePath, qint64 sourceModified)
{
    const auto it = m_remembered.constFind(sourcePath);
    // Any difference counts as a change, an older time too, such as that of a file restored from a
    // backup.
    if (it == m_remembered.cend() || it.value() != sourceModified)
        return false;
    ++m_summary.alreadyImported;
    return true;
}

bool TImportWriter::add(const TImportCandidate &candidate)
{
    if (m_summary.error != TStoreError::None)
        return false;
    m_pending << candidate;
    // With a batch size of 50, 49 calls just queue; the 50th writes and returns the outcome for
    // the whole batch.
    return m_pending.size() < m_options.batchSize || flush();
}

bool TImportWriter::flush()
{
    if (m_pending.isEmpty())
        return true;
    QList<TImportedNote> notes;
    notes.reserve(m_pending.size());
    for (const TImportCandidate &c : std::as_const(m_pending)) {
        TImportedNote note;
        note.sourcePath = c.sourcePath;
        note.sourceModified = c.sourceModified;
        note.text = NoteImport::noteTextOf(c.text);
        note.groupId = m_options.groupId;
        note.rect = c.rect;
        // A note is never newer than the import: identities from the clock
        // stay free for the notes made after it.
        note.created = c.created.isValid() && c.created < m_options.now ? c.created : m_options.now;
        notes << note;
    }
    const TStoreResult<QStringList> added = m_store.addNotes(notes);
    if (!added) {
        m_summary.error = added.error();
        // The refused batch is dropped and not counted; batches written before it stay in the
        // summary.
        m_pending.clear();
        return false;
    }
    const QStringList &ids = *added;
    // Ids are matched to candidates by position, so addNotes() has to return them in the order of
    // the notes. The queue can be cleared only after this loop.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        (m_pending[i].hidden ? m_summary.hiddenIds : m_summary.shownIds) << ids[i];
        m_remembered.insert(m_pending[i].sourcePath, m_pending[i].sourceModified);
    }
    m_summary.imported += int(ids.size());
    m_pending.clear();
    return true;
}

TImportSummary TImportWriter::finish()
{
    // The result of flush() can be ignored here, as a failure is already recorded in the summary.
    if (m_summary.error == TStoreError::None)
        flush();
    return m_summary;
}
