#include "uNoteRegistry.h"

namespace {
QHash<quintptr, TfrmNote *> &registry()
{
    static QHash<quintptr, TfrmNote *> notes;
    return notes;
}
} // namespace

void NoteRegistry::add(quintptr handle, TfrmNote *note)
{
    registry().insert(handle, note);
}

void NoteRegistry::remove(quintptr handle)
{
    registry().remove(handle);
}

TfrmNote *NoteRegistry::find(quintptr handle)
{
    return handle ? registry().value(handle, nullptr) : nullptr;
}

QList<TfrmNote *> NoteRegistry::all()
{
    return registry().values();
}

int NoteRegistry::count()
{
    return int(registry().size());
}
