#include "uNoteRegistry.h"

#include "fNote.h"

namespace {
QList<TfrmNote *> &registry()
{
    static QList<TfrmNote *> notes;
    return notes;
}
} // namespace

void NoteRegistry::add(TfrmNote *note)
{
    if (!registry().contains(note))
        registry().append(note);
}

void NoteRegistry::remove(TfrmNote *note)
{
    registry().removeAll(note);
}

TfrmNote *NoteRegistry::find(quintptr handle)
{
    if (!handle)
        return nullptr;
    for (TfrmNote *note : registry()) {
        if (note->handle() == handle)
            return note;
    }
    return nullptr;
}

TfrmNote *NoteRegistry::findNote(const QString &uniqueId)
{
    for (TfrmNote *note : registry()) {
        if (note->thisNote().NoteID == uniqueId)
            return note;
    }
    return nullptr;
}

QList<TfrmNote *> NoteRegistry::all()
{
    return registry();
}

int NoteRegistry::count()
{
    return int(registry().size());
}
