/*
 * Makes a zip backup of the notes database and puts the database of such an archive back in use,
 * with the dialogs and messages around both. A backup saves the open notes and then writes the
 * archive from the database file. A restore runs in a fixed order: extract and check the file,
 * close the database, swap files by renaming, reopen, and let the user judge reminders already
 * due. Once the database has been closed, the restore code tries to reconnect on success and on
 * failure alike. The result of the archive work is kept in m_failed for the caller to read.
 */
#include "panel/uBackupCommands.h"

#include "i18n/uLanguage.h"
#include "platform/uClock.h"
#include "platform/uFileDialogs.h"
#include "platform/uPrompt.h"
#include "platform/uStartFolders.h"
#include "store/uBackupArchive.h"
#include "store/uCopyDataFile.h"
#include "store/uFileWork.h"
#include "store/uNotesStore.h"
#include "store/uTasksStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>

#include <cstdio>

namespace {
QString captions(const char *key, const char *english)
{
    // The section and key pick the text in the active language; the English wording travels with
    // each call, so it stands in the code beside its key.
    return LangText(QStringLiteral("captions"), QLatin1String(key), QLatin1String(english));
}

QString messages(const char *key, const char *english)
{
    return LangText(QStringLiteral("messages"), QLatin1String(key), QLatin1String(english));
}

// The hourglass while the file work runs; the normal cursor before any
// message and at the end.
class TWaitCursor
{
public:
    explicit TWaitCursor(QWidget *owner)
    {
        // Qt keeps override cursors on a stack, so each one set here needs exactly one restore.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_on = true;
        // Painted at once, because the file work blocks the event loop and the area the closed
        // dialog had covered would stay blank until it ends.
        if (owner)
            owner->repaint();
    }
    ~TWaitCursor() { end(); }
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
    void end()
    {
        // Makes end() harmless to repeat: callers end the hourglass early and the destructor calls
        // end() again, and a second restore would take away a cursor set by someone else.
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = false;
};

// A plain rename, which on POSIX systems replaces an existing target in one step but works only
// within one file system. That is why a restore extracts its file into the data folder, beside the
// database.
bool moveFile(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A database file with its write-ahead log, when one was left beside it.
bool moveDatabase(const QString &from, const QString &to)
{
    // The main file goes first: when it cannot be moved, nothing has changed yet and the log still
    // lies beside its database.
    if (!moveFile(from, to))
        return false;
    // SQLite finds the log by the database's file name, and the log can hold committed changes
    // that are not in the main file yet, so it has to take the new name too.
    const QString wal = from + QStringLiteral("-wal");
    if (QFile::exists(wal))
        moveFile(wal, to + QStringLiteral("-wal"));
    // The -shm file is only SQLite's index of the log and is rebuilt on opening, so it is dropped
    // instead of moved.
    QFile::remove(from + QStringLiteral("-shm"));
    return true;
}

// One line per note, by the first line it shows; a long list is cut short.
QString noteList(const QStringList &firstLines)
{
    constexpr int MaxListed = 8;
    constexpr int MaxLineLength = 60;
    QStringList lines;
    for (const QString &line : firstLines.mid(0, MaxListed)) {
        QString shown =
                line.isEmpty() ? messages("MSG_NOTEWITHOUTTEXT", "(a note without text)") : line;
        // The ellipsis counts towards the limit: a line of 75 characters is cut to its first 59
        // plus the ellipsis, 60 in all.
        if (shown.size() > MaxLineLength)
            shown = shown.left(MaxLineLength - 1) + QChar(0x2026);
        lines << QStringLiteral("\u2022 ") + shown;
    }
    // With 11 notes, 8 are listed and the last line says that 3 more follow.
    if (firstLines.size() > MaxListed)
        lines << messages("MSG_ANDMORE", "and %1 more").arg(firstLines.size() - MaxListed);
    return lines.join(u'\n');
}

// A due time the reminders fire: twelve digits of a real local minute.
bool isTaskMinute(const QString &text)
{
    // The layout is yyyyMMddHHmm, and the fixed length is what makes the cuts at fixed positions
    // below valid.
    if (text.size() != 12)
        return false;
    // Checked by hand because toInt() also accepts signs and surrounding spaces, so a part such as
    // "+5" would otherwise pass as a number.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // Digits alone are not enough: 0230 as month and day passes the loop above but is no calendar
    // day, and 2400 is no time of day.
    return QDate(text.mid(0, 4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt()).isValid()
            && QTime(text.mid(8, 2).toInt(), text.mid(10, 2).toInt()).isValid();
}

// The journals go with the file, since SQLite matches them by name: one left behind could be taken
// for part of the next database placed under this name.
void removeDatabase(const QString &file)
{
    QFile::remove(file);
    Backup::RemoveJournals(file);
}
} // namespace

// The four services are held by reference and not owned, so they must outlive this object.
TBackupCommands::TBackupCommands(TFileWork &fileWork, IPrompt &prompt, IFileDialogs &dialogs,
                                 TClock &clock)
    : m_fileWork(fileWork), m_prompt(prompt), m_dialogs(dialogs), m_clock(clock)
{
}

QString TBackupCommands::fileFilter()
{
    return QStringLiteral("Archive zip file (*.zip)");
}

// Asks for the target, writes the archive and then reports one of three outcomes: failed, created
// without the latest changes of some notes, or created in full.
void TBackupCommands::createBackup(QWidget *owner)
{
    const QString suggested =
            QDir(StartFolders::start()).filePath(Backup::SuggestedFileName(m_clock.now()));
    QString target = m_dialogs.saveFileName(
            owner, captions("CPT_CREATEBACKUP", "Create notes backup"), suggested, fileFilter());
    // An empty name means the dialog was cancelled. This returns before m_failed is reset, so
    // failed() still tells of the command before.
    if (target.isEmpty())
        return;
    StartFolders::remember(target);
    m_failed = false;
    target = Backup::WithZipExtension(target);

    TWaitCursor cursor(owner);
    // The archive is made from a consistent copy of the live database, so
    // the notes stay open and the reminders run on; each open note only
    // writes its latest text first.
    const QStringList unsaved = m_fileWork.saveOpenNotes();
    QString error;
    m_failed = !TBackupWriter::createBackup(m_fileWork.paths().DatabaseFile, target, &error);
    // Ended here and not left to the destructor, so the messages below appear with the normal
    // cursor.
    cursor.end();
    if (owner)
        owner->repaint();

    // Failure is looked at before the unsaved notes, because the warning about those says that the
    // backup was created.
    if (m_failed) {
        // Told, where the program once kept quiet: the user must not believe
        // a backup exists that does not.
        m_prompt.error(
                owner, captions("CPT_ERROR", "Error"),
                messages("MSG_BACKUPCREATEERROR", "An error occured while creating the backup.")
                        + QStringLiteral("\n\n") + QDir::toNativeSeparators(target)
                        + QStringLiteral("\n") + error);
        return;
    }
    // m_failed stays false here: the archive itself was written, only some texts in it are older
    // than those on screen.
    if (!unsaved.isEmpty()) {
        // The archive holds what the database holds: a note that could not
        // be written is in it as it was last saved, and the user must know.
        m_prompt.warning(owner, captions("CPT_WARNING", "Warning"),
                         messages("MSG_BACKUPWITHOUTUNSAVED",
                                  "The backup was created, but the latest changes of these notes "
                                  "could not be saved and are not in it:")
                                 + QStringLiteral("\n\n") + noteList(unsaved)
                                 + QStringLiteral("\n\n")
                                 + messages("MSG_BACKUPUNSAVEDSTAYOPEN",
                                            "These notes stay open with their text. Create the "
                                            "backup again once they can be saved."));
        return;
    }
    m_prompt.notice(owner, captions("CPT_INFO", "Information"),
                    messages("MSG_BACKUPCREATEDOK", "Backup successfully created"));
}

// Nothing in use is touched until the archive has passed its check and the user has agreed. Only
// then is the database closed and replaceDatabase() does the swap; the messages at the end follow
// from its result.
void TBackupCommands::restoreBackup(QWidget *owner)
{
    const QString archive =
            m_dialogs.openFileName(owner, captions("CPT_RESTOREFROMBACKUP", "Restore from backup"),
                                   StartFolders::start(), fileFilter());
    if (archive.isEmpty())
        return;
    StartFolders::remember(archive);
    // Answering No leaves m_failed as the previous command set it, just as cancelling the dialog
    // does.
    if (!m_prompt.question(
                owner, captions("CPT_CONFIRM", "Confirm"),
                messages("MSG_RESTOREWARNING", "Restoring will replace your current notes!")
                        + QStringLiteral("\n")
                        + messages("MSG_ASKFORCONTINUE", "Are you sure you want to continue?")))
        return;
    m_failed = false;

    TWaitCursor cursor(owner);
    // Read and checked beside the database first; until the checked file is
    // moved into place, the notes in use are not touched.
    TBackupReader reader(archive, m_fileWork.paths().DataFolder);
    const TRestoreCheck check = reader.extractAndCheck();
    if (check != TRestoreCheck::Extracted) {
        cursor.end();
        // An archive that merely has no notes database in it is a wrong choice of file, not failed
        // work, so it gets its warning without setting m_failed.
        m_failed = check != TRestoreCheck::NoEntry;
        // The reader's own account of the problem, added below the messages for NotAnArchive,
        // Damaged and CannotWrite.
        const QString unchanged = QStringLiteral("\n\n") + reader.errorText();
        switch (check) {
        // Already excluded by the condition around the switch; named so that the switch lists this
        // value too.
        case TRestoreCheck::Extracted:
            break;
        case TRestoreCheck::NoEntry:
            m_prompt.warning(owner, captions("CPT_WARNING", "Warning"),
                             messages("MSG_NODATAFILEFOUND",
                                      "Selected backup file does not contain QZ7 DudodiRedur "
                                      "data file"));
            break;
        case TRestoreCheck::NotAnArchive:
            m_prompt.warning(owner, captions("CPT_WARNING", "Warning"),
                             messages("MSG_BACKUPNOTANARCHIVE",
                                      "The selected file is not a zip archive, or it is damaged "
                                      "or incomplete. Your notes have not been changed.")
                                     + unchanged);
            break;
        case TRestoreCheck::Encrypted:
            m_prompt.warning(owner, captions("CPT_WARNING", "Warning"),
                             messages("MSG_BACKUPENCRYPTED",
                                      "The selected backup is encrypted and cannot be restored. "
                                      "Your notes have not been changed."));
            break;
        case TRestoreCheck::TooLarge:
            m_prompt.warning(owner, captions("CPT_WARNING", "Warning"),
                             messages("MSG_BACKUPTOOLARGE",
                                      "The selected backup holds a file far larger than a notes "
                                      "database can be. Your notes have not been changed."));
            break;
        case TRestoreCheck::Damaged:
            m_prompt.warning(owner, captions("CPT_WARNING", "Warning"),
                             messages("MSG_BACKUPDAMAGED",
                                      "The notes database in the selected backup is damaged or "
                                      "incomplete. Your notes have not been changed.")
                                     + unchanged);
            break;
        case TRestoreCheck::CannotWrite:
            m_prompt.error(owner, captions("CPT_ERROR", "Error"),
                           messages("MSG_BACKUPCANNOTEXTRACT",
                                    "The notes database could not be taken out of the backup into "
                                    "the data folder. Your notes have not been changed.")
                                   + unchanged);
            break;
        case TRestoreCheck::Missing:
            break;
        case TRestoreCheck::Unreadable:
            m_prompt.error(owner, QStringLiteral("Error"),
                           messages("MSG_DATABASEOPENERROR",
                                    "An error occured while opening the database file!"));
            break;
        case TRestoreCheck::NotADatabase:
        case TRestoreCheck::Corrupt:
            m_prompt.error(owner, QStringLiteral("Error"),
                           messages("MSG_NOTVALIDDATABASEFILE",
                                    "The database file found is corrupted or not in a valid "
                                    "format!"));
            break;
        }
        return;
    }

    // From here on the notes have no database until something reconnects: reconnectSameFile() on
    // this branch, replaceDatabase() on the path below. A new early return must keep to that.
    if (!m_fileWork.DisconnectForFileWork(true)) {
        // A note that could not be saved still holds its text: replacing
        // the database under it would lose that text.
        reconnectSameFile(owner);
        cursor.end();
        m_prompt.warning(owner, captions("CPT_WARNING", "Warning"),
                         messages("MSG_CANNOTSTARTRESTORE", "Cannot start with backup restore"));
        return;
    }
    QString openError;
    const Replaced replaced = replaceDatabase(owner, reader.extractedFile(), &openError);
    // Only with Done has the extracted file become the live database, so only then is the reader
    // told that it has been taken over.
    if (replaced == Replaced::Done)
        reader.takeExtractedFile();
    cursor.end();
    switch (replaced) {
    case Replaced::Done:
        m_prompt.notice(owner, captions("CPT_INFO", "Information"),
                        messages("MSG_BACKUPRESTOREDOK", "Notes successfully restored"));
        break;
    case Replaced::CannotMoveCurrent:
        m_prompt.warning(owner, captions("CPT_WARNING", "Warning"),
                         messages("MSG_CANNOTSTARTRESTORE", "Cannot start with backup restore"));
        break;
    case Replaced::CannotPlace:
        m_prompt.error(owner, captions("CPT_ERROR", "Error"),
                       messages("MSG_BACKUPCANNOTEXTRACT",
                                "The notes database could not be taken out of the backup into "
                                "the data folder. Your notes have not been changed."));
        break;
    case Replaced::CannotOpen:
        m_prompt.error(owner, QStringLiteral("Error"),
                       messages("MSG_DATABASEOPENERROR",
                                "An error occured while opening the database file!")
                               + QStringLiteral("\n\n") + openError);
        break;
    }
}

// Works by renames alone: the current database becomes the safety copy, then the checked file
// takes its name and is opened. A failure at the first rename changes nothing in the database;
// later failures go through putBack, which undoes both renames. Each way out has already tried to
// reconnect, so the caller only has to report.
TBackupCommands::Replaced
TBackupCommands::replaceDatabase(QWidget *owner, const QString &checkedFile, QString *openError)
{
    const TFilesAndPaths &paths = m_fileWork.paths();
    const QString database = paths.DatabaseFile;
    const QString safety = QDir(paths.DataFolder).filePath(QLatin1String(Backup::SafetyCopyName));

    // Only one safety copy is kept. The older one goes with its journals, so that no old log ends
    // up beside the database about to take this name.
    removeDatabase(safety);
    if (!moveDatabase(database, safety)) {
        reconnectSameFile(owner);
        return Replaced::CannotMoveCurrent;
    }
    // Undoes the swap. The order matters: the new file and its journals must be gone before the
    // old database returns, or a log written for the new file could lie beside the old one.
    // Afterwards there is no safety copy, since it is the database again.
    const auto putBack = [&] {
        m_failed = true;
        removeDatabase(database);
        moveDatabase(safety, database);
        SyncFolderToDisk(paths.DataFolder);
        reconnectSameFile(owner);
    };
    if (!moveFile(checkedFile, database)) {
        putBack();
        return Replaced::CannotPlace;
    }
    // A rename changes the folder, not the file, so the folder has to be flushed for the swap to
    // survive a power cut.
    SyncFolderToDisk(paths.DataFolder);

    // The review is handed over as a callback instead of being called after the return, because it
    // has to come before any reminder can fire.
    const Database::OpenResult opened = m_fileWork.ReconnectAfterFileWork(
            TFileWork::Mode::NewFile, [this, owner] { reviewDueActions(owner); });
    if (opened.status != Database::OpenStatus::Opened) {
        // The checked file is given up: the database in use stays the one
        // the user had.
        m_fileWork.closeDatabase();
        // Only after the connection is closed, since this deletes and renames the very files it
        // had open. It reconnects as well, so the error passed on below is still the one from the
        // restored file.
        putBack();
        *openError = opened.error;
        return Replaced::CannotOpen;
    }
    return Replaced::Done;
}

// Collects the due reminders that would act, asks once about all of them, and with No strips their
// actions in the database. Runs on the newly opened connection.
void TBackupCommands::reviewDueActions(QWidget *owner)
{
    // A backup may come from anywhere. Its reminders that are due already
    // would fire within the minute: programs run and mail goes out from the
    // user's own account without a word. The user sees them first: all that
    // the first pass, with the next minute, would fire.
    const QString firstPass = m_clock.now().addSecs(60).toString(QStringLiteral("yyyyMMddHHmm"));
    // The limit lies one minute ahead: at 09:59:30 it ends in 1000, so a reminder set for 10:00 is
    // reviewed too.
    TTasksStore tasks(m_fileWork.connection());
    const TStoreResult<QList<TTaskRow>> due = tasks.rowsDueBy(firstPass);
    if (!due)
        return;
    TNotesStore notes(m_fileWork.connection());
    QList<TTaskRow> acting;
    QStringList lines;
    for (const TTaskRow &row : *due) {
        // Ticking the option without naming a program runs nothing, so a blank name does not
        // count.
        const bool program = row.DoExecProgram && !row.ExecProgram.trimmed().isEmpty();
        // Passed over are rows that have fired, rows that only show a popup, rows whose time is no
        // real minute, and rows whose note does not exist. The query on the notes comes last, so
        // it runs only for rows that passed the other tests.
        if (row.Executed || (!program && !row.DoSendEMail) || !isTaskMinute(row.TaskDateTime)
            || !notes.exists(row.UniqueID))
            continue;
        acting << row;
        if (program)
            lines << QStringLiteral("\u2022 ")
                            + messages("MSG_DUEACTIONRUN", "Run: %1")
                                      .arg(row.ExecProgram.trimmed());
        // Not an else: a reminder may do both, and then it has two lines here but one entry in
        // acting.
        if (row.DoSendEMail)
            lines << QStringLiteral("\u2022 ")
                            + messages("MSG_DUEACTIONMAIL", "Send the note by e-mail to: %1")
                                      .arg(row.EMailTo.trimmed());
    }
    if (acting.isEmpty())
        return;
    constexpr int MaxListed = 12;
    // The limit counts lines, not reminders. The surplus is worked out before the cut: 15 lines
    // give 12 and "and 3 more".
    if (lines.size() > MaxListed) {
        const qsizetype more = lines.size() - MaxListed;
        lines = lines.mid(0, MaxListed);
        lines << messages("MSG_ANDMORE", "and %1 more").arg(more);
    }
    const bool run = m_prompt.question(
            owner, captions("CPT_CONFIRM", "Confirm"),
            messages("MSG_RESTOREDDUEACTIONS",
                     "Some reminders of the restored notes are already due and would now:")
                    + QStringLiteral("\n\n") + lines.join(u'\n') + QStringLiteral("\n\n")
                    + messages("MSG_RUNRESTOREDACTIONS",
                               "Run these programs and send these e-mails? With No, these "
                               "reminders only show their notes."));
    // With Yes the rows stay as restored and fire in the normal way.
    if (run)
        return;
    // Goes through all of acting, including reminders that were cut from the list shown. Each row
    // is a copy, changed here and then written back.
    for (TTaskRow row : std::as_const(acting)) {
        row.DoExecProgram = false;
        row.DoSendEMail = false;
        // A row that cannot be changed goes whole: its popup is lost rather
        // than its program run against the user's answer.
        if (!tasks.updateUnfired(row).valueOr(false))
            ignoreStoreResult(tasks.deleteRow(row.rowId));
    }
}

// Takes up the database under its usual name again after file work that was given up. No review of
// due reminders is passed along, as these are the user's own notes from before.
void TBackupCommands::reconnectSameFile(QWidget *owner)
{
    const Database::OpenResult opened =
            m_fileWork.ReconnectAfterFileWork(TFileWork::Mode::SameFile);
    if (opened.status == Database::OpenStatus::Opened)
        return;
    // Also written to standard error, so the cause is on record outside the message box.
    std::fprintf(stderr, "QZ7 DudodiRedur: the notes database could not be opened again: %s\n",
                 qPrintable(opened.error));
    m_prompt.error(
            owner, captions("CPT_ERROR", "Error"),
            messages("MSG_DATABASEOPENERROR", "An error occured while opening the database file!")
                    + QStringLiteral("\n\n") + opened.error);
}
