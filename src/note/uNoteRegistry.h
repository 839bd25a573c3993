#pragma once

#include <QList>
#include <QString>

class INoteWindow;

// The open note windows. A row's WHandle names its window; windows are
// found by that handle, or by the note's identity, which never changes
// while the window is open (the native handle may, when Qt recreates the
// window).
namespace NoteRegistry {
void add(INoteWindow *note);
void remove(INoteWindow *note);
INoteWindow *find(quintptr handle);
INoteWindow *findNote(const QString &uniqueId);
QList<INoteWindow *> all();
int count();
} // namespace NoteRegistry
