#pragma once

#include "store/uStoreConnection.h"
#include "store/uStoreResult.h"

#include <QHash>
#include <QList>
#include <QString>

// What the sync last agreed with a server about one note.
struct TSyncStateRow
{
    QString uniqueId;
    QString mdPath; // the note's Markdown file, relative to the remote folder
    QString mdEtag;
    QString sidecarEtag;
    QString contentHash; // of the note's content when it was last in step
    // The Markdown file a rename or move left behind, until it is deleted.
    QString oldMdPath;
    QString oldMdEtag;
    // SHA-256 of the Markdown file at mdPath as this computer last wrote or
    // read it (with mdEtag): a run that would write the same Markdown again
    // leaves it. Empty when not known (a row of an earlier version).
    QString mdHash;
};

// The sync's own tables: one row per note and per remote folder for each
// server (its key names folder address and user). They are made by the
// first run of the sync, beside the program's tables and outside its
// schema version: a program without the sync never sees them.
class TSyncStateStore
{
public:
    TSyncStateStore(const TStoreConnection &connection, const QString &serverKey);

    TStoreResult<void> ensureTables();

    // Every note row of the server; a failure when the table cannot be read.
    TStoreResult<QHash<QString, TSyncStateRow>> rows() const;
    TStoreResult<void> write(const TSyncStateRow &row);
    TStoreResult<void> remove(const QString &uniqueId);

    // The ETags of the remote folders at the last listing, by path.
    TStoreResult<QHash<QString, QString>> folderEtags() const;
    // Replaces them all.
    TStoreResult<void> writeFolderEtags(const QHash<QString, QString> &etags);

private:
    TStoreResult<void> exec(const QString &sql, const QVariantList &values);
    // Adds the columns a table made by an earlier version lacks.
    TStoreResult<void> upgradeStateTable();

    TStoreConnection m_connection;
    QString m_serverKey;
};
