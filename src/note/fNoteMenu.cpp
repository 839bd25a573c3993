#include "note/fNote.h"

#include "note/uNoteFindFeature.h"
#include "note/uNoteMenu.h"
#include "note/uNotePrintFeature.h"

// The note's popup menu, formatting toolbar and palette: made here, and the
// menu's commands that act on the note itself wired to it; the features that
// are made on first use.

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

TNoteFindFeature &TfrmNote::findFeature()
{
    if (!m_find)
        m_find = std::make_unique<TNoteFindFeature>(*this, m_ctx);
    return *m_find;
}

TNotePrintFeature &TfrmNote::printFeature()
{
    if (!m_print)
        m_print = std::make_unique<TNotePrintFeature>(*this);
    return *m_print;
}

void TfrmNote::noteFindNext()
{
    findFeature().findNext();
}
