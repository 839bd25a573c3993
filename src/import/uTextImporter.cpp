/*
 * Imports a folder's text files as notes, one pass over the files from newest to oldest. Files
 * already imported are passed over, unusable ones counted as skipped, and the rest queued with a
 * cascaded place. A failed write ends the loop, and finish still reports what was written before
 * it.
 */
#include "import/uTextImporter.h"

#include <QDir>
#include <QFileInfo>

TTextImporter::TTextImporter(const TStoreConnection &connection, const TImportOptions &options)
    : m_connection(connection), m_options(options)
{
}

TImportSummary TTextImporter::importFolder(const QString &folder)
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

    // Without screens only the size is clamped. The cascade centres by this size, so it must be
    // the final one.
    const QSize size = NoteImport::placeOnScreen(QRect(), {}, m_options.defaultSize).size();
    const QFileInfoList files = dir.entryInfoList(
            { QStringLiteral("*.txt"), QStringLiteral("*.md") }, QDir::Files, QDir::Time);
    // Newest first, as the writer takes them (see TImportStore::addNotes).
    int placed = 0;
    for (const QFileInfo &file : files) {
        const QString source = NoteImport::sourcePathOf(file.filePath());
        const qint64 modified = NoteImport::sourceModifiedOf(file.filePath());
        if (writer.alreadyImported(source, modified))
            continue;
        const std::optional<QString> text = NoteImport::readTextFile(file.filePath());
        if (!text || text->trimmed().isEmpty()) {
            writer.skip();
            continue;
        }
        TImportCandidate candidate;
        candidate.sourcePath = source;
        candidate.sourceModified = modified;
        candidate.created = file.lastModified();
        candidate.text = *text;
        // Counted only for files that become notes, so skipped ones leave no gap in the cascade.
        candidate.rect = NoteImport::cascadePlace(placed++, m_options.screens, size);
        if (!writer.add(candidate))
            break;
    }
    return writer.finish();
}
