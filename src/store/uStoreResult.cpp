/*
 * Builds a TStoreFailure from a QSqlError: the kind comes from classifyStoreError(), the
 * duplicate-key flag from the full code.
 */
#include "store/uStoreResult.h"

#include <QSqlError>

TStoreFailure TStoreFailure::fromSql(const QSqlError &error)
{
    // SQLITE_CONSTRAINT_PRIMARYKEY and SQLITE_CONSTRAINT_UNIQUE.
    constexpr int PrimaryKey = 1555;
    constexpr int Unique = 2067;
    // Not masked: the low byte of both 1555 and 2067 is 19, which other constraint failures share.
    const int code = error.nativeErrorCode().toInt();
    const TStoreError kind = classifyStoreError(error);
    return TStoreFailure { kind == TStoreError::None ? TStoreError::Other : kind, error.text(),
                           code == PrimaryKey || code == Unique };
}
