#pragma once

#include "store/uStoreConnection.h"
#include "store/uStoreResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QRect>
#include <QString>

#include <optional>

// What a deleted note leaves in the recycle bin.
struct TRecycleCopy
{
    int groupId = 0;
    QRect rect;
    QByteArray text;
    bool stayOnTop = false; // pinned: a restored note comes back pinned
};

// What a deletion changed besides the note's row, for the counters the
// caller keeps.
struct TNoteDeletion
{
    bool hadTask = false;
    bool groupCountChanged = false;
    bool recycled = false;
};

// Deletes a note row and, when a copy is given and the bin keeps notes
// (keepInBin > 0), puts the copy into the recycle bin and trims the bin to
// keepInBin rows, lowering the group's member count, all in one
// transaction (nested in the caller's when it has one): on a failure
// nothing has changed and the note is where it was. A note whose row is
// gone fails too. Every deletion of a note row goes through here, on
// whichever connection.
TStoreResult<TNoteDeletion> DeleteNoteRecord(const TStoreConnection &connection,
                                             const QString &uniqueId,
                                             const std::optional<TRecycleCopy> &copy, int keepInBin,
                                             const QDateTime &now);
