/*
 * Copies a file block by block and syncs files or folders through a descriptor of their own. The
 * copy's flush and close only hand the data to the system. To outlast a power cut, the caller then
 * syncs the target and its folder.
 */
#include "store/uCopyDataFile.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

bool CopyDataFile(const QString &source, const QString &target, TClock &clock, TCopyPauses pauses)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;

    constexpr qint64 BlockSize = 8 * 1024;
    char block[BlockSize];
    bool ok = true;
    qint64 copied = 0;
    while (true) {
        const qint64 got = in.read(block, BlockSize);
        if (got < 0) {
            ok = false;
            break;
        }
        // A source of 20000 bytes gives reads of 8192, 8192 and 3616, then 0.
        if (got == 0)
            break;
        if (out.write(block, got) != got) {
            ok = false;
            break;
        }
        copied += got;
    }
    // The size check catches a source that changed length meanwhile; the flush brings out write
    // errors still held back by buffering.
    ok = ok && copied == in.size() && out.flush();
    const bool pause = pauses == TCopyPauses::AfterEachClose;
    in.close();
    if (pause)
        clock.sleepMs(100);
    out.close();
    if (pause)
        clock.sleepMs(100);
    ok = ok && out.error() == QFileDevice::NoError;
    if (!ok)
        QFile::remove(target);
    return ok;
}

namespace {
bool syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    // Close comes first in the expression, so a failed fsync still releases the descriptor.
    return ::close(fd) == 0 && ok;
}
} // namespace

bool SyncFileToDisk(const QString &path)
{
    return syncPath(path, O_RDONLY);
}

bool SyncFolderToDisk(const QString &folder)
{
    return syncPath(folder, O_RDONLY | O_DIRECTORY);
}
