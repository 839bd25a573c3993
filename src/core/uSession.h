#pragma once

#include <QObject>

// What the user is working with right now, on the user-interface thread
// only (no worker thread may touch it): the note last activated, the colour
// group whose colours the note dialogs take, and the cascade of new notes.
// Changes are signalled, so a window that follows one need not poll.
class TSession : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Native id of the open note last activated; 0 when there is none.
    quintptr activeNoteWindow() const { return m_activeNoteWindow; }
    void setActiveNoteWindow(quintptr window);
    // Forgets the note if it is the active one (it closed).
    void forgetNoteWindow(quintptr window);

    // Group of the note last created, opened or activated.
    int currentGroup() const { return m_currentGroup; }
    void setCurrentGroup(int group);

    // How far the next new note is moved from its default place: 0, 20, ...
    // up to the limit, then 0 again; a hide pass starts it over.
    int newNoteOffset() const { return m_newNoteOffset; }
    void setNewNoteOffset(int offset) { m_newNoteOffset = offset; }
    void restartCascade() { m_newNoteOffset = 0; }

signals:
    void activeNoteChanged(quintptr window);
    void currentGroupChanged(int group);

private:
    quintptr m_activeNoteWindow = 0;
    int m_currentGroup = 1;
    int m_newNoteOffset = 0;
};
