#pragma once

#include "store/uNoteRecords.h"
#include "store/uStoreError.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <optional>

// The state of one note window.
struct TThisNote
{
    QString NoteID;
    quint16 GroupID = 0;
    bool Deleted = false;
    bool Minimized = false;
    bool OnTop = false;
    QRect FullPlacement; // the full-size rectangle while collapsed
    bool Modified = false;
    bool ClosedByUser = false;
    QRect Placement; // the rectangle applied when the row was opened
    bool DragOnClick = false;
    quint8 InactiveAlpha = 255;
};

// How far the window system's view of a note can be trusted when it reports
// the window's geometry.
struct TWindowView
{
    bool shown = false; // the window is visible and mapped on the screen
    bool closing = false; // the close has begun: the window is going away
    bool settling = false; // the program itself is changing the geometry or the shadow margin
};

// The decisions of a note window, without the window: where the note is, what
// closing and deleting do, what is written, and when typing is saved.
//
// The note's rectangle is kept here rather than read back from the window
// system when the note closes: while a window is being unmapped, hidden or
// re-parented by the window manager its reported geometry is not the note's
// (a frame at the origin, or a stale one the shadow margin is taken off), and
// writing that would move the note the next time it opens.
class TNoteController
{
public:
    // Typing is written at the latest this long after the first unsaved change.
    static constexpr int AutoSaveDelayMs = 5000;

    enum class TCloseStep {
        ForgetWindow, // the note never loaded: only the row's window handle is cleared
        DeleteNote, // the row goes (to the recycle bin when the note holds something)
        WriteRow, // the row keeps the note: place, state and any unsaved text
    };

    TThisNote &state() { return m_this; }
    const TThisNote &state() const { return m_this; }

    // --- Geometry ---
    QRect noteRect() const { return m_noteRect; }
    // The program places the note.
    void setNoteRect(const QRect &rect) { m_noteRect = rect; }
    // The window system reports where the note's window is (without the
    // shadow margin). Taken only from a window that is shown and settled;
    // true when the note's rectangle changed.
    bool windowReported(const QRect &rect, const TWindowView &view);
    // Collapsing to the title bar: returns the rectangle the window takes.
    QRect collapse(int collapsedHeight);
    // Expanding back: the full height at the current place and width.
    QRect expand(int minHeight, int maxHeight);
    // The note opened moved onto this screen from its row's place, which is
    // off it. While it stays where it was put, what the note writes keeps
    // the row's place: the notes are shared with another computer, whose
    // larger screen is to go on showing it there. Once moved it is written
    // where the user put it.
    void keepRowPlace(const QPoint &rowTopLeft);

    // --- Closing and deleting ---
    TCloseStep closeStep(bool loaded, bool empty, bool locked, bool deleteOnClose) const;
    bool deleteNeedsConfirmation(bool empty, bool confirmDelete) const;
    // What goes to the recycle bin: nothing for an empty note. stayOnTop is
    // the note's pinned state as the user left it (the delete question
    // lowers the pin while it asks).
    std::optional<TNoteRecords::RecycleCopy> recycleCopy(bool empty, const QByteArray &text,
                                                         bool stayOnTop) const;
    // What the close writes into the row; text only when it is unsaved.
    TNoteCloseState closeState(bool stayOnTop, const std::optional<QByteArray> &text) const;
    // The close's write finished: true when the window may go. A failed write
    // keeps the note open and modified, so nothing the user typed is lost.
    bool closeWritten(bool ok);
    // The delete finished; a failed one leaves the note as it was.
    void deleteFinished(bool ok);

    // --- Saving typed text ---
    // The text changed: true when the delayed save must be started (none is
    // pending yet). Typing on does not push the save further away.
    bool textChanged();
    // The delayed save's time has come: true when there is something to save.
    bool autoSaveDue();
    // Any save of the text finished. True when the user must be told: the
    // first failure after a success, not every retry while the disk stays full.
    bool textSaved(bool ok);
    bool autoSavePending() const { return m_autoSavePending; }

private:
    // The rectangle to write: the note's, or at the row's place (above).
    QRect rectToWrite() const;

    TThisNote m_this;
    QRect m_noteRect;
    std::optional<QPoint> m_rowTopLeft;
    QPoint m_openedAt;
    bool m_autoSavePending = false;
    bool m_saveFailing = false;
};
