/*
 * Moves a note's text and state between its open window and its stored row. Typing reaches
 * textChanged(), which starts a single-shot timer when the controller asks for it; at the timeout
 * save() writes the text if it is still unsaved. Nothing counts as typing until setLoaded() has
 * been called, so the text must be loaded first. The outcome of each text save, close and delete
 * goes back to the controller, which keeps the note's state, and failures go to the host through
 * reportFailure(), except that writeOnClose() returns its own to the caller.
 */
#include "note/uNotePersistence.h"

#include "note/uNoteContext.h"
#include "note/uNoteEditor.h"
#include "note/uNoteFeatureHost.h"
#include "note/uNoteHost.h"
#include "note/uNoteText.h"
#include "store/uNoteRecords.h"

#include <QTextDocument>

TNotePersistence::TNotePersistence(INoteFeatureHost &note, TNoteController &controller,
                                   TNoteContext &context)
    : m_note(note), m_ctl(controller), m_ctx(context)
{
    m_autoSave.setSingleShot(true);
    m_autoSave.setInterval(m_ctx.autoSaveDelayMs);
    // This class is no QObject, so the timer serves as the context. It is a member, so the
    // connection ends with the object that the lambda points to.
    QObject::connect(&m_autoSave, &QTimer::timeout, &m_autoSave, [this] {
        // autoSaveDue() is asked first, so the controller hears of the timeout even when the note
        // is closing and nothing is saved.
        if (m_ctl.autoSaveDue() && !m_note.isClosing())
            save();
    });
}

// --- The row ----------------------------------------------------------------

TStoreResult<void> TNotePersistence::appendNewRow(quintptr windowHandle)
{
    TThisNote &t = m_ctl.state();
    // The ID is passed by address because the store may replace it. Later calls read NoteID from
    // the state and so use the one the row really has.
    return m_ctx.records.appendNewNote(&t.NoteID, nullptr, t.GroupID, windowHandle);
}

void TNotePersistence::countInGroup()
{
    m_ctx.records.AdjustGroupMemberCount(m_ctl.state().GroupID, +1);
}

bool TNotePersistence::rowExists() const
{
    return m_ctx.records.noteRowExists(m_ctl.state().NoteID);
}

TStoreResult<void> TNotePersistence::setWindowHandle(quintptr handle)
{
    return m_ctx.records.setWindowHandle(m_ctl.state().NoteID, handle);
}

TStoreResult<void> TNotePersistence::setDontHide(bool dontHide)
{
    return m_ctx.records.setDontHide(m_ctl.state().NoteID, dontHide);
}

bool TNotePersistence::moveToGroup(int groupId)
{
    // The row and both counts move in one step, or nothing moves.
    const TThisNote &t = m_ctl.state();
    const TStoreResult<void> moved = m_ctx.records.moveNoteToGroup(t.NoteID, t.GroupID, groupId);
    // Only the store has changed here; GroupID in the state is still the old group, and updating
    // it is left to the caller.
    if (moved)
        return true;
    reportFailure(moved.error());
    return false;
}

bool TNotePersistence::lockRow(const QString &digest)
{
    const TStoreResult<void> locked = m_ctx.records.lockNoteRow(m_ctl.state().NoteID, digest);
    if (locked)
        return true;
    reportFailure(locked.error());
    return false;
}

bool TNotePersistence::unlockRow()
{
    const TStoreResult<void> unlocked = m_ctx.records.unlockNoteRow(m_ctl.state().NoteID);
    if (unlocked)
        return true;
    reportFailure(unlocked.error());
    return false;
}

void TNotePersistence::reportFailure(TStoreError error)
{
    // Without a host the failure is not shown to anyone.
    if (m_ctx.host)
        m_ctx.host->noteSaveFailed(error);
}

// --- The text ---------------------------------------------------------------

QByteArray TNotePersistence::documentData() const
{
    return NoteText::save(*m_note.noteEditor()->document());
}

