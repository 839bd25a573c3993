#include "uCopyDataFile.h"

#include <QFile>

bool CopyDataFile(const QString &source, const QString &target, TClock &clock)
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
        if (got == 0)
            break;
        if (out.write(block, got) != got) {
            ok = false;
            break;
        }
        copied += got;
    }
    ok = ok && copied == in.size() && out.flush();
    // Give file indexers and backup tools a moment with each file before the
    // caller acts on it (deleting the source, opening the target).
    in.close();
    clock.sleepMs(100);
    out.close();
    clock.sleepMs(100);
    ok = ok && out.error() == QFileDevice::NoError;
    if (!ok)
        QFile::remove(target);
    return ok;
}
