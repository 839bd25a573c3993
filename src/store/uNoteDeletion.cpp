/*
 * Deletes one note row together with everything that depends on it. The row is read first, because
 * its group and reminder flag are needed after it is gone. The bin, the group count and the row
 * then change inside one transaction, and each step that fails returns before the commit. The
 * caller learns what changed only from a committed deletion.
 */
#include "store/uNoteDeletion.h"

#include "store/uGroupsStore.h"
#include "store/uNotesStore.h"
#include "store/uRecycledStore.h"
#include "store/uTransaction.h"

TStoreResult<TNoteDeletion> DeleteNoteRecord(const TStoreConnection &connection,
                                             const QString &uniqueId,
                                             const std::optional<TRecycleCopy> &copy, int keepInBin,
                                             const QDateTime &now)
{
    TNotesStore notes(connection);
    TRecycledStore recycled(connection);
    TGroupsStore groups(connection);
    const TStoreResult<std::optional<TNotesStore::Counted>> read = notes.countedOf(uniqueId);
    if (!read)
        return read.failure();
    if (!*read)
        return TStoreFailure { TStoreError::Other, QStringLiteral("the note's row is missing") };
    const TNotesStore::Counted counted = **read;

    // The copy into the bin, the trimming of the bin, the group's count and
    // the deletion are one change: a failure anywhere leaves the note, the
    // bin and the counts as they were.
    TNoteDeletion outcome;
    TTransaction transaction(connection);
    if (!transaction.isActive())
        return transaction.opened().failure();
    // Without a copy, or with a limit of 0 or less, the bin is not touched at all, not even
    // trimmed.
    if (copy && keepInBin > 0) {
        if (TStoreResult<void> added = recycled.addCopy(uniqueId, copy->groupId, copy->rect,
                                                        copy->text, now, copy->stayOnTop);
            !added)
            return added.failure();
        // Trimming follows the insertion so that the new copy counts too: with a limit of 5 and a
        // bin of 5, the sixth row is what makes one go.
        if (TStoreResult<void> trimmed = recycled.trim(keepInBin); !trimmed)
            return trimmed.failure();
        outcome.recycled = true;
    }
    // The group comes from the stored row, not from copy->groupId, which the caller supplies.
    if (TStoreResult<void> left =
                groups.adjustMemberCount(counted.groupId, -1, &outcome.groupCountChanged);
        !left)
        return left.failure();
    if (TStoreResult<void> deleted = notes.deleteRow(uniqueId); !deleted)
        return deleted.failure();
    if (TStoreResult<void> committed = transaction.commit(); !committed)
        return committed.failure();
    outcome.hadTask = counted.hasTask;
    return outcome;
}
