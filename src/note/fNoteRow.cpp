#include "note/fNote.h"

#include "i18n/uLanguage.h"
#include "note/uNoteEditor.h"
#include "note/uNoteHost.h"
#include "note/uNotePersistence.h"
#include "platform/uQtPrompt.h"

#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QTextDocument>

// A note and its row while it is open: the text, closing, deleting and
// hiding. What is written goes through the note's persistence.

// --- Text -------------------------------------------------------------------

QByteArray TfrmNote::documentData() const
{
    return m_persistence.documentData();
}

void TfrmNote::loadDocumentData(const QByteArray &data)
{
    m_persistence.loadDocumentData(data);
}

bool TfrmNote::IsNoteEmpty() const
{
    if (hasReminder())
        return false;
    return m_editor->document()->isEmpty();
}

bool TfrmNote::LocateNoteRow() const
{
    return m_persistence.rowExists();
}

void TfrmNote::onTextChanged()
{
    m_persistence.textChanged();
}

void TfrmNote::noteSave()
{
    m_persistence.save();
}

void TfrmNote::saveShortcut()
{
    m_persistence.saveText();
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

void TfrmNote::closeWithoutWriting()
{
    // Taken as deleted, the window only lets go of its row (ForgetWindow).
    m_ctl.state().ClosedByUser = false;
    m_ctl.state().Deleted = true;
    m_persistence.stopAutoSave();
    close();
}

bool TfrmNote::keepAsNewNote()
{
    // A new identity, not the old one: the old identity is deleted on the
    // server and on the other computers, and a row brought back under it
    // would read there as the deleted note coming back unasked.
    if (const TStoreResult<void> appended = m_persistence.appendNewRow(m_handle); !appended) {
        m_persistence.reportFailure(appended.error());
        return false;
    }
    m_persistence.countInGroup();
    // The close's write puts the place, the group and the text into the new
    // row; it clears the window handle, which is set again for the open
    // window. Should it fail, the text stays unsaved and the next save or
    // the close writes it into the new row.
    if (const TStoreResult<void> written = m_persistence.writeOnClose(m_ctl.state().OnTop);
        !written) {
        m_persistence.reportFailure(written.error());
    }
    ignoreStoreResult(m_persistence.setWindowHandle(m_handle));
    return true;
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
    const bool wasOnTop = m_ctl.state().OnTop;
    const bool empty = IsNoteEmpty();
    switch (m_ctl.closeStep(m_persistence.loaded(), empty, isLocked(),
                            m_ctx.general.DeleteOnClose)) {
    case TNoteController::TCloseStep::ForgetWindow:
        m_persistence.forgetWindow();
        break;
    case TNoteController::TCloseStep::DeleteNote:
        // A row that is gone already leaves nothing to delete or write.
        if (m_persistence.rowExists() && !m_persistence.deleteRow(empty, wasOnTop)) {
            m_closing = false;
            event->ignore();
            return;
        }
        break;
    case TNoteController::TCloseStep::WriteRow:
        if (const TStoreResult<void> written = m_persistence.writeOnClose(wasOnTop); !written) {
            // The note keeps its text and the user hears why it could not
            // be saved; closing it later tries again.
            m_closing = false;
            event->ignore();
            m_persistence.reportFailure(written.error());
            return;
        }
        break;
    }
    m_persistence.stopAutoSave();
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
    if (!m_persistence.deleteRow(IsNoteEmpty(), wasPinned)) {
        if (wasPinned)
            pin();
        return;
    }
    if (!m_closing)
        close();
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
    ignoreStoreResult(m_persistence.setDontHide(true));
    m_ctx.host->HideNotes(QStringLiteral("ALL"), this);
    ignoreStoreResult(m_persistence.setDontHide(false));
}

void TfrmNote::hideThisGroup()
{
    hideFormatToolbar();
    if (m_ctx.host)
        m_ctx.host->HideNotes(QString::number(m_ctl.state().GroupID), this);
}
