#pragma once

class QSqlError;

// Why a write to the notes database failed, in the terms the user is told.
enum class TStoreError {
    None,
    DiskFull, // no space left on the disk that holds the data folder
    ReadOnly, // the file or its folder cannot be written
    Locked, // another program holds the database
    IoError, // the disk reported an error
    Other,
};

// The kind of a failed statement's error (SQLite's extended codes).
TStoreError classifyStoreError(const QSqlError &error);
