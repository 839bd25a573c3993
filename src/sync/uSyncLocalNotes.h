#pragma once

#include <QString>

// What the sync changed of one note, for the note windows.
struct TSyncNoteChange
{
    enum class Kind {
        Changed, // the row holds another text, place, group or lock: reload an open window
        Added, // a new row: open it at its place, moved onto the screen when that is smaller
        Removed, // the row went into the recycle bin: close its window without saving
    };
    Kind kind = Kind::Changed;
    QString uniqueId;
};

// The note windows as the sync sees them; the shell implements it. The sync
// calls it from its own thread; each call does its work on the user-interface
// thread. Nothing here touches the network: the user-interface thread only
// saves and reloads.
class ISyncLocalNotes
{
public:
    virtual ~ISyncLocalNotes() = default;
    // Before a run: every open note writes what was typed into its row, and
    // the call returns when that is done (bounded; a run that goes on without
    // it only sees the typing one run later).
    virtual void saveOpenNotes() = 0;
    // Just before the sync writes into a note's row: an open window writes
    // what was typed since, and returns when it is done. The sync then
    // compares the row again inside its transaction and leaves a note that
    // changed for the next run.
    virtual void saveNote(const QString &uniqueId) = 0;
    // After the row changed (the sync does not wait for it). A window that
    // holds text typed after saveNote() must not drop it: it keeps it as a
    // note of its own before it reloads or closes.
    virtual void noteChanged(const TSyncNoteChange &change) = 0;
};
