/*
 * Keeps a search form of each note's text in NoteRunTexts, tagged with the format it was made in.
 * write() stores or replaces an entry, read() fetches one, and searchRows() joins the entries to
 * the notes, falling back to the rich text where no entry of the wanted format exists.
 */
#include "store/uNoteRunTextsStore.h"

#include "store/uStoreQuery.h"

TNoteRunTextsStore::TNoteRunTextsStore(const TStoreConnection &connection)
    : m_connection(connection)
{
}

TStoreResult<void> TNoteRunTextsStore::write(const QString &uniqueId, const TNoteRunTexts &texts)
{
    // Qt binds a null QByteArray as SQL NULL, so null runs are swapped for a non-null array.
    return TStoreResult<void>::of(runStatement(
            m_connection.database(),
            QStringLiteral("INSERT OR REPLACE INTO NoteRunTexts (UniqueID, "
                           "Format, Runs) VALUES (?, ?, ?)"),
            { uniqueId, texts.format, texts.runs.isNull() ? QByteArray("") : texts.runs }));
}

TStoreResult<QList<TSearchRow>> TNoteRunTextsStore::searchRows(TSearchScopeKind kind, int groupId,
                                                               int format) const
{
    // The rich text is only fetched for notes whose entry is missing or of
    // another format: a search over current entries never reads the notes'
    // texts.
    QString sql = QStringLiteral(
            "SELECT n.UniqueID, r.Format = ?, CASE WHEN r.Format = ? THEN r.Runs END,"
            " CASE WHEN r.Format IS NULL OR r.Format <> ? THEN n.RVFData END"
            " FROM Notes n LEFT JOIN NoteRunTexts r ON r.UniqueID = n.UniqueID");
    // Values bind by position: three for the SELECT list, then the group's ID, whose placeholder
    // comes later in the WHERE clause.
    QVariantList values { format, format, format };
    switch (kind) {
    case TSearchScopeKind::AllNotes:
        break;
    case TSearchScopeKind::WithReminder:
        sql += QStringLiteral(" WHERE n.HasTask <> 0");
        break;
    case TSearchScopeKind::Locked:
        sql += QStringLiteral(" WHERE n.LockData <> '0'");
        break;
    case TSearchScopeKind::Group:
        sql += QStringLiteral(" WHERE n.SkinID = ?");
        values << groupId;
        break;
    }
    // Identities start with the date and time, year first, so descending text order puts the
    // newest first.
    sql += QStringLiteral(" ORDER BY n.UniqueID DESC");

    TStoreResult<QSqlQuery> q = runStatement(m_connection.database(), sql, values);
    if (!q)
        return q.failure();
    QList<TSearchRow> rows;
    while (q->next()) {
        TSearchRow row;
        row.uniqueId = q->value(0).toString();
        // For format 2, an entry of format 2 gives 1 and its runs are used. An entry of format 1
        // gives 0, and a missing entry gives NULL, which toInt() also reads as 0, so both take the
        // text.
        if (q->value(1).toInt() == 1)
            row.runs = q->value(2).toByteArray();
        else
            row.text = q->value(3).toByteArray();
        rows << std::move(row);
    }
    return rows;
}

std::optional<TNoteRunTexts> TNoteRunTextsStore::read(const QString &uniqueId) const
{
    TStoreResult<QSqlQuery> q =
            runStatement(m_connection.database(),
                         QStringLiteral("SELECT Format, Runs FROM NoteRunTexts WHERE UniqueID = ?"),
                         { uniqueId });
    // A failed query and a missing entry look the same to the caller.
    if (!q || !q->next())
        return std::nullopt;
    return TNoteRunTexts { q->value(0).toInt(), q->value(1).toByteArray() };
}
