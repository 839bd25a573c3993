/*
 * Imports a folder of notes into the current group and puts the outcome into words. The dialog
 * path picks a folder and its kind, then goes through importNotes(), which shows one message box;
 * a caller without boxes uses importFolder() and the static text functions directly. Both meet in
 * importFolder(), which runs the importer, announces new group counts and only then opens the
 * notes that are to be visible.
 */
#include "shell/uImportCommands.h"

#include "appearance/uSkinsAndGroupsData.h"
#include "i18n/uLanguage.h"
#include "import/uTextImporter.h"
#include "import/uXpadImporter.h"
#include "note/uNoteContext.h"
#include "note/uNoteGeometry.h"
#include "note/uNoteWindow.h"
#include "platform/uClock.h"
#include "platform/uFileDialogs.h"
#include "platform/uPrompt.h"
#include "platform/uStartFolders.h"
#include "store/uData.h"
#include "store/uNoteRecords.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

// The references are kept, so their objects must outlive this one. currentGroup is called anew for
// each import, so it must hold a function, and a group chosen later is respected.
TImportCommands::TImportCommands(TData &data, TNoteRecords &records, TSkinsAndGroupsData &skins,
                                 TClock &clock, IPrompt &prompt, TNoteContext &noteContext,
                                 std::function<int()> currentGroup)
    : m_data(data)
    , m_records(records)
    , m_skins(skins)
    , m_clock(clock)
    , m_prompt(prompt)
    , m_noteContext(noteContext)
    , m_currentGroup(std::move(currentGroup))
{
}

void TImportCommands::importFromDialog(IFileDialogs &dialogs)
{
    const QString xpad = TXpadImporter::defaultFolder();
    const QString start = QDir(xpad).exists() ? xpad : StartFolders::start();
    const QString folder = dialogs.existingFolder(nullptr,
                                                  LangText(QStringLiteral("captions"),
                                                           QStringLiteral("CPT_IMPORTNOTES"),
                                                           QStringLiteral("Import notes")),
                                                  start);
    if (folder.isEmpty())
        return;
    // Remembered before the import runs, so the folder is kept even if the import fails.
    StartFolders::remember(folder);
    // The folder's content decides the kind, not the folder offered at the start: Xpad's pads are
    // recognised wherever they lie.
    importNotes(NoteImport::looksLikeXpadFolder(folder) ? QStringLiteral("xpad")
                                                        : QStringLiteral("text"),
                folder);
}

// Any kind other than "xpad", in upper or lower case, is imported as text. Only Xpad has a default
// folder; for text an empty dir is passed on as it is.
TImportSummary TImportCommands::importFolder(const QString &kind, const QString &dir)
{
    const bool xpad = kind.compare(QStringLiteral("xpad"), Qt::CaseInsensitive) == 0;
    const QString folder = xpad && dir.isEmpty() ? TXpadImporter::defaultFolder() : dir;

    TImportOptions options;
    options.groupId = m_currentGroup();
    options.now = m_clock.now();
    if (QScreen *primary = QGuiApplication::primaryScreen())
        options.screens << primary->availableGeometry();
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            options.screens << screen->availableGeometry();
    }
    // If the group is not found, the default side stands in for both measures and passes through
    // the same functions as a group's own size.
    const std::optional<TGroupRecord> group = m_skins.groups().groupById(options.groupId);
    options.defaultSize =
            QSize(NoteGeometry::GroupWidth(group ? group->Width : NoteGeometry::DefaultSide),
                  NoteGeometry::GroupHeight(group ? group->Height : NoteGeometry::DefaultSide));

    // Declared outside the block because the block's end lifts the hold on reminders, before the
    // counts are announced and the windows open.
    TImportSummary summary;
    {
        // No reminder fires while notes are being added.
        const TRemindersHold hold = m_noteContext.run.holdReminders();
        summary = xpad ? TXpadImporter(m_data.connection(), options).importFolder(folder)
                       : TTextImporter(m_data.connection(), options).importFolder(folder);
    }
    if (summary.imported > 0)
        emit m_records.groupCountsChanged();
    // This does not depend on summary.error: the notes listed here open even if the import stopped
    // early.
    for (const QString &id : std::as_const(summary.shownIds))
        NoteWindows::openRestored(m_noteContext, id);
    return summary;
}

// With 3 imported, 2 skipped and 1 already imported, the English text is "3 notes imported, 2
// skipped. 1 had been imported before." A store error puts its sentence in front and keeps the
// counts.
QString TImportCommands::summaryText(const TImportSummary &summary)
{
    QString text = LangText(QStringLiteral("messages"), QStringLiteral("MSG_IMPORTSUMMARY"),
                            QStringLiteral("%1 notes imported, %2 skipped."))
                           .arg(summary.imported)
                           .arg(summary.skipped);
    if (summary.alreadyImported > 0)
        text += u' '
                + LangText(QStringLiteral("messages"), QStringLiteral("MSG_IMPORTALREADY"),
                           QStringLiteral("%1 had been imported before."))
                          .arg(summary.alreadyImported);
    if (summary.error != TStoreError::None)
        text = LangText(QStringLiteral("messages"), QStringLiteral("MSG_IMPORTFAILED"),
                        QStringLiteral("The notes database refused the notes; the import stopped."))
                + u' ' + text;
    return text;
}

// Chooses the folder by the same rule as importFolder(), so that the message names the folder that
// was really tried; the two must change together.
QString TImportCommands::missingFolderText(const QString &kind, const QString &dir)
{
    const bool xpad = kind.compare(QStringLiteral("xpad"), Qt::CaseInsensitive) == 0;
    const QString folder = xpad && dir.isEmpty() ? TXpadImporter::defaultFolder() : dir;
    return LangText(QStringLiteral("messages"), QStringLiteral("MSG_IMPORTNOFOLDER"),
                    QStringLiteral("The folder \"%1\" does not exist."))
            .arg(QDir::toNativeSeparators(folder));
}

TImportSummary TImportCommands::importNotes(const QString &kind, const QString &dir)
{
    const TImportSummary summary = importFolder(kind, dir);
    // Tested first, so that a missing folder is named rather than reported as zero notes imported.
    if (summary.folderMissing) {
        m_prompt.warning(nullptr,
                         LangText(QStringLiteral("captions"), QStringLiteral("CPT_WARNING"),
                                  QStringLiteral("Warning")),
                         missingFolderText(kind, dir));
    } else if (summary.error != TStoreError::None) {
        m_prompt.error(nullptr,
                       LangText(QStringLiteral("captions"), QStringLiteral("CPT_ERROR"),
                                QStringLiteral("Error")),
                       summaryText(summary));
    } else {
        m_prompt.notice(nullptr,
                        LangText(QStringLiteral("captions"), QStringLiteral("CPT_INFO"),
                                 QStringLiteral("Information")),
                        summaryText(summary));
    }
    return summary;
}
