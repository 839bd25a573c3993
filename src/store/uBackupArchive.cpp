/*
 * Packs the database into a zip archive and gets it back out under checks. Writing goes from the
 * database to a snapshot, from there to a partial archive in the target folder, and by a rename to
 * the final name; each stage starts only if the one before succeeded. Reading runs extract() and
 * then check() on a temporary file, which stays only if both pass. Every SQLite job here opens a
 * connection of its own, and its queries must be gone before that connection is removed.
 */
#include "store/uBackupArchive.h"

#include "store/uCopyDataFile.h"
#include "store/uDatabase.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace {
QAtomicInt g_connections;

constexpr auto FileNameTimeFormat = "yyyy-MM-dd hh-mm";
constexpr qint64 ReadChunk = 256 * 1024;

// A connection of its own for one job, removed when the job ends; several
// threads may run jobs at once.
class TJobConnection
{
public:
    // Qt keeps connections in one table by name, so two jobs with the same name would take over
    // each other's connection. The atomic counter gives each job its own number, also across
    // threads.
    explicit TJobConnection(const QString &file)
        : m_name(QStringLiteral("DudodiRedurBackup%1").arg(g_connections.fetchAndAddRelaxed(1) + 1))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        Database::PrepareConnection(db, file);
        if (!db.open())
            m_error = db.lastError().text();
        else
            Database::HardenConnection(db);
    }
    ~TJobConnection()
    {
        {
            // The inner block ends this handle before removeDatabase(), which expects that no
            // QSqlDatabase or query still uses the connection.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    TJobConnection(const TJobConnection &) = delete;
    TJobConnection &operator=(const TJobConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    bool isOpen() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    QString m_name;
    QString m_error;
};

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the zip_error_t, so it is copied before zip_error_fini() releases it.
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A name in folder nobody else uses, reserved by creating the file empty.
QString reserveTemporaryFile(const QString &folder, const QString &pattern, QString *error)
{
    QTemporaryFile file(QDir(folder).filePath(pattern));
    // The file has to outlive this object to keep the name reserved. From here on the caller must
    // remove it.
    file.setAutoRemove(false);
    if (!file.open()) {
        setError(error, file.errorString());
        return {};
    }
    file.close();
    return file.fileName();
}

bool snapshotDatabase(const QString &databaseFile, const QString &snapshot, QString *error)
{
    // SQLite by default creates a missing database when it opens one, and the backup would then
    // hold an empty database.
    if (!QFileInfo(databaseFile).isFile()) {
        setError(error, QStringLiteral("the database file is missing"));
        return false;
    }
    TJobConnection connection(databaseFile);
    if (!connection.isOpen()) {
        setError(error, connection.error());
        return false;
    }
    // Declared after the connection and so destroyed before it, as the removal of the connection
    // needs.
    QSqlQuery q(connection.db());
    // VACUUM INTO accepts a target that exists only if it is empty, which is how
    // reserveTemporaryFile() leaves it.
    if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
        setError(error, q.lastError().text());
        return false;
    }
    q.addBindValue(snapshot);
    if (!q.exec()) {
        setError(error, q.lastError().text());
        return false;
    }
    return true;
}

bool writeArchive(const QString &snapshot, const QString &archive, QString *error)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        setError(error, zipErrorText(code));
        return false;
    }
    // Start 0 and length -1 mean the whole file. Nothing is read yet: the snapshot must stay in
    // place until zip_close() has run.
    zip_source_t *source = zip_source_file(za, QFile::encodeName(snapshot).constData(), 0, -1);
    if (!source) {
        setError(error, QString::fromLocal8Bit(zip_strerror(za)));
        zip_discard(za);
        return false;
    }
    const zip_int64_t index = zip_file_add(za, Backup::EntryName, source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        setError(error, QString::fromLocal8Bit(zip_strerror(za)));
        // zip_file_add() takes over the source only when it succeeds, so on this path it still has
        // to be freed here.
        zip_source_free(source);
        zip_discard(za);
        return false;
    }
    zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    // The data is read and compressed here, into a file of libzip's own
    // beside the archive that replaces it when complete.
    if (zip_close(za) != 0) {
        setError(error, QString::fromLocal8Bit(zip_strerror(za)));
        // A failed zip_close() leaves the archive open; discarding it frees the handle without
        // writing.
        zip_discard(za);
        return false;
    }
    return true;
}

// Discards the archive on every way out of extract(). It is meant for reading: zip_discard() drops
// changes instead of saving them.
class TZipArchive
{
public:
    explicit TZipArchive(zip_t *za) : m_za(za) { }
    ~TZipArchive()
    {
        if (m_za)
            zip_discard(m_za);
    }
    TZipArchive(const TZipArchive &) = delete;
    TZipArchive &operator=(const TZipArchive &) = delete;
    zip_t *get() const { return m_za; }

private:
    zip_t *m_za;
};
} // namespace

