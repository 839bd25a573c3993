/*
 * Keeps one note's rectangle and flags and answers from them what a close, a delete or a save
 * should do, without touching a window or the store itself. Window reports, collapse() and
 * expand() change m_noteRect, and rectToWrite() turns it into the place handed out by closeState()
 * and recycleCopy(). For typed text, textChanged() arms a delay, autoSaveDue() disarms it and
 * textSaved() takes the outcome, which closeWritten() passes on as well.
 */
#include "note/uNoteController.h"

#include <algorithm>

bool TNoteController::windowReported(const QRect &rect, const TWindowView &view)
{
    if (!view.shown || view.closing || view.settling || !rect.isValid() || m_this.Deleted)
        return false;
    if (rect == m_noteRect)
        return false;
    m_noteRect = rect;
    return true;
}

QRect TNoteController::collapse(int collapsedHeight)
{
    if (m_this.Minimized)
        return m_noteRect;
    // Stored before the height is cut, because expand() takes the full height from it. The check
    // above keeps a second collapse from storing the collapsed height instead.
    m_this.FullPlacement = m_noteRect;
    m_this.Minimized = true;
    m_noteRect.setHeight(collapsedHeight);
    return m_noteRect;
}

QRect TNoteController::expand(int minHeight, int maxHeight)
{
    if (!m_this.Minimized)
        return m_noteRect;
    m_this.Minimized = false;
    // Position and width stay as they are now, so a note moved while collapsed expands where it
    // stands. With limits 100 and 600, a stored height of 800 becomes 600. minHeight must not
    // exceed maxHeight.
    m_noteRect.setHeight(std::clamp(m_this.FullPlacement.height(), minHeight, maxHeight));
    return m_noteRect;
}

TNoteController::TCloseStep TNoteController::closeStep(bool loaded, bool empty, bool locked,
                                                       bool deleteOnClose) const
{
    if (!loaded || m_this.Deleted)
        return TCloseStep::ForgetWindow;
    // A locked note is never deleted: it is kept like any other.
    if (locked)
        return TCloseStep::WriteRow;
    // An empty note disappears however it is closed; the close icon deletes
    // a note with text only when the user asked for that.
    if (empty || (m_this.ClosedByUser && deleteOnClose))
        return TCloseStep::DeleteNote;
    return TCloseStep::WriteRow;
}

bool TNoteController::deleteNeedsConfirmation(bool empty, bool confirmDelete) const
{
    return !m_this.ClosedByUser && !empty && confirmDelete;
}

std::optional<TNoteRecords::RecycleCopy>
TNoteController::recycleCopy(bool empty, const QByteArray &text, bool stayOnTop) const
{
    if (empty)
        return std::nullopt;
    return TNoteRecords::RecycleCopy { m_this.GroupID, rectToWrite(), text, stayOnTop };
}

void TNoteController::keepRowPlace(const QPoint &rowTopLeft)
{
    m_rowTopLeft = rowTopLeft;
    m_openedAt = m_noteRect.topLeft();
}

QRect TNoteController::rectToWrite() const
{
    if (!m_rowTopLeft || m_noteRect.topLeft() != m_openedAt)
        return m_noteRect;
    // A row at (2500, 300) opened at (900, 300) shifts the rectangle by (1600, 0), so a new size
    // is still written while the row's place is kept.
    return m_noteRect.translated(*m_rowTopLeft - m_openedAt);
}

TNoteCloseState TNoteController::closeState(bool stayOnTop,
                                            const std::optional<QByteArray> &text) const
{
    TNoteCloseState s;
    s.rect = rectToWrite();
    s.minimized = m_this.Minimized;
    s.groupId = m_this.GroupID;
    s.stayOnTop = stayOnTop;
    s.fullHeight = m_this.FullPlacement.height();
    s.fullWidth = m_this.FullPlacement.width();
    if (m_this.Modified)
        s.text = text;
    return s;
}

bool TNoteController::closeWritten(bool ok)
{
    // The close's write sets or clears the same Modified and m_saveFailing flags as an auto-save.
    textSaved(ok);
    return ok;
}

void TNoteController::deleteFinished(bool ok)
{
    if (ok)
        m_this.Deleted = true;
}

bool TNoteController::textChanged()
{
    m_this.Modified = true;
    if (m_autoSavePending)
        return false;
    m_autoSavePending = true;
    return true;
}

bool TNoteController::autoSaveDue()
{
    // Cleared even when there is nothing to save, or textChanged() would never ask for another
    // delay.
    m_autoSavePending = false;
    return m_this.Modified && !m_this.Deleted;
}

bool TNoteController::textSaved(bool ok)
{
    if (ok) {
        m_this.Modified = false;
        m_saveFailing = false;
        return false;
    }
    // Read before the flag is set, so a second failure in a row returns false.
    const bool tell = !m_saveFailing;
    m_saveFailing = true;
    return tell;
}
