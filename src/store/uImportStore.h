#pragma once

#include "store/uStoreConnection.h"
#include "store/uStoreResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// A note brought in from another program's files.
struct TImportedNote
{
    QString sourcePath; // the file it came from, as remembered
    qint64 sourceModified = 0; // the file's modification time, ms since the epoch (UTC)
    QByteArray text; // the note's rich text as notes store it
    int groupId = 0;
    QRect rect; // normal position
    QDateTime created; // the identity is made from this time
};

// The notes an import adds and the files they came from. A note and the
// record of its source file go in together, so an import that is cut off
// (the program killed) and run again neither loses a file nor adds one twice.
// The table of sources is made when an import first needs it: a database of
// any schema version takes it without an upgrade step.
class TImportStore
{
public:
    explicit TImportStore(const TStoreConnection &connection);

    // Creates the table of imported files when it is missing.
    TStoreResult<void> prepare();
    // Every remembered source file with the modification time it had when it
    // was imported.
    TStoreResult<QHash<QString, qint64>> rememberedSources() const;
    // Adds the notes, closed, with their group counts and remembered sources,
    // all in one transaction: on a failure nothing was added. Each note gets
    // an identity from its creation time that no other note has (an earlier
    // one when it is taken, so that an import never takes the identities new
    // notes are about to get from the clock); the result holds them in order.
    // Give the notes of an import newest first, and keep the store for all
    // its batches: it goes on below the identities it gave, so that a folder
    // of files of one second costs one step per note.
    TStoreResult<QStringList> addNotes(const QList<TImportedNote> &notes);

private:
    TStoreConnection m_connection;
    // Below every identity this import gave.
    QDateTime m_cursor;
};
