#pragma once

// Helpers of the store classes; included by their sources only, so that no
// header outside the store library brings in QtSql.

#include "store/uStoreError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <optional>

// The outcome of the last statement of a store: kind and the engine's text.
struct TStoreStatus
{
    TStoreError kind = TStoreError::None;
    QString text;

    void clear()
    {
        kind = TStoreError::None;
        text.clear();
    }
    void set(const QSqlError &error)
    {
        kind = classifyStoreError(error);
        if (kind == TStoreError::None)
            kind = TStoreError::Other;
        text = error.text();
    }
};

// Prepares, binds and runs one statement; nothing (and the error in status)
// when it fails.
std::optional<QSqlQuery> runStatement(const QSqlDatabase &db, const QString &sql,
                                      const QVariantList &values, TStoreStatus &status);
