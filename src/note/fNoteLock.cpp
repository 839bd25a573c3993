#include "note/fNote.h"

#include "appearance/uColourThemes.h"
#include "note/fLockDialog.h"
#include "note/fUnLockDialog.h"
#include "note/uNoteEditor.h"
#include "note/uNoteFrame.h"
#include "note/uNoteHost.h"
#include "note/uNoteLock.h"
#include "platform/uQtPrompt.h"
#include "store/uNoteRecords.h"

#include <QLabel>

// Locking a note behind a password: the note shows only its title bar with
// the lock icon until the same password is given again.

bool TfrmNote::runModal(QDialog *dialog, int *result)
{
    QPointer<TfrmNote> self(this);
    const bool wasOnTop = m_ctl.state().OnTop;
    // A pinned note would stay above its own dialog.
    if (wasOnTop)
        SetStayOnTop(false);
    m_lockDialog = dialog;
    m_ctx.session.setCurrentGroup(m_ctl.state().GroupID);
    ApplyColourTheme(m_ctx.colourThemes(), dialog, QString());
    const TRemindersHold hold = m_ctx.run.holdReminders();
    INoteHost *host = m_ctx.host;
    if (host)
        host->noteLockDialogChanged(dialog);
    *result = dialog->exec();
    // Closing the note while its dialog is open closes the dialog too; the
    // note may be gone by now.
    if (!self)
        return false;
    if (host)
        host->noteLockDialogChanged(nullptr);
    m_lockDialog = nullptr;
    if (wasOnTop && !m_closing)
        SetStayOnTop(true);
    return true;
}

bool TfrmNote::LockNote()
{
    IPrompt &prompt = m_ctx.prompt ? *m_ctx.prompt : TQtPrompt::instance();
    QPointer<TfrmLockDialog> dialog = new TfrmLockDialog(prompt, this);
    int result = QDialog::Rejected;
    const bool here = runModal(dialog, &result);
    const QString digest = dialog ? dialog->digest() : QString();
    delete dialog;
    if (!here || result != QDialog::Accepted)
        return false;
    if (!m_persistence.lockRow(digest))
        return false;
    m_lockData = digest;
    return true;
}

bool TfrmNote::UnlockNote()
{
    QPointer<TfrmUnLockDialog> dialog = new TfrmUnLockDialog(m_lockData, this);
    int result = QDialog::Rejected;
    const bool here = runModal(dialog, &result);
    delete dialog;
    if (!here || result != QDialog::Accepted)
        return false;
    if (!m_persistence.unlockRow())
        return false;
    m_lockData = QString::fromLatin1(NoteLock::Unlocked);
    return true;
}

void TfrmNote::lockCommand()
{
    if (m_closing || m_ctl.state().Deleted || m_lockDialog)
        return;
    QPointer<TfrmNote> self(this);
    noteNotify(TNoteNotify::HideToolbar);
    if (isLocked()) {
        if (!UnlockNote() || !self)
            return;
        m_frame->setLocked(false, m_ctl.state().Minimized);
        NoteMinimizeNormalize();
        return;
    }
    if (!LockNote() || !self)
        return;
    // Collapsed before the icon shows: a locked note neither collapses nor
    // expands.
    if (!m_ctl.state().Minimized)
        collapseOrExpand();
    m_frame->setLocked(true, true);
    m_frame->header()->clear();
}

void TfrmNote::unlockFromTitle()
{
    if (!isLocked() || m_closing || m_lockDialog)
        return;
    QPointer<TfrmNote> self(this);
    if (!UnlockNote() || !self)
        return;
    m_frame->setLocked(false, m_ctl.state().Minimized);
    if (m_ctl.state().Minimized)
        NoteMinimizeNormalize();
    if (m_editor->isEnabled())
        m_editor->setFocus();
}