namespace Backup {

QString SuggestedFileName(const QDateTime &time)
{
    return QLatin1String(FileNamePrefix) + time.toString(QLatin1String(FileNameTimeFormat))
            + QStringLiteral(".zip");
}

QDateTime TimeOfFileName(const QString &fileName)
{
    static const QRegularExpression pattern(
            QStringLiteral("^QZ7 DudodiRedur backup (\\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2})\\.zip$"));
    // The pattern tests only the shape. A name with month 13 passes it, but fromString() then
    // gives an invalid time, so callers need to test just isValid().
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return {};
    return QDateTime::fromString(match.captured(1), QLatin1String(FileNameTimeFormat));
}

QString WithZipExtension(const QString &path)
{
    // "notes" becomes "notes.zip", while "notes.data" stays as it is: any extension counts, not
    // only ".zip".
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QStringLiteral(".zip");
}

QString IntegrityCheck(const QString &databaseFile)
{
    QString result;
    {
        TJobConnection connection(databaseFile);
        if (!connection.isOpen())
            return connection.error();
        // Only the first row is read: it is "ok" for a sound database and otherwise the first
        // problem found. A failure to open or to run comes back as text too, so anything but "ok"
        // is a failure.
        QSqlQuery q(connection.db());
        if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
            result = q.lastError().text();
        else if (!q.next())
            result = QStringLiteral("no answer");
        else
            result = q.value(0).toString();
    }
    return result;
}

void RemoveJournals(const QString &databaseFile)
{
    for (const char *suffix : { "-wal", "-shm", "-journal" })
        QFile::remove(databaseFile + QLatin1String(suffix));
}

} // namespace Backup

bool TBackupWriter::createBackup(const QString &databaseFile, const QString &archivePath,
                                 QString *error)
{
    const QFileInfo target(archivePath);
    // Canonical paths see through symbolic links, so a link to the database is refused as well.
    // They are empty for missing files, hence the test that the target exists.
    if (target.exists()
        && target.canonicalFilePath() == QFileInfo(databaseFile).canonicalFilePath()) {
        setError(error, QStringLiteral("the backup cannot replace the database itself"));
        return false;
    }
    // The copy lies beside the database, in the user's private folder.
    const QString snapshot =
            reserveTemporaryFile(QFileInfo(databaseFile).absolutePath(),
                                 QStringLiteral("QZ7DudodiRedur.snapshot-XXXXXX"), error);
    if (snapshot.isEmpty())
        return false;
    const QString folder = target.absolutePath();
    QString partial;
    bool ok = snapshotDatabase(databaseFile, snapshot, error);
    if (ok) {
        // Reserved in the target's folder and not beside the snapshot, because rename() works only
        // within one file system.
        partial = reserveTemporaryFile(folder, QStringLiteral(".backup-XXXXXX.part"), error);
        ok = !partial.isEmpty() && writeArchive(snapshot, partial, error);
    }
    // The snapshot is a full copy of the notes, so it goes at once, whether or not the archive was
    // written.
    QFile::remove(snapshot);
    Backup::RemoveJournals(snapshot);
    if (ok) {
        // libzip has put a file of its own in the place of the reserved one, so access is limited
        // to the owner again before the archive gets its final name.
        QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Must come before the rename: otherwise a power cut could leave the final name on an
        // incomplete file, with the older archive already gone.
        ok = SyncFileToDisk(partial);
        if (!ok)
            setError(error, QStringLiteral("the archive could not be written to the disk"));
    }
    if (ok) {
        // rename() replaces an older archive of the name in one step.
        ok = ::rename(QFile::encodeName(partial).constData(),
                      QFile::encodeName(target.absoluteFilePath()).constData())
                == 0;
        if (!ok)
            setError(error, QString::fromLocal8Bit(strerror(errno)));
    }
    if (!ok) {
        if (!partial.isEmpty())
            QFile::remove(partial);
        return false;
    }
    // The rename changed the folder, not the file, so the folder is synced in a step of its own.
    SyncFolderToDisk(folder);
    return true;
}

TBackupReader::TBackupReader(const QString &archivePath, const QString &dataFolder)
    : m_archive(archivePath), m_dataFolder(dataFolder)
{
}

TBackupReader::~TBackupReader()
{
    removeExtracted();
}

void TBackupReader::removeExtracted()
{
    // With an empty path RemoveJournals() would look for files named just "-wal", "-shm" and
    // "-journal" in the working folder.
    if (m_extracted.isEmpty())
        return;
    QFile::remove(m_extracted);
    Backup::RemoveJournals(m_extracted);
    m_extracted.clear();
}

QString TBackupReader::takeExtractedFile()
{
    // Emptying the member is what hands the file over: removeExtracted() then finds nothing to
    // delete, and extractedFile() is empty too.
    return std::exchange(m_extracted, QString());
}

