#pragma once

#include <QHash>
#include <QList>

class TfrmNote;

// From a note row's WHandle to its open window. Notes add themselves when
// their window opens and remove themselves when it closes.
namespace NoteRegistry {
void add(quintptr handle, TfrmNote *note);
void remove(quintptr handle);
TfrmNote *find(quintptr handle);
QList<TfrmNote *> all();
int count();
} // namespace NoteRegistry
