#pragma once

// Helpers of the store classes; included by their sources only, so that no
// header outside the store library brings in QtSql.

#include "store/uStoreResult.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// Prepares, binds and runs one statement: the query to read on, or why it
// failed.
TStoreResult<QSqlQuery> runStatement(const QSqlDatabase &db, const QString &sql,
                                     const QVariantList &values);
