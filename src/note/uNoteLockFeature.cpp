#include "note/uNoteLockFeature.h"

#include "appearance/uColourThemes.h"
#include "note/fLockDialog.h"
#include "note/fUnLockDialog.h"
#include "note/uNoteContext.h"
#include "note/uNoteEditor.h"
#include "note/uNoteHost.h"
#include "note/uNotePersistence.h"
#include "platform/uQtPrompt.h"

TNoteLockFeature::TNoteLockFeature(INoteFeatureHost &note, TNoteContext &context,
                                   TNotePersistence &row)
    : m_note(note), m_ctx(context), m_row(row)
{
}

bool TNoteLockFeature::allows(TNoteCommand command) const
{
    switch (command) {
    case TNoteCommand::Lock:
        // One lock or unlock dialog at a time.
        return !m_dialog;
    case TNoteCommand::Reminder:
    case TNoteCommand::FindText:
    case TNoteCommand::Print:
    case TNoteCommand::InsertLinkToFile:
        // The text is out of sight, on paper too, and its reminder stays as
        // it is.
        return !isLocked();
    case TNoteCommand::SendEMail:
        return true;
    }
    return false;
}

bool TNoteLockFeature::runModal(QDialog *dialog, int *result)
{
    // Closing the note while its dialog is open closes the dialog too; the
    // note, and this feature with it, may be gone when the dialog returns.
    INoteFeatureHost &note = m_note;
    const QPointer<QWidget> window(note.noteWindow());
    const bool wasOnTop = note.isPinned();
    // A pinned note would stay above its own dialog.
    if (wasOnTop)
        note.SetStayOnTop(false);
    m_dialog = dialog;
    m_ctx.session.setCurrentGroup(note.noteGroupId());
    ApplyColourTheme(m_ctx.colourThemes(), dialog, QString());
    const TRemindersHold hold = m_ctx.run.holdReminders();
    INoteHost *host = m_ctx.host;
    if (host)
        host->noteLockDialogChanged(dialog);
    *result = dialog->exec();
    if (!window)
        return false;
    if (host)
        host->noteLockDialogChanged(nullptr);
    m_dialog = nullptr;
    if (wasOnTop && !note.isClosing())
        note.SetStayOnTop(true);
    return true;
}

bool TNoteLockFeature::lock()
{
    IPrompt &prompt = m_ctx.prompt ? *m_ctx.prompt : TQtPrompt::instance();
    QPointer<TfrmLockDialog> dialog = new TfrmLockDialog(prompt, m_note.noteWindow());
    int result = QDialog::Rejected;
    const bool here = runModal(dialog, &result);
    const QString digest = dialog ? dialog->digest() : QString();
    delete dialog;
    if (!here || result != QDialog::Accepted)
        return false;
    if (!m_row.lockRow(digest))
        return false;
    m_lockData = digest;
    return true;
}

bool TNoteLockFeature::unlock()
{
    QPointer<TfrmUnLockDialog> dialog = new TfrmUnLockDialog(m_lockData, m_note.noteWindow());
    int result = QDialog::Rejected;
    const bool here = runModal(dialog, &result);
    delete dialog;
    if (!here || result != QDialog::Accepted)
        return false;
    if (!m_row.unlockRow())
        return false;
    m_lockData = QString::fromLatin1(NoteLock::Unlocked);
    return true;
}

void TNoteLockFeature::toggle()
{
    if (m_note.isClosing() || m_dialog)
        return;
    m_note.hideFormatToolbar();
    if (isLocked()) {
        if (!unlock())
            return;
        m_note.showLockState(false);
        m_note.NoteMinimizeNormalize();
        return;
    }
    if (!lock())
        return;
    m_note.showLockState(true);
}

void TNoteLockFeature::unlockFromTitle()
{
    if (!isLocked() || m_note.isClosing() || m_dialog)
        return;
    if (!unlock())
        return;
    m_note.showLockState(false);
    if (m_note.isCollapsed())
        m_note.NoteMinimizeNormalize();
    TNoteEditor *editor = m_note.noteEditor();
    if (editor->isEnabled())
        editor->setFocus();
}
