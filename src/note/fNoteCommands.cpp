/*
 * Commands reach a note through runNoteCommand(), which asks noteCommandAvailable(), and through
 * it the lock, before handing the work to a feature object. ApplyGroup() moves the note's row if
 * asked, loads the group's skin into the shared skin data and spreads it over frame, editor, menu,
 * header and shadow. A new note is placed and shown in finishCreation(), which also closes the
 * creation that the constructor announced to the run. The menu must exist before a group is
 * applied, because ApplyGroup() uses it without a null check.
 */
#include "note/fNote.h"

#include "appearance/uSkinsAndGroupsData.h"
#include "note/uNoteEMailFeature.h"
#include "note/uNoteEditor.h"
#include "note/uNoteFileLinkFeature.h"
#include "note/uNoteFindFeature.h"
#include "note/uNoteFrame.h"
#include "note/uNoteGeometry.h"
#include "note/uNoteMenu.h"
#include "note/uNoteOpener.h"
#include "note/uNotePrintFeature.h"
#include "note/uNoteReminderFeature.h"
#include "note/uNoteShadow.h"

#include <QLabel>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

// The note's commands and looks: its menu and the features made on first
// use, the group's looks, and the commands the menu and keys run. Opening
// the window from its row is the opener's (uNoteOpener.cpp).

namespace {
// The lowest byte is red and the third is blue, so 0xFF8000 gives red 0, green 128, blue 255. Bits
// above the third byte are ignored.
QColor fromWindowsColor(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
} // namespace

// --- Opening ----------------------------------------------------------------

TfrmNote *TfrmNote::CreateNewNote(TNoteContext &context, int groupId)
{
    return TNoteOpener(context).openNew(groupId);
}

TfrmNote *TfrmNote::CreateRestoredNote(TNoteContext &context, const QString &uniqueId)
{
    return TNoteOpener(context).openRestored(uniqueId);
}

TfrmNote *TfrmNote::CreateRestoredNote(TNoteContext &context, const TNoteRow &row)
{
    return TNoteOpener(context).openRestored(row);
}

// Qt emits contentsChanged for formatting as well as for text, so text loaded or styled after this
// call reaches onTextChanged() too. Each call adds another connection; a second one would run the
// handler twice per change.
void TfrmNote::watchTyping()
{
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, &TfrmNote::onTextChanged);
}

void TfrmNote::noteNotify(TNoteNotify code)
{
    switch (code) {
    case TNoteNotify::HideToolbar:
        m_menu->hideToolbar();
        break;
    case TNoteNotify::HideReminderIcon:
        showReminderIcon(false);
        break;
    case TNoteNotify::CreationFinished:
        finishCreation();
        break;
    }
}

void TfrmNote::finishCreation()
{
    // Creation may end only once per window. The destructor ends it itself while this flag is
    // false, so the flag and the finishNoteCreation() call below must stay paired.
    if (m_creationFinished)
        return;
    m_creationFinished = true;
    syncWindowHandle();
    if (m_isNew) {
        // The place is set before show(), so the window appears where it belongs: with an offset
        // of 20, a note at (100, 100) opens at (120, 120). The session then holds the offset for
        // the next new note.
        const int offset = m_ctx.session.newNoteOffset();
        setNoteRect(noteRect().translated(offset, offset));
        m_ctx.session.setNewNoteOffset(quint16(NoteGeometry::NextNewNoteOffset(offset)));
        show();
        raise();
        activateWindow();
    }
    // Qt may still swap the native window right after the first showing.
    QTimer::singleShot(250, this, &TfrmNote::syncWindowHandle);
    m_ctx.run.finishNoteCreation();
}

// --- Menu and features -----------------------------------------------------

void TfrmNote::createMenus()
{
    m_menu = new TNoteMenu(*this, m_ctx);
    // The handle is read when the menu opens, not when the signal is connected, because
    // syncWindowHandle() may have replaced it since.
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
    // The pointer is null until createMenus() has run and again after the destructor has deleted
    // the menu.
    if (m_menu)
        m_menu->hideToolbar();
}

TNoteFindFeature &TfrmNote::findFeature()
{
    if (!m_find)
        m_find = std::make_unique<TNoteFindFeature>(*this, m_ctx);
    return *m_find;
}

void TfrmNote::noteFindNext()
{
    findFeature().findNext();
}

// --- Group and looks --------------------------------------------------------

