#pragma once

#include <QList>
#include <QString>

class TfrmNote;

// The open note windows. A row's WHandle names its window; windows are
// found by that handle, or by the note's identity, which never changes
// while the window is open (the native handle may, when Qt recreates the
// window).
namespace NoteRegistry {
void add(TfrmNote *note);
void remove(TfrmNote *note);
TfrmNote *find(quintptr handle);
TfrmNote *findNote(const QString &uniqueId);
QList<TfrmNote *> all();
int count();
} // namespace NoteRegistry
