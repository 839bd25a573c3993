#pragma once

#include <QDateTime>
#include <QString>

namespace Backup {
// The one entry of a backup archive: the database under its plain name.
inline constexpr auto EntryName = "QZ7DudodiRedur.data";
// Where a restore leaves the database it replaced, in the data folder.
inline constexpr auto SafetyCopyName = "Backup_before_restore.data";
inline constexpr auto FileNamePrefix = "QZ7 DudodiRedur backup ";
// An entry bigger than this is not a notes database, whatever it claims.
inline constexpr qint64 MaxEntrySize = qint64(2) * 1024 * 1024 * 1024;
// Deflate packs real database pages a few times over; an entry above the
// floor that shrank by more than this is built to fill the disk.
inline constexpr qint64 MaxCompressionRatio = 200;
inline constexpr qint64 RatioCheckFloor = qint64(16) * 1024 * 1024;

// "QZ7 DudodiRedur backup yyyy-mm-dd hh-nn.zip" for the given local time.
QString SuggestedFileName(const QDateTime &time);
// The time in a name made by SuggestedFileName; invalid for any other name.
QDateTime TimeOfFileName(const QString &fileName);
// The chosen name with ".zip" added when it has no extension.
QString WithZipExtension(const QString &path);
} // namespace Backup

// Writes a backup archive of the notes database.
class TBackupWriter
{
public:
    // Takes a consistent copy of the database (SQLite's VACUUM INTO on a
    // connection of its own: a writer on any other connection, of this
    // process or another, cannot tear it) and stores it as the archive's one
    // entry. The archive is built beside the target and renamed over it only
    // once it is complete and on the disk, so a failure leaves an older
    // archive of the same name as it was. Safe to call on any thread.
    static bool createBackup(const QString &databaseFile, const QString &archivePath,
                             QString *error = nullptr);
};

// Why an archive cannot be restored, or Extracted.
enum class TRestoreCheck {
    Extracted, // the entry is a sound database, in extractedFile()
    NotAnArchive, // not a zip archive, or its directory is damaged or cut off
    NoEntry, // no entry of exactly the database's name
    Encrypted,
    TooLarge, // beyond MaxEntrySize, or a compression ratio of a zip bomb
    Damaged, // the entry's data is cut off or fails its checksum
    CannotWrite, // the data folder took no temporary file (full disk, permissions)
    Missing, // CheckDatabaseFile 1
    Unreadable, // CheckDatabaseFile 2
    NotADatabase, // CheckDatabaseFile 3
    Corrupt, // a database whose integrity check fails
};

// Reads the database entry of a backup archive into a temporary file of the
// data folder and checks it there: the current database is not touched.
// The entry is found by its exact name; no name from the archive is ever
// used as a path. The temporary file is removed with the reader unless
// takeExtractedFile() took it.
class TBackupReader
{
public:
    TBackupReader(const QString &archivePath, const QString &dataFolder);
    ~TBackupReader();
    TBackupReader(const TBackupReader &) = delete;
    TBackupReader &operator=(const TBackupReader &) = delete;

    TRestoreCheck extractAndCheck();
    // The system's or the engine's words for the last failure.
    QString errorText() const { return m_error; }
    QString extractedFile() const { return m_extracted; }
    // The caller now owns the file (after moving it into place).
    QString takeExtractedFile();

private:
    TRestoreCheck extract();
    TRestoreCheck check();
    void removeExtracted();

    QString m_archive;
    QString m_dataFolder;
    QString m_extracted;
    QString m_error;
};

namespace Backup {
// The result of PRAGMA integrity_check on a database file ("ok" when sound),
// run on a connection of its own.
QString IntegrityCheck(const QString &databaseFile);
// Removes the -wal, -shm and -journal files SQLite may leave beside a file.
void RemoveJournals(const QString &databaseFile);
} // namespace Backup
