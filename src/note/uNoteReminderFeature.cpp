/*
 * Runs the reminder dialog for one note, then matches the note's icon and stacking to what holds
 * afterwards. The dialog call may outlive the note, so a guarded window pointer decides whether
 * the note is touched again.
 */
#include "note/uNoteReminderFeature.h"

#include "i18n/uLanguage.h"
#include "note/uNoteContext.h"
#include "note/uNoteEditor.h"
#include "note/uNoteFeatureHost.h"
#include "store/uNoteRecords.h"

#include <QPointer>

void TNoteReminderFeature::open()
{
    m_note.hideFormatToolbar();
    if (m_note.isLocked() || !m_ctx.openReminderDialog)
        return;
    QString subject = m_note.noteEditor()->firstItemText();
    if (subject.trimmed().isEmpty())
        subject = LangText(QStringLiteral("labels"), QStringLiteral("LBL_NOSUBJECT"),
                           QStringLiteral("no subject"));
    // A pinned note would cover its own dialog.
    INoteFeatureHost &note = m_note;
    const bool onTop = note.isPinned();
    if (onTop)
        note.SetStayOnTop(false);
    const QPointer<QWidget> window(note.noteWindow());
    const QString id = note.noteId();
    m_ctx.openReminderDialog(window, id, subject);
    // The note may have been closed while the dialog was open.
    if (!window)
        return;
    const std::optional<TNoteRow> row = m_ctx.records.readNoteRow(id);
    note.showReminderIcon(row && row->HasTask);
    // Asked again, so that a pin taken off while the dialog was up stays off.
    if (onTop && note.isPinned())
        note.SetStayOnTop(true);
}
