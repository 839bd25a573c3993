#include "note/fNote.h"

#include "i18n/uLanguage.h"
#include "note/uNoteEditor.h"
#include "note/uNoteFrame.h"
#include "note/uNoteHost.h"
#include "note/uNoteText.h"
#include "platform/uQtPrompt.h"
#include "store/uNoteRecords.h"

#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QTextDocument>

// A note and its row while it is open: saving the text, and what closing and
// deleting write.

// --- Text -------------------------------------------------------------------

QByteArray TfrmNote::documentData() const
{
    return NoteText::save(*m_editor->document());
}

void TfrmNote::loadDocumentData(const QByteArray &data)
{
    const QSignalBlocker block(m_editor->document());
    if (data.isEmpty()) {
        m_editor->clear();
    } else {
        const QString text = QString::fromUtf8(data);
        if (Qt::mightBeRichText(text))
            m_editor->setHtml(text);
        else
            m_editor->setPlainText(text);
    }
    m_editor->document()->setModified(false);
    m_ctl.state().Modified = false;
}

bool TfrmNote::IsNoteEmpty() const
{
    if (hasReminder())
        return false;
    return m_editor->document()->isEmpty();
}

bool TfrmNote::LocateNoteRow() const
{
    return m_ctx.records.noteRowExists(m_ctl.state().NoteID);
}

void TfrmNote::onTextChanged()
{
    if (!m_loaded)
        return;
    // One delayed save per burst of typing, never one per keystroke.
    if (m_ctl.textChanged())
        m_autoSave.start(m_ctx.autoSaveDelayMs);
    if (m_ctx.host)
        m_ctx.host->noteTextChanged();
}

void TfrmNote::onAutoSave()
{
    if (m_ctl.autoSaveDue() && !m_closing)
        noteSave();
}

void TfrmNote::noteSave()
{
    const TThisNote &t = m_ctl.state();
    if (!t.Modified || t.Deleted || !LocateNoteRow())
        return;
    const TStoreResult<void> saved =
            m_ctx.records.saveNoteText(t.NoteID, documentData(), t.GroupID, t.OnTop,
                                       NoteText::runTexts(*m_editor->document()));
    if (m_ctl.textSaved(saved.ok()))
        reportSaveFailure(saved.error());
}

void TfrmNote::saveShortcut()
{
    const TThisNote &t = m_ctl.state();
    if (!t.Modified || t.Deleted)
        return;
    const TStoreResult<void> saved = m_ctx.records.saveNoteText(
            t.NoteID, documentData(), NoteText::runTexts(*m_editor->document()));
    if (m_ctl.textSaved(saved.ok()))
        reportSaveFailure(saved.error());
}

void TfrmNote::reportSaveFailure(TStoreError error)
{
    if (m_ctx.host)
        m_ctx.host->noteSaveFailed(error);
}

// --- Closing and deleting ---------------------------------------------------

int TfrmNote::noteHide()
{
    m_ctl.state().ClosedByUser = false;
    close();
    // A note whose row could not be written or deleted stays open: its row
    // is still there.
    return m_ctl.state().Deleted ? 0 : 1;
}

void TfrmNote::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    hideFormatToolbar();
    // The note's own dialogs go first, as cancelled: lock, reminder, e-mail,
    // file, colour, print and message boxes alike. Their modal loops end
    // once this handler returns, and whatever opened them finds the note
    // closing (or gone) and leaves it alone.
    for (QDialog *dialog : findChildren<QDialog *>()) {
        if (dialog->isVisible())
            dialog->reject();
    }
    TThisNote &t = m_ctl.state();
    const bool wasOnTop = t.OnTop;
    switch (m_ctl.closeStep(m_loaded, IsNoteEmpty(), isLocked(), m_ctx.general.DeleteOnClose)) {
    case TNoteController::TCloseStep::ForgetWindow:
        if (!m_loaded)
            ignoreStoreResult(m_ctx.records.setWindowHandle(t.NoteID, 0));
        break;
    case TNoteController::TCloseStep::DeleteNote:
        // A row that is gone already leaves nothing to delete or write.
        if (LocateNoteRow() && !deleteRow(wasOnTop)) {
            m_closing = false;
            event->ignore();
            return;
        }
        break;
    case TNoteController::TCloseStep::WriteRow:
        if (LocateNoteRow()) {
            TNoteCloseState state = m_ctl.closeState(
                    wasOnTop, t.Modified ? std::optional(documentData()) : std::nullopt);
            if (state.text)
                state.runTexts = NoteText::runTexts(*m_editor->document());
            const TStoreResult<void> written = m_ctx.records.writeNoteOnClose(t.NoteID, state);
            if (!m_ctl.closeWritten(written.ok())) {
                // The note keeps its text and the user hears why it could
                // not be saved; closing it later tries again.
                m_closing = false;
                event->ignore();
                reportSaveFailure(written.error());
                return;
            }
        }
        break;
    }
    m_autoSave.stop();
    event->accept();
    emit closedAndSaved();
}

void TfrmNote::deleteNote()
{
    if (isLocked())
        return;
    const bool wasPinned = m_ctl.state().OnTop;
    if (wasPinned)
        unpin();
    hideFormatToolbar();
    m_ctx.session.setActiveNoteWindow(m_handle);

    if (m_ctl.deleteNeedsConfirmation(IsNoteEmpty(), m_ctx.general.ConfirmDelete)) {
        IPrompt &prompt = m_ctx.prompt ? *m_ctx.prompt : TQtPrompt::instance();
        // The note may be closed while the question is open (a hide pass).
        const QPointer<TfrmNote> self(this);
        const bool yes = prompt.question(
                this,
                LangText(QStringLiteral("captions"), QStringLiteral("CPT_CONFIRM"),
                         QStringLiteral("Confirm")),
                LangText(QStringLiteral("messages"), QStringLiteral("MSG_DELETENOTECONFIRM"),
                         QStringLiteral("Are you sure you want to delete this note?")));
        if (!self || m_closing)
            return;
        if (!yes) {
            if (wasPinned)
                pin();
            return;
        }
    }
    if (!deleteRow(wasPinned)) {
        if (wasPinned)
            pin();
        return;
    }
    if (!m_closing)
        close();
}

// The row goes, and a note that holds something goes to the recycle bin in
// the same step: either both happen or neither. False when the note stays.
bool TfrmNote::deleteRow(bool stayOnTop)
{
    if (!LocateNoteRow())
        return false;
    const bool empty = IsNoteEmpty();
    const auto copy = m_ctl.recycleCopy(empty, empty ? QByteArray() : documentData(), stayOnTop);
    const TStoreResult<void> deleted = m_ctx.records.deleteNote(m_ctl.state().NoteID, copy);
    m_ctl.deleteFinished(deleted.ok());
    if (!deleted)
        reportSaveFailure(deleted.error());
    return deleted.ok();
}

void TfrmNote::hideAllNotes()
{
    hideFormatToolbar();
    if (m_ctx.host)
        m_ctx.host->HideNotes(QStringLiteral("ALL"), this);
}

void TfrmNote::hideOtherNotes()
{
    hideFormatToolbar();
    if (!m_ctx.host)
        return;
    ignoreStoreResult(m_ctx.records.setDontHide(m_ctl.state().NoteID, true));
    m_ctx.host->HideNotes(QStringLiteral("ALL"), this);
    ignoreStoreResult(m_ctx.records.setDontHide(m_ctl.state().NoteID, false));
}

void TfrmNote::hideThisGroup()
{
    hideFormatToolbar();
    if (m_ctx.host)
        m_ctx.host->HideNotes(QString::number(m_ctl.state().GroupID), this);
}
