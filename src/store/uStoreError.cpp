#include "store/uStoreError.h"

#include <QSqlError>

TStoreError classifyStoreError(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return TStoreError::None;
    bool ok = false;
    // The driver reports the extended result code; its low byte is the
    // primary code.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    if (!ok)
        return TStoreError::Other;
    switch (code) {
    case 13: // SQLITE_FULL
        return TStoreError::DiskFull;
    case 8: // SQLITE_READONLY
    case 3: // SQLITE_PERM
    case 23: // SQLITE_AUTH
        return TStoreError::ReadOnly;
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return TStoreError::Locked;
    case 10: // SQLITE_IOERR
    case 14: // SQLITE_CANTOPEN
        return TStoreError::IoError;
    default:
        return TStoreError::Other;
    }
}
