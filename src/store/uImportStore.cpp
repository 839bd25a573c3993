/*
 * Turns imported notes into note rows and remembers in ImportedSources which file each came from.
 * prepare() makes that table, which rememberedSources() and addNotes() need. addNotes() writes
 * note rows, source rows and group counts in one transaction, so they are stored together.
 * m_cursor carries the last identity time from one call to the next, so the batches of one import
 * belong on the same object.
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

namespace {
// A failure that says which step failed when the engine gave no text.
TStoreFailure failedAt(TStoreFailure failure, const QString &what)
{
    if (failure.text.isEmpty())
        failure.text = what;
    return failure;
}
} // namespace

// Can be repeated: an existing table keeps its rows. The primary key on Path is what lets
// addNotes() replace the row of a file imported before.
TStoreResult<void> TImportStore::prepare()
{
    return TStoreResult<void>::of(
            runStatement(m_connection.database(),
                         QStringLiteral("CREATE TABLE IF NOT EXISTS ImportedSources ("
                                        "Path TEXT PRIMARY KEY, Modified INTEGER, "
                                        "UniqueID VARCHAR(16))"),
                         {}));
}

// A failure is passed on because an empty hash would read as nothing imported yet.
TStoreResult<QHash<QString, qint64>> TImportStore::rememberedSources() const
{
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT Path, Modified FROM ImportedSources"), {});
    if (!q)
        return q.failure();
    QHash<QString, qint64> sources;
    while (q->next())
        sources.insert(q->value(0).toString(), q->value(1).toLongLong());
    return sources;
}

// Returns the new identities in the order of the notes given.
TStoreResult<QStringList> TImportStore::addNotes(const QList<TImportedNote> &notes)
{
    if (notes.isEmpty())
        return QStringList();

    TTransaction transaction(m_connection);
    if (!transaction.isActive())
        return failedAt(transaction.opened().failure(), QStringLiteral("no transaction"));
    // Both stores use the transaction's connection, so their writes are part of it.
    TNotesStore rows(m_connection);
    TGroupsStore groups(m_connection);
    // Gathered first so that each group's count is updated once, not once per note.
    QMap<int, int> added; // group -> notes added to it
    QStringList ids;
    QSet<QString> taken;
    QDateTime cursor = m_cursor;
    for (const TImportedNote &note : notes) {
        // Identities keep tens of milliseconds: step back 10 ms at a time
        // until one is free.
        // Notes come newest first, and many files share a modification
        // time: a note takes its own time when it is below every identity
        // this import gave, else the next one below them.
        QDateTime created = note.created;
        // Two notes both dated 12:00:00.000: the first takes that time and moves the cursor to
        // 11:59:59.990, which the second then takes. An invalid cursor sets no limit.
        if (cursor.isValid() && cursor < created)
            created = cursor;
        QString id = TNoteRecords::formatUniqueID(created);
        // taken covers this batch, exists() the rows already stored. The time that was stepped
        // back is also the one stored, so it agrees with the identity.
        while (taken.contains(id) || rows.exists(id)) {
            created = created.addMSecs(-10);
            id = TNoteRecords::formatUniqueID(created);
        }
        cursor = created.addMSecs(-10);
        const QRect &r = note.rect;
        // The edges go in as top, bottom, right, left. They are added up because QRect::bottom()
        // is one less: top 100 and height 250 give 350 here, but 349 there.
        if (const TStoreResult<void> inserted =
                    rows.insertRestoredRow(id, note.text, note.groupId, created, r.top(),
                                           r.top() + r.height(), r.left() + r.width(), r.left());
            !inserted)
            return failedAt(inserted.failure(), QStringLiteral("note row"));
        // A file imported again replaces its source row, which then points to the newest note; the
        // earlier note stays.
        if (const TStoreResult<QSqlQuery> remembered = runStatement(
                    m_connection.database(),
                    QStringLiteral("INSERT OR REPLACE INTO ImportedSources (Path, Modified, "
                                   "UniqueID) VALUES (?, ?, ?)"),
                    { note.sourcePath, note.sourceModified, id });
            !remembered)
            return failedAt(remembered.failure(), QStringLiteral("source row"));
        ids << id;
        taken.insert(id);
        ++added[note.groupId];
    }
    for (auto it = added.cbegin(); it != added.cend(); ++it) {
        if (const TStoreResult<void> counted = groups.adjustMemberCount(it.key(), it.value());
            !counted)
            return failedAt(counted.failure(), QStringLiteral("group count"));
    }
    if (const TStoreResult<void> committed = transaction.commit(); !committed)
        return failedAt(committed.failure(), QStringLiteral("commit"));
    // Moved only after the commit, so a failed batch can be tried again from the same times.
    m_cursor = cursor;
    return ids;
}