void TNotePersistence::loadDocumentData(const QByteArray &data)
{
    TNoteEditor *editor = m_note.noteEditor();
    // Blocks the document's signals until the function ends, so neither the new text nor the
    // cleared modified flag is heard as a change.
    const QSignalBlocker block(editor->document());
    if (data.isEmpty()) {
        editor->clear();
    } else {
        // The stored bytes may be HTML or plain text. Qt judges by the look of the text, and what
        // it does not take for rich text is loaded as it stands.
        const QString text = QString::fromUtf8(data);
        if (Qt::mightBeRichText(text))
            editor->setHtml(text);
        else
            editor->setPlainText(text);
    }
    editor->document()->setModified(false);
    m_ctl.state().Modified = false;
}

void TNotePersistence::textChanged()
{
    if (!m_loaded)
        return;
    // Typing on does not push the save further away.
    if (m_ctl.textChanged())
        m_autoSave.start(m_ctx.autoSaveDelayMs);
    // The host hears of every change after loading, also of those that do not start the timer.
    if (m_ctx.host)
        m_ctx.host->noteTextChanged();
}

void TNotePersistence::save()
{
    const TThisNote &t = m_ctl.state();
    // The row is looked up last, so the store is not asked when there is nothing to save.
    if (!t.Modified || t.Deleted || !rowExists())
        return;
    const TStoreResult<void> saved =
            m_ctx.records.saveNoteText(t.NoteID, documentData(), t.GroupID, t.OnTop,
                                       NoteText::runTexts(*m_note.noteEditor()->document()));
    // The controller hears of success too, and its answer decides whether the user is told. It
    // must be true only after a failure, since error() is read then.
    if (m_ctl.textSaved(saved.ok()))
        reportFailure(saved.error());
}

void TNotePersistence::saveText()
{
    // Writes the text alone, without group or pinned state, and does not look for the row first as
    // save() does.
    const TThisNote &t = m_ctl.state();
    if (!t.Modified || t.Deleted)
        return;
    const TStoreResult<void> saved = m_ctx.records.saveNoteText(
            t.NoteID, documentData(), NoteText::runTexts(*m_note.noteEditor()->document()));
    if (m_ctl.textSaved(saved.ok()))
        reportFailure(saved.error());
}

// --- Closing and deleting ---------------------------------------------------

void TNotePersistence::forgetWindow()
{
    if (!m_loaded)
        ignoreStoreResult(setWindowHandle(0));
}

TStoreResult<void> TNotePersistence::writeOnClose(bool stayOnTop)
{
    // A row that is gone already leaves nothing to write.
    if (!rowExists())
        return {};
    const TThisNote &t = m_ctl.state();
    // Unmodified text is passed as nullopt, so the document is not serialised for a close that
    // changes only place and state.
    TNoteCloseState state =
            m_ctl.closeState(stayOnTop, t.Modified ? std::optional(documentData()) : std::nullopt);
    if (state.text)
        state.runTexts = NoteText::runTexts(*m_note.noteEditor()->document());
    TStoreResult<void> written = m_ctx.records.writeNoteOnClose(t.NoteID, state);
    // A failure is passed to the controller and returned, but not reported here.
    m_ctl.closeWritten(written.ok());
    return written;
}

bool TNotePersistence::deleteRow(bool empty, bool stayOnTop)
{
    // With no row there is nothing to delete; the answer is false and no failure is reported.
    if (!rowExists())
        return false;
    // The copy for the recycle bin is made while the editor still holds the text. An empty note
    // passes no document data.
    const auto copy = m_ctl.recycleCopy(empty, empty ? QByteArray() : documentData(), stayOnTop);
    const TStoreResult<void> deleted = m_ctx.records.deleteNote(m_ctl.state().NoteID, copy);
    // The controller learns the outcome before the host does, so its state is settled by the time
    // a failure is shown.
    m_ctl.deleteFinished(deleted.ok());
    if (!deleted)
        reportFailure(deleted.error());
    return deleted.ok();
}