TRestoreCheck TBackupReader::extractAndCheck()
{
    // Drops the file of an earlier run, so the method can be called again on the same reader.
    removeExtracted();
    m_error.clear();
    TRestoreCheck result = extract();
    if (result == TRestoreCheck::Extracted)
        result = check();
    // After any result but Extracted no temporary file is left and extractedFile() is empty.
    if (result != TRestoreCheck::Extracted)
        removeExtracted();
    return result;
}

TRestoreCheck TBackupReader::extract()
{
    int code = 0;
    TZipArchive archive(
            zip_open(QFile::encodeName(m_archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    zip_t *za = archive.get();
    if (!za) {
        m_error = zipErrorText(code);
        return TRestoreCheck::NotAnArchive;
    }
    // The exact name, folders included: "../x/QZ7DudodiRedur.data" is not it.
    const zip_int64_t index = zip_name_locate(za, Backup::EntryName, ZIP_FL_ENC_RAW);
    if (index < 0)
        return TRestoreCheck::NoEntry;

    zip_stat_t stat;
    zip_stat_init(&stat);
    // Both sizes must be known, since the limits below and the read loop depend on them.
    if (zip_stat_index(za, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
        || !(stat.valid & ZIP_STAT_COMP_SIZE)) {
        m_error = QString::fromLocal8Bit(zip_strerror(za));
        return TRestoreCheck::Damaged;
    }
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        return TRestoreCheck::Encrypted;
    const qint64 size = qint64(stat.size);
    // The unsigned size is compared first, so a value too big for qint64 is refused before the
    // converted one matters. The ratio counts only above 16 MiB: 20 MiB packed into 50 KiB gives
    // 409, over 200, and is refused, while 10 MiB is not tested for it. Testing comp_size for 0
    // first keeps the division valid.
    if (stat.size > zip_uint64_t(Backup::MaxEntrySize)
        || (size > Backup::RatioCheckFloor
            && (stat.comp_size == 0
                || size / qint64(stat.comp_size) > Backup::MaxCompressionRatio)))
        return TRestoreCheck::TooLarge;

    QTemporaryFile out(
            QDir(m_dataFolder).filePath(QStringLiteral("QZ7DudodiRedur.restore-XXXXXX")));
    out.setAutoRemove(false);
    if (!out.open()) {
        m_error = out.errorString();
        return TRestoreCheck::CannotWrite;
    }
    // Noted before any data is written, so that extractAndCheck() can remove the file after each
    // failure below.
    m_extracted = out.fileName();

    zip_file_t *entry = zip_fopen_index(za, zip_uint64_t(index), 0);
    if (!entry) {
        m_error = QString::fromLocal8Bit(zip_strerror(za));
        return TRestoreCheck::Damaged;
    }
    // Declared after the archive, so the entry is closed before the archive is discarded.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> entryGuard(entry, zip_fclose);
    QByteArray buffer(ReadChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        // libzip compares the checksum when it reaches the end of the entry, so damaged data may
        // show up as a negative result only after all of it was written.
        const zip_int64_t n = zip_fread(entry, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) {
            m_error = QString::fromLocal8Bit(zip_file_strerror(entry));
            return TRestoreCheck::Damaged;
        }
        if (n == 0)
            break;
        total += n;
        // Never more than the directory promised, whatever the data says.
        if (total > size)
            return TRestoreCheck::TooLarge;
        if (out.write(buffer.constData(), n) != n) {
            m_error = out.errorString();
            return TRestoreCheck::CannotWrite;
        }
    }
    // The loop already refuses more than the stated size, so what is left to catch here is an
    // entry that is too short.
    if (total != size) {
        m_error = QStringLiteral("the entry ends early");
        return TRestoreCheck::Damaged;
    }
    // The last bytes may still be in Qt's buffer, so a full disk can show up only here. They must
    // leave it before the file is synced.
    if (!out.flush()) {
        m_error = out.errorString();
        return TRestoreCheck::CannotWrite;
    }
    out.close();
    if (!SyncFileToDisk(m_extracted)) {
        m_error = QStringLiteral("the file could not be written to the disk");
        return TRestoreCheck::CannotWrite;
    }
    return TRestoreCheck::Extracted;
}

TRestoreCheck TBackupReader::check()
{
    // This comes first so that the integrity check runs only on a file that was accepted as a
    // database. The results 1 and 2 keep their own meaning; any other except 0 counts as
    // NotADatabase.
    switch (Database::CheckDatabaseFile(m_extracted)) {
    case 0:
        break;
    case 1:
        return TRestoreCheck::Missing;
    case 2:
        return TRestoreCheck::Unreadable;
    default:
        return TRestoreCheck::NotADatabase;
    }
    const QString integrity = Backup::IntegrityCheck(m_extracted);
    // The connection of the check is closed by now, so its journal files can go and the extracted
    // database stands alone.
    Backup::RemoveJournals(m_extracted);
    if (integrity != QLatin1String("ok")) {
        m_error = integrity;
        return TRestoreCheck::Corrupt;
    }
    return TRestoreCheck::Extracted;
}
