#pragma once

#include "store/uStoreResult.h"

#include <QString>

class TfrmNote;
struct TNoteContext;
struct TNoteRow;

// Opens note windows. A new note gets its row first, in its group's size
// and looks, in the middle of the screen; a restored note is placed, sized,
// collapsed, locked and pinned as its row says and shown with its text
// before the event loop runs again, so its first paint is its last. A
// window whose row cannot be made or read is never shown: it is destroyed
// at once and its row is left as it was (WHandle 0).
//
// The window is shown for good when its creation has finished (queued):
// TNoteNotify::CreationFinished.
class TNoteOpener
{
public:
    explicit TNoteOpener(TNoteContext &context) : m_ctx(context) { }

    // nullptr when the row could not be added; the host is told why.
    TfrmNote *openNew(int groupId);
    TfrmNote *openRestored(const QString &uniqueId);
    TfrmNote *openRestored(const TNoteRow &row);

private:
    TStoreResult<void> initNew(TfrmNote &note);
    bool initRestored(TfrmNote &note, const TNoteRow &row);
    // Destroys a window that never became a note.
    static void discard(TfrmNote *note);
    static void finishQueued(TfrmNote *note);

    TNoteContext &m_ctx;
};
