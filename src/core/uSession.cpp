/*
 * The setters stop on an unchanged value and store before they emit, so a slot reads the new value
 * and can set it again without a loop.
 */
#include "core/uSession.h"

void TSession::setActiveNoteWindow(quintptr window)
{
    if (window == m_activeNoteWindow)
        return;
    m_activeNoteWindow = window;
    emit activeNoteChanged(window);
}

void TSession::forgetNoteWindow(quintptr window)
{
    if (window != 0 && window == m_activeNoteWindow)
        setActiveNoteWindow(0);
}

void TSession::setCurrentGroup(int group)
{
    if (group == m_currentGroup)
        return;
    m_currentGroup = group;
    emit currentGroupChanged(group);
}
