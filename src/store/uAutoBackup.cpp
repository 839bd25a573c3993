/*
 * Makes dated backups of the database on a worker thread and thins out the old ones. The timer
 * asks isDue(), which reads the age of the newest archive from the file names in the folder, so no
 * separate record of the last run is kept. runNow() starts the worker, writeBackup() does the job
 * there, and the result returns to this object's thread as a queued signal.
 */
#include "store/uAutoBackup.h"

#include "platform/uClock.h"
#include "platform/uThreadPriority.h"
#include "store/uBackupArchive.h"
#include "store/uDatabase.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <algorithm>

TAutoBackup::TAutoBackup(const QString &databaseFile, const QString &folder, TClock &clock,
                         QObject *parent)
    : QObject(parent), m_databaseFile(databaseFile), m_folder(folder), m_clock(clock)
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The first timeout comes after FirstCheckMs; from then on the same timer repeats at the
        // hourly interval.
        m_timer.setInterval(CheckIntervalMs);
        runIfDue();
    });
}

TAutoBackup::~TAutoBackup()
{
    joinWorker();
}

void TAutoBackup::start()
{
    m_timer.start(FirstCheckMs);
}

bool TAutoBackup::isDue() const
{
    const QDateTime newest = newestBackup(m_folder);
    // The absolute value covers a clock that was set back: an archive dated two days ahead is
    // 172800 seconds away, more than 86400, so a backup is due instead of being held off until
    // that time passes.
    return !newest.isValid() || qAbs(newest.secsTo(m_clock.now())) >= IntervalSeconds;
}

bool TAutoBackup::runIfDue()
{
    return isDue() && runNow();
}

bool TAutoBackup::runNow()
{
    if (!m_enabled || m_suspended || m_running)
        return false;
    // m_running is already false here, so this waits at most for the last few steps of a finished
    // thread.
    joinWorker();
    m_running = true;
    const QDateTime now = m_clock.now();
    // The worker gets copies of the paths and the time. It uses this object only for m_running and
    // the queued call, and the destructor joins it before the members go.
    m_worker.reset(QThread::create([this, now, databaseFile = m_databaseFile, folder = m_folder] {
        LowerCurrentThreadPriority();
        QString archive;
        QString error;
        const bool ok = writeBackup(databaseFile, folder, now, Keep, &archive, &error);
        m_running = false;
        // The finished thread is joined by the next start, suspend() or the
        // destructor: joined here, a backup started meanwhile would be
        // waited for on the user-interface thread.
        QMetaObject::invokeMethod(
                this, [this, ok, archive, error] { emit backupFinished(ok, archive, error); },
                Qt::QueuedConnection);
    }));
    m_worker->start();
    return true;
}

void TAutoBackup::joinWorker()
{
    if (m_worker) {
        m_worker->wait();
        m_worker.reset();
    }
}

void TAutoBackup::suspend()
{
    // A backup under way is not cut short, so this can block for as long as it takes. Its
    // backupFinished is queued and may arrive after the return.
    m_suspended = true;
    joinWorker();
}

void TAutoBackup::resume()
{
    m_suspended = false;
}

bool TAutoBackup::writeBackup(const QString &databaseFile, const QString &folder,
                              const QDateTime &now, int keep, QString *archive, QString *error)
{
    if (!Database::MakePrivateFolder(folder)) {
        if (error)
            *error = QStringLiteral("the folder %1 cannot be created").arg(folder);
        return false;
    }
    const QString path = QDir(folder).filePath(Backup::SuggestedFileName(now));
    // Set before the work starts, so a failed backup also reports which file it was meant to
    // write.
    if (archive)
        *archive = path;
    if (!TBackupWriter::createBackup(databaseFile, path, error))
        return false;
    // Reached only after a good backup, so failing runs do not use up the older archives.
    rotate(folder, keep);
    return true;
}

namespace {
struct TArchiveFile
{
    QDateTime time;
    QString path;
};

QList<TArchiveFile> automaticArchives(const QString &folder)
{
    QList<TArchiveFile> files;
    const QDir dir(folder);
    const QStringList names = dir.entryList({ QStringLiteral("*.zip") }, QDir::Files);
    for (const QString &name : names) {
        // The name decides, not the file's own date: a zip file with any other name is neither
        // counted nor removed.
        const QDateTime time = Backup::TimeOfFileName(name);
        if (time.isValid())
            files.append({ time, dir.filePath(name) });
    }
    std::sort(files.begin(), files.end(),
              [](const TArchiveFile &a, const TArchiveFile &b) { return a.time > b.time; });
    return files;
}
} // namespace

QStringList TAutoBackup::rotate(const QString &folder, int keep)
{
    QStringList removed;
    const QList<TArchiveFile> files = automaticArchives(folder);
    // The list is newest first: with keep 7 and nine archives, the entries 7 and 8 go. A negative
    // keep counts as 0 and removes them all.
    for (qsizetype i = std::max(keep, 0); i < files.size(); ++i) {
        if (QFile::remove(files[i].path))
            removed << files[i].path;
    }
    return removed;
}

QDateTime TAutoBackup::newestBackup(const QString &folder)
{
    const QList<TArchiveFile> files = automaticArchives(folder);
    return files.isEmpty() ? QDateTime() : files.first().time;
}