void TfrmNote::ApplyGroup(int groupId, bool change)
{
    TThisNote &t = m_ctl.state();
    // The row and both counts move first: a note the database could not
    // move keeps its group and its looks.
    if (change && groupId != t.GroupID && !m_persistence.moveToGroup(groupId))
        return;
    // The frame, the body picture and the shadow pieces below are all taken from what this call
    // loads, so it has to come before them.
    m_ctx.skins.LoadNoteSkin(quint16(groupId));
    m_frame->applySkin(m_ctx.skins);
    if (m_ctx.skins.loadedNoteSkinId() != TSkinsAndGroupsData::NothingLoaded)
        m_editor->setBodyPicture(m_ctx.skins.noteImage(TNoteImage::Body));
    t.GroupID = quint16(groupId);

    const std::optional<TGroupRecord> group = m_ctx.skins.groupById(groupId);
    // When the group isn't found, the text style, menu and header colour stay as they were, and
    // the transparency counts as 0, which makes the note opaque.
    if (group) {
        applyTypingStyle(group->FontName, group->FontSize, group->FontColor);
        m_menu->groupApplied(group->FontName, group->FontSize, fromWindowsColor(group->FontColor),
                             m_ctx.skins.smallImage(group->ImgIdx2));
        QPalette pal = m_frame->header()->palette();
        pal.setColor(QPalette::WindowText, fromWindowsColor(group->FontColor));
        m_frame->header()->setPalette(pal);
    }
    const int transparency = group ? group->Transparency : 0;
    m_transparencyOn = transparency >= 1;
    t.InactiveAlpha = quint8(NoteGeometry::InactiveAlpha(transparency));
    // An active note keeps its present opacity and a hidden one is left alone; onDeactivated() and
    // showEvent() apply the inactive value when its turn comes.
    if (!m_transparencyOn)
        setAlpha(255);
    else if (isVisible() && !isActiveWindow())
        setAlpha(t.InactiveAlpha);
    m_shadow->loadPieces(m_ctx.skins);
    update();
}

// An empty font name or a size of 0 or less leaves that property unchanged, while the colour is
// set regardless. Since this ends in mergeTypingFormat(), text selected at that moment is restyled
// as well.
void TfrmNote::applyTypingStyle(const QString &fontName, int fontSize, int fontColor)
{
    QTextCharFormat format;
    if (!fontName.isEmpty())
        format.setFontFamilies({ fontName });
    if (fontSize > 0)
        format.setFontPointSize(fontSize);
    format.setForeground(fromWindowsColor(fontColor));
    // Starting from the document's present default font keeps the attributes a group doesn't set.
    QFont base = m_editor->document()->defaultFont();
    if (!fontName.isEmpty())
        base.setFamilies({ fontName });
    if (fontSize > 0)
        base.setPointSize(fontSize);
    m_editor->document()->setDefaultFont(base);
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Text, fromWindowsColor(fontColor));
    m_editor->setPalette(pal);
    mergeTypingFormat(format);
}

QTextCursor TfrmNote::noteSelection() const
{
    // Qt returns a copy of the cursor: moving it doesn't move the editor's own, though edits made
    // through it do change the document.
    return m_editor->textCursor();
}

void TfrmNote::mergeTypingFormat(const QTextCharFormat &format)
{
    // Merging touches only the properties present in the format, so bold text given a new size
    // stays bold. Without a selection the format applies to what is typed next.
    QTextCursor cursor = m_editor->textCursor();
    if (cursor.hasSelection())
        cursor.mergeCharFormat(format);
    else
        m_editor->mergeCurrentCharFormat(format);
}

bool TfrmNote::hasReminder() const
{
    return m_frame->reminderShown();
}

bool TfrmNote::noteCommandAvailable(TNoteCommand command) const
{
    // The lock has its say first; then each feature answers for its own
    // command.
    if (!m_lock.allows(command))
        return false;
    switch (command) {
    case TNoteCommand::SendEMail:
        return bool(m_ctx.sendEMail);
    case TNoteCommand::Reminder:
        return bool(m_ctx.openReminderDialog);
    case TNoteCommand::Lock:
        return !m_ctl.state().Deleted;
    case TNoteCommand::FindText:
    case TNoteCommand::Print:
        return true;
    case TNoteCommand::InsertLinkToFile:
        // Only into text the user can edit.
        return m_editor->isEnabled() && !m_editor->isReadOnly();
    }
    return false;
}

void TfrmNote::runNoteCommand(TNoteCommand command)
{
    // The reminder click on the frame comes here without asking first, so this check is what makes
    // it obey the lock.
    if (!noteCommandAvailable(command))
        return;
    switch (command) {
    // The features that keep nothing between uses are made for each use:
    // the note may go away while their dialogs are open.
    case TNoteCommand::SendEMail:
        TNoteEMailFeature(*this, m_ctx).send();
        break;
    case TNoteCommand::Reminder:
        TNoteReminderFeature(*this, m_ctx).open();
        break;
    case TNoteCommand::Lock:
        m_lock.toggle();
        break;
    case TNoteCommand::FindText:
        // This feature is kept in m_find, so a later noteFindNext() continues with the same
        // object.
        findFeature().start();
        break;
    case TNoteCommand::Print:
        TNotePrintFeature(*this).print();
        break;
    case TNoteCommand::InsertLinkToFile:
        TNoteFileLinkFeature(*this).insert();
        break;
    }
}

void TfrmNote::showReminderIcon(bool shown)
{
    m_frame->setReminderShown(shown, m_ctl.state().Minimized);
}

QString TfrmNote::headerText() const
{
    // isHidden() asks about the label itself; isVisible() would also be false whenever the whole
    // note is off the screen, and the text would be lost.
    return m_frame->header()->isHidden() ? QString() : m_frame->header()->text();
}
