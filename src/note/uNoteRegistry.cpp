/*
 * Keeps one process-wide list of pointers to notes it does not own; lookups walk it in the order
 * added and ask each note for its present handle or identity, so a changed handle needs no update
 * here.
 */
#include "note/uNoteRegistry.h"

#include "note/uNoteWindow.h"

namespace {
QList<INoteWindow *> &registry()
{
    static QList<INoteWindow *> notes;
    return notes;
}
} // namespace

void NoteRegistry::add(INoteWindow *note)
{
    if (!registry().contains(note))
        registry().append(note);
}

void NoteRegistry::remove(INoteWindow *note)
{
    registry().removeAll(note);
}

INoteWindow *NoteRegistry::find(quintptr handle)
{
    if (!handle)
        return nullptr;
    for (INoteWindow *note : registry()) {
        if (note->handle() == handle)
            return note;
    }
    return nullptr;
}

INoteWindow *NoteRegistry::findNote(const QString &uniqueId)
{
    for (INoteWindow *note : registry()) {
        if (note->uniqueId() == uniqueId)
            return note;
    }
    return nullptr;
}

// Returned by value, so a caller's loop is not disturbed by add() or remove().
QList<INoteWindow *> NoteRegistry::all()
{
    return registry();
}

int NoteRegistry::count()
{
    return int(registry().size());
}
