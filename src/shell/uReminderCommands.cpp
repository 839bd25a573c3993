/*
 * Keeps open notes, the reminder dialog and the search window's counts in step with reminders.
 * Notes are reached by their unique id through NoteRegistry and the search window through the
 * window manager, so either may be missing at any call. A fired reminder and an accepted dialog
 * both end in refreshSearchCounts().
 */
#include "shell/uReminderCommands.h"

#include "note/uNoteContext.h"
#include "note/uNoteRegistry.h"
#include "note/uNoteWindow.h"
#include "platform/uBeep.h"
#include "reminders/fReminderDlg.h"
#include "search/fSearch.h"
#include "shell/uWindowManager.h"

#include <QPointer>

TReminderCommands::TReminderCommands(const TDialogContext &dialogContext, TClock &clock,
                                     IPrompt &prompt, TWindowManager &windows,
                                     TNoteContext &noteContext)
    : m_dialogContext(dialogContext)
    , m_clock(clock)
    , m_prompt(prompt)
    , m_windows(windows)
    , m_noteContext(noteContext)
    , m_sound([] { ReminderBeep(); })
{
}

void TReminderCommands::popupNote(const QString &uniqueId)
{
    // An empty m_sound would throw when called, so it is tested along with the setting.
    if (m_dialogContext.settings.general().BeepSound && m_sound)
        m_sound();
    if (INoteWindow *note = NoteRegistry::findNote(uniqueId)) {
        note->noteNotify(TNoteNotify::HideReminderIcon);
        note->activate();
        return;
    }
    NoteWindows::openRestored(m_noteContext, uniqueId);
}

void TReminderCommands::fired(const QString &uniqueId)
{
    if (INoteWindow *note = NoteRegistry::findNote(uniqueId))
        note->noteNotify(TNoteNotify::HideReminderIcon);
    refreshSearchCounts();
}

void TReminderCommands::openDialog(QWidget *note, const QString &uniqueId, const QString &subject)
{
    // exec() runs an event loop in which the parent note can go and take the dialog with it; the
    // QPointer is then null, and deleting null does nothing.
    const QPointer<TfrmReminderDialog> dialog =
            new TfrmReminderDialog(m_dialogContext, m_clock, uniqueId, subject, note, &m_prompt);
    m_windows.setWindow(TWindowKind::ReminderDialog, dialog);
    const int result = dialog->exec();
    // "With reminder (n)" of the search window counts the saved reminder.
    if (result == QDialog::Accepted)
        refreshSearchCounts();
    // Gone already when its note was closed meanwhile.
    delete dialog.data();
}

void TReminderCommands::refreshSearchCounts()
{
    // qobject_cast gives null for a missing window, and then there is nothing to refresh.
    if (auto *search = qobject_cast<TfrmSearch *>(m_windows.window(TWindowKind::Search)))
        search->refreshScopeCounts();
}
