/*
 * Hands a note's text to the send-mail callback of the context, taking the first text run as
 * subject and the runs as body. It stops early when there is no callback, or with a notice when
 * the mail settings are incomplete. Around the callback the note's row is marked so that hiding
 * all notes passes it by.
 */
#include "note/uNoteEMailFeature.h"

#include "i18n/uLanguage.h"
#include "note/uNoteContext.h"
#include "note/uNoteEditor.h"
#include "note/uNoteFeatureHost.h"
#include "note/uNoteTextRuns.h"
#include "platform/uQtPrompt.h"
#include "store/uNoteRecords.h"

#include <QGuiApplication>
#include <QTextDocument>

void TNoteEMailFeature::send()
{
    m_note.hideFormatToolbar();
    if (!m_ctx.sendEMail)
        return;
    const TEMailSettings &mail = m_ctx.email;
    // Trimmed, so a setting made of blanks counts as missing.
    if (mail.SMTPServer.trimmed().isEmpty() || mail.FromName.trimmed().isEmpty()
        || mail.FromAddress.trimmed().isEmpty()) {
        IPrompt &prompt = m_ctx.prompt ? *m_ctx.prompt : TQtPrompt::instance();
        prompt.notice(m_note.noteWindow(),
                      LangText(QStringLiteral("captions"), QStringLiteral("CPT_INFO"),
                               QStringLiteral("Information")),
                      LangText(QStringLiteral("messages"),
                               QStringLiteral("MSG_PLEASECONFIGEMAILSETTINGS"),
                               QStringLiteral("Please configure e-mail settings first")));
        return;
    }
    QString subject;
    QStringList body;
    const TNoteEditor *editor = m_note.noteEditor();
    if (const QTextDocument *document = editor ? editor->document() : nullptr) {
        subject = FirstTextRun(*document);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        body = NoteTextRuns(*document);
        QGuiApplication::restoreOverrideCursor();
    } else {
        // Reached when the note has no editor or document; the body then stays empty.
        subject = LangText(QStringLiteral("labels"), QStringLiteral("LBL_NOSUBJECT"),
                           QStringLiteral("no subject"));
    }

    // Hiding all notes leaves this one on screen while its dialog is open.
    // The context outlives the note, which may close meanwhile.
    TNoteContext &context = m_ctx;
    // Copied before the dialog opens: after sendEMail() returns, neither m_note nor a member of
    // this object may be used, as both can be gone.
    const QString noteId = m_note.noteId();
    ignoreStoreResult(context.records.setDontHide(noteId, true));
    context.sendEMail(m_note.noteWindow(), subject, body);
    // The database can be closed while the dialog is open, so it is asked again before the mark is
    // taken off.
    if (context.records.isDatabaseOpen())
        ignoreStoreResult(context.records.setDontHide(noteId, false));
}
