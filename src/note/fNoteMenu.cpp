#include "note/fNote.h"

#include "note/uNoteMenu.h"

// The note's popup menu, formatting toolbar and palette: made here, and the
// menu's commands that act on the note itself wired to it.

void TfrmNote::createMenus()
{
    m_menu = new TNoteMenu(*this, m_ctx);
    connect(m_menu, &TNoteMenu::opening, this, [this] {
        m_ctx.session.setCurrentGroup(m_ctl.state().GroupID);
        m_ctx.session.setActiveNoteWindow(m_handle);
    });
    connect(m_menu, &TNoteMenu::deleteRequested, this, &TfrmNote::deleteNote);
    connect(m_menu, &TNoteMenu::hideAllRequested, this, &TfrmNote::hideAllNotes);
    connect(m_menu, &TNoteMenu::hideThisGroupRequested, this, &TfrmNote::hideThisGroup);
    connect(m_menu, &TNoteMenu::hideOtherRequested, this, &TfrmNote::hideOtherNotes);
}

void TfrmNote::hideFormatToolbar()
{
    if (m_menu)
        m_menu->hideToolbar();
}
