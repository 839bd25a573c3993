#pragma once

#include "note/uNoteNotify.h"

#include <QString>

struct TNoteContext;
struct TNoteRow;

// An open note as the rest of the program knows it: the messages the passes
// over the notes and the main form send it. The note window implements it;
// the registry and the shell hold notes only through it.
class INoteWindow
{
public:
    virtual ~INoteWindow() = default;

    // The native window id stored in the note's row (WHandle).
    virtual quintptr handle() const = 0;
    // The note's identity; it never changes while the window is open.
    virtual QString uniqueId() const = 0;
    // The note has changes not yet written to its row (a deleted note has
    // nothing left to write).
    virtual bool hasUnsavedChanges() const = 0;

    virtual void noteSave() = 0; // save the text now if it changed
    virtual int noteHide() = 0; // close; 1 when the row is kept, 0 when deleted
    virtual void noteNotify(TNoteNotify code) = 0;

    // Shows the note above the other windows without activating it.
    virtual void bringUp() = 0;
    // Raises the note and gives it the focus.
    virtual void activate() = 0;
    // Follows a compositor that starts or stops while the note is open.
    virtual void setShadowShown(bool shown) = 0;
};

// Opening note windows; the window is shown when its creation has finished.
namespace NoteWindows {
// A new note in a group: its row is added at once. nullptr when the row could
// not be added: no window opens and the context's host is told why.
INoteWindow *openNew(TNoteContext &context, int groupId);
// The window of an existing row; nullptr when the row cannot be opened.
INoteWindow *openRestored(TNoteContext &context, const QString &uniqueId);
// The same with the row already read (a show pass reads the rows of all the
// notes it opens at once).
INoteWindow *openRestored(TNoteContext &context, const TNoteRow &row);
} // namespace NoteWindows
