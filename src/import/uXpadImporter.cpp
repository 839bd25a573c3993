/*
 * Imports a folder of Xpad pads as notes in two passes. The first reads the info files, finds each
 * pad's content file and leaves out the pads imported before. The rest are sorted by the time of
 * their content, which the order of the info files does not give. The second pass reads the texts,
 * works out size and place, and queues the notes with the writer.
 */
#include "import/uXpadImporter.h"

#include <QDir>
#include "platform/uRegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {
// Info files are a few hundred bytes; anything far larger is not one.
constexpr qint64 MaxInfoBytes = 64 * 1024;

// Nothing for a value that is not a whole number. 99999999999 becomes 1000000, which fits an int
// and leaves room for adding a note's size to a coordinate.
std::optional<int> numberOf(const QString &value)
{
    bool ok = false;
    // Parsed wide so that a huge value is clamped rather than dropped.
    const qlonglong n = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return int(std::clamp<qlonglong>(n, -1000000, 1000000));
}
} // namespace

TXpadImporter::TXpadImporter(const TStoreConnection &connection, const TImportOptions &options)
    : m_connection(connection), m_options(options)
{
}

QString TXpadImporter::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/xpad");
}

// Splits at the first blank only, so "fontname Sans 9" gives the value "Sans 9". Unknown keys are
// ignored, and of a repeated key the last line counts.
TXpadInfo TXpadImporter::parseInfo(const QByteArray &data)
{
    TXpadInfo info;
    const QList<QByteArray> lines = data.split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype space = line.indexOf(u' ');
        // Passes over empty lines and keys without a value; their fields keep the defaults.
        if (space <= 0)
            continue;
        const QString key = line.left(space);
        const QString value = line.mid(space + 1).trimmed();
        if (key == u"width")
            info.width = numberOf(value);
        else if (key == u"height")
            info.height = numberOf(value);
        else if (key == u"x")
            info.x = numberOf(value);
        else if (key == u"y")
            info.y = numberOf(value);
        else if (key == u"hidden")
            info.hidden = value.toInt() != 0;
        else if (key == u"sticky")
            info.sticky = value.toInt() != 0;
        else if (key == u"back")
            info.backColour = value;
        else if (key == u"text")
            info.textColour = value;
        else if (key == u"fontname")
            info.fontName = value;
        else if (key == u"content")
            info.content = value;
    }
    return info;
}

TImportSummary TXpadImporter::importFolder(const QString &folder)
{
    const QDir dir(folder);
    TImportWriter writer(m_connection, m_options);
    if (!dir.exists()) {
        TImportSummary summary;
        summary.folderMissing = true;
        return summary;
    }
    if (!writer.begin())
        return writer.summary();

    // Sorted by name so that pads with equal times keep a fixed order through the stable sort
    // below.
    const QStringList infos = dir.entryList({ QStringLiteral("info-*") }, QDir::Files, QDir::Name);
    struct Pad
    {
        TXpadInfo info;
        QString contentPath;
        QString source;
        qint64 modified = 0;
    };
    QList<Pad> found;
    for (const QString &infoName : infos) {
        const std::optional<QByteArray> infoText =
                RegularFile::read(dir.filePath(infoName), MaxInfoBytes);
        if (!infoText) {
            writer.skip();
            continue;
        }
        Pad pad;
        pad.info = parseInfo(*infoText);
        // The content is a file beside the info file: a name with a folder
        // in it does not belong to this pad.
        if (pad.info.content.isEmpty() || pad.info.content.contains(u'/')
            || pad.info.content == QStringLiteral("..")) {
            writer.skip();
            continue;
        }
        pad.contentPath = dir.filePath(pad.info.content);
        // Identity and time are those of the content file, not of the info file: a pad that was
        // only moved or resized does not come in again, one with a changed text does.
        pad.source = NoteImport::sourcePathOf(pad.contentPath);
        pad.modified = NoteImport::sourceModifiedOf(pad.contentPath);
        if (!writer.alreadyImported(pad.source, pad.modified))
            found << pad;
    }
    // The writer takes notes newest first (see TImportStore::addNotes).
    std::stable_sort(found.begin(), found.end(),
                     [](const Pad &a, const Pad &b) { return a.modified > b.modified; });

    int unplaced = 0;
    for (const Pad &pad : std::as_const(found)) {
        // Read only now, so that no text is loaded for pads that were imported before.
        const std::optional<QString> text = NoteImport::readTextFile(pad.contentPath);
        if (!text || text->trimmed().isEmpty()) {
            writer.skip();
            continue;
        }
        const TXpadInfo &info = pad.info;
        TImportCandidate candidate;
        candidate.sourcePath = pad.source;
        candidate.sourceModified = pad.modified;
        candidate.created = QDateTime::fromMSecsSinceEpoch(pad.modified);
        candidate.text = *text;
        candidate.hidden = info.hidden;
        // A missing width or height becomes 0, which placeOnScreen replaces by the default: width
        // 300 alone gives 300x250 with the default options.
        const QSize size(info.width.value_or(0), info.height.value_or(0));
        // A place needs both coordinates; a pad with only one of them joins the cascade. There the
        // size is clamped first, without screens, because cascadePlace centres by it. unplaced
        // counts these pads alone, so pads with their own place leave no gaps.
        if (info.x && info.y)
            candidate.rect = NoteImport::placeOnScreen(QRect(QPoint(*info.x, *info.y), size),
                                                       m_options.screens, m_options.defaultSize);
        else
            candidate.rect = NoteImport::cascadePlace(
                    unplaced++, m_options.screens,
                    NoteImport::placeOnScreen(QRect(QPoint(), size), {}, m_options.defaultSize)
                            .size());
        if (!writer.add(candidate))
            break;
    }
    return writer.finish();
}
