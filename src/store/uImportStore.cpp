/*
 * Adds imported notes to the database and remembers the file each one came from, with its
 * modification time. For a batch, the note rows, the source rows and the groups' member counts are
 * written in one transaction. prepare has to come first, as the other steps use the table it
 * creates. A time cursor, carried from batch to batch, keeps the new identities descending.
 */
#include "store/uImportStore.h"

#include "store/uGroupsStore.h"
#include "store/uNoteRecords.h"
#include "store/uNotesStore.h"
#include "store/uStoreQuery.h"
#include "store/uTransaction.h"

#include <QMap>
#include <QSet>

TImportStore::TImportStore(const TStoreConnection &connection) : m_connection(connection) { }

// Fills in only what is still unset, so a precise error stored just before the call wins over the
// general words in what.
bool TImportStore::fail(const QString &what)
{
    if (m_lastError == TStoreError::None)
        m_lastError = TStoreError::Other;
    if (m_lastErrorText.isEmpty())
        m_lastErrorText = what;
    return false;
}

bool TImportStore::prepare()
{
    TStoreStatus status;
    const bool ok = runStatement(m_connection.database(),
                                 QStringLiteral("CREATE TABLE IF NOT EXISTS ImportedSources ("
                                                "Path TEXT PRIMARY KEY, Modified INTEGER, "
                                                "UniqueID VARCHAR(16))"),
                                 {}, status)
                            .has_value();
    m_lastError = status.kind;
    m_lastErrorText = status.text;
    return ok;
}

QHash<QString, qint64> TImportStore::rememberedSources() const
{
    QHash<QString, qint64> sources;
    TStoreStatus status;
    std::optional<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT Path, Modified FROM ImportedSources"), {}, status);
    // An empty result can mean a failed read, so check the error before taking every file as new.
    m_lastError = status.kind;
    m_lastErrorText = status.text;
    while (q && q->next())
        sources.insert(q->value(0).toString(), q->value(1).toLongLong());
    return sources;
}

bool TImportStore::addNotes(const QList<TImportedNote> &notes, QStringList *uniqueIds)
{
    m_lastError = TStoreError::None;
    m_lastErrorText.clear();
    if (uniqueIds)
        uniqueIds->clear();
    if (notes.isEmpty())
        return true;

    TTransaction transaction(m_connection);
    if (!transaction.isActive()) {
        m_lastError = transaction.error();
        m_lastErrorText = transaction.errorText();
        return fail(QStringLiteral("no transaction"));
    }
    TNotesStore rows(m_connection);
    TGroupsStore groups(m_connection);
    QMap<int, int> added; // group -> notes added to it
    QStringList ids;
    QSet<QString> taken;
    // Works on a copy, so a batch that fails leaves m_cursor where it was.
    QDateTime cursor = m_cursor;
    for (const TImportedNote &note : notes) {
        // Identities keep tens of milliseconds: step back 10 ms at a time
        // until one is free.
        // Notes come newest first, and many files share a modification
        // time: a note takes its own time when it is below every identity
        // this import gave, else the next one below them.
        QDateTime created = note.created;
        // Two notes both at 12:00:00.500 get .500 and .490 when those are free, since the first
        // leaves the cursor at .490. A third at .200 is below the cursor and keeps its own time.
        if (cursor.isValid() && cursor < created)
            created = cursor;
        QString id = TNoteRecords::formatUniqueID(created);
        while (taken.contains(id) || rows.exists(id)) {
            created = created.addMSecs(-10);
            id = TNoteRecords::formatUniqueID(created);
        }
        cursor = created.addMSecs(-10);
        const QRect &r = note.rect;
        // The far edges are computed because QRect's bottom() and right() lie one less: top 10
        // with height 100 gives 110 here, but bottom() is 109.
        if (!rows.insertRestoredRow(id, note.text, note.groupId, created, r.top(),
                                    r.top() + r.height(), r.left() + r.width(), r.left())) {
            m_lastError = rows.lastError();
            m_lastErrorText = rows.lastErrorText();
            return fail(QStringLiteral("note row"));
        }
        TStoreStatus status;
        if (!runStatement(m_connection.database(),
                          QStringLiteral("INSERT OR REPLACE INTO ImportedSources (Path, Modified, "
                                         "UniqueID) VALUES (?, ?, ?)"),
                          { note.sourcePath, note.sourceModified, id }, status)) {
            m_lastError = status.kind;
            m_lastErrorText = status.text;
            return fail(QStringLiteral("source row"));
        }
        ids << id;
        taken.insert(id);
        ++added[note.groupId];
    }
    // One update per group with its total, inside the same transaction, so counts and notes are
    // committed together.
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        if (!groups.adjustMemberCount(it.key(), it.value())) {
            m_lastError = groups.lastErrorKind();
            return fail(QStringLiteral("group count"));
        }
    }
    if (!transaction.commit()) {
        m_lastError = transaction.error();
        m_lastErrorText = transaction.errorText();
        return fail(QStringLiteral("commit"));
    }
    // Moved on only after the commit. The caller's list is filled here too, in the order of notes,
    // and stays empty after a failure.
    m_cursor = cursor;
    if (uniqueIds)
        *uniqueIds = ids;
    return true;
}
