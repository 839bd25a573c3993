/*
 * Builds the list of search scopes with their counts and finds the notes whose text holds a given
 * string. A search reads one scope's rows, matches the folded needle against each row's packed
 * UTF-16 runs and collects the unique IDs of the hits in row order. Runs derived on the way are
 * written back after the loop, in one transaction, so the result never depends on that write.
 */
#include "search/uNoteSearch.h"

#include "core/uRunState.h"
#include "note/uNoteText.h"
#include "store/uGroupsStore.h"
#include "store/uNoteRecords.h"
#include "store/uTransaction.h"

#include <QStringMatcher>

namespace {
QString withCount(const QString &caption, int count)
{
    return caption + QStringLiteral(" (") + QString::number(count) + u')';
}

// The view borrows the bytes without copying, so the array must outlive it. The division drops an
// odd last byte: 7 bytes give 3 units.
QStringView packedView(const QByteArray &runs)
{
    return QStringView(reinterpret_cast<const char16_t *>(runs.constData()),
                       runs.size() / qsizetype(sizeof(char16_t)));
}
} // namespace

TNoteSearch::TNoteSearch(TStoreConnection connection, const TRunState &run)
    : m_connection(std::move(connection)), m_run(run)
{
}

QList<TSearchScope> TNoteSearch::scopes(const TSearchScopeCaptions &captions) const
{
    const int noteCount = TNotesStore(m_connection).count();
    QList<TSearchScope> list {
        { withCount(captions.allNotes, noteCount), TSearchScopeKind::AllNotes, 1000, -1 },
        { withCount(captions.withReminder, m_run.TaskNoteCount.load()),
          TSearchScopeKind::WithReminder, 1001, ReminderImage },
        { withCount(captions.locked, m_run.LockedNoteCount.load()), TSearchScopeKind::Locked, 1002,
          LockedImage },
    };
    for (const TSearchGroup &group : TGroupsStore(m_connection).groupsForSearch())
        list << TSearchScope { withCount(group.CustomName, group.GroupMembersCount),
                               TSearchScopeKind::Group, group.ID, group.ImgIdx1 };
    return list;
}

std::optional<QStringList> TNoteSearch::find(const QString &text, TSearchScopeKind kind,
                                             int groupId)
{
    m_rebuilt = 0;
    TNoteRunTextsStore store(m_connection);
    TStoreResult<QList<TSearchRow>> rows =
            store.searchRows(kind, groupId, NoteText::RunTextsFormat);
    // A failed read gives nullopt, distinct from the empty list of a search without hits.
    if (!rows)
        return std::nullopt;

    const QString folded = text.toCaseFolded();
    const bool hasNul = folded.contains(QChar(0));
    // Case is ignored only through folding, so the runs must hold folded text too: "ABC" is sought
    // as "abc".
    const QStringMatcher matcher(folded, Qt::CaseSensitive);
    QStringList found;
    QList<std::pair<QString, TNoteRunTexts>> rebuilt;
    for (TSearchRow &row : *rows) {
        if (!row.runs) {
            // Missing or made by another derivation: made again from the
            // note's own text. Text that is damaged reads as whatever the note
            // window would show of it, so one bad note never stops a search.
            TNoteRunTexts made = NoteText::runTextsOf(row.text);
            // Must come before made is moved from on the next line.
            row.runs = made.runs;
            rebuilt << std::make_pair(row.uniqueId, std::move(made));
        }
        const QStringView runs = packedView(*row.runs);
        // An empty needle hits each note with some run text; one holding a NUL hits nothing.
        const bool hit = folded.isEmpty() ? !runs.isEmpty() : !hasNul && matcher.indexIn(runs) >= 0;
        if (hit)
            found << row.uniqueId;
    }

    m_rebuilt = int(rebuilt.size());
    if (!rebuilt.isEmpty()) {
        // Kept for the next search; a failure here only means the work is
        // done again next time.
        TTransaction transaction(m_connection);
        bool ok = transaction.isActive();
        for (const auto &[id, made] : rebuilt) {
            if (!ok)
                break;
            ok = store.write(id, made).ok();
        }
        // One failed write ends the loop and skips the commit.
        if (ok)
            ignoreStoreResult(transaction.commit());
    }
    return found;
}
