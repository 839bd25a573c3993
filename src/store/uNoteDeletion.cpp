#include "store/uNoteDeletion.h"

#include "store/uGroupsStore.h"
#include "store/uNotesStore.h"
#include "store/uRecycledStore.h"
#include "store/uTransaction.h"

bool DeleteNoteRecord(const TStoreConnection &connection, const QString &uniqueId,
                      const std::optional<TRecycleCopy> &copy, int keepInBin, const QDateTime &now,
                      TNoteDeletion &outcome)
{
    outcome = {};
    const auto fail = [&](TStoreError error) {
        outcome = {};
        outcome.error = error == TStoreError::None ? TStoreError::Other : error;
        return false;
    };
    TNotesStore notes(connection);
    TRecycledStore recycled(connection);
    TGroupsStore groups(connection);
    const std::optional<TNotesStore::Counted> counted = notes.countedOf(uniqueId);
    if (!counted)
        return fail(notes.lastError());

    // The copy into the bin, the trimming of the bin, the group's count and
    // the deletion are one change: a failure anywhere leaves the note, the
    // bin and the counts as they were.
    TTransaction transaction(connection);
    if (!transaction.isActive())
        return fail(transaction.error());
    if (copy && keepInBin > 0) {
        if (!recycled.addCopy(uniqueId, copy->groupId, copy->rect, copy->text, now,
                              copy->stayOnTop))
            return fail(recycled.lastError());
        if (!recycled.trim(keepInBin))
            return fail(recycled.lastError());
        outcome.recycled = true;
    }
    if (!groups.adjustMemberCount(counted->groupId, -1, &outcome.groupCountChanged))
        return fail(groups.lastErrorKind());
    if (!notes.deleteRow(uniqueId))
        return fail(notes.lastError());
    if (!transaction.commit())
        return fail(transaction.error());
    outcome.hadTask = counted->hasTask;
    return true;
}
