#include "note/uNoteLock.h"

#include <QCryptographicHash>

namespace NoteLock {

QString digest(const QString &text)
{
    // The lock guards the note's window, not its text: RVFData stays readable
    // in the database, and this digest only decides whether the window opens.
    // Other copies of the program read the same row format, so the text is
    // not encrypted here; nobody should take the lock for encryption.
    const QByteArray hash = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
    return QString::fromLatin1(hash.toHex().toUpper());
}

QString lockDigest(const QString &entry)
{
    return digest(entry.trimmed());
}

bool entriesMatch(const QString &first, const QString &second)
{
    return first.trimmed() == second.trimmed();
}

bool isLocked(const QString &lockData)
{
    return lockData.trimmed() != QLatin1String(Unlocked);
}

bool opens(const QString &typed, const QString &lockData)
{
    // A digest edited into the row by hand with blanks around it still opens.
    return digest(typed).compare(lockData.trimmed().left(32), Qt::CaseInsensitive) == 0;
}

} // namespace NoteLock
