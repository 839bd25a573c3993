/*
 * Searches the editor's own document and selects each match there, so the text cursor carries the
 * position from one search to the next. startFind() arms one search from the top and gives the
 * shared find dialog a callback into noteFindNext(), which uses that flag up. Printing stands
 * apart and reads the same document.
 */
#include "note/fNote.h"

#include "appearance/uColourThemes.h"
#include "i18n/uLanguage.h"
#include "note/fFindOnNoteDialog.h"
#include "note/uNoteEditor.h"
#include "note/uNotePrint.h"
#include "platform/uQtPrompt.h"

#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>

// Finding text in a note and printing it.

void TfrmNote::startFind()
{
    noteNotify(TNoteNotify::HideToolbar);
    m_findFromStart = true;
    m_ctx.session.setCurrentGroup(m_ctl.state().GroupID);
    TfrmFindOnNoteDialog::instance()->startFor(
            this, noteRect(), [this] { noteFindNext(); },
            ChooseColourTheme(m_ctx.general, m_ctx.session.currentGroup(), QString()),
            m_ctx.paths.SkinsFolder);
}

void TfrmNote::noteFindNext()
{
    TfrmFindOnNoteDialog *dialog = TfrmFindOnNoteDialog::instance();
    const QTextCursor before = m_editor->textCursor();
    QTextCursor from = before;
    // With the cursor at 40 and "ink" at 5, the first forward search starts at 0 and selects 5 to
    // 8; the next starts at 8.
    if (m_findFromStart) {
        m_findFromStart = false;
        from.movePosition(QTextCursor::Start);
    }
    // The text is looked for as it was typed: never as a pattern.
    const QTextCursor found = dialog->findText().isEmpty()
            ? QTextCursor()
            : m_editor->document()->find(
                    dialog->findText(), from,
                    TfrmFindOnNoteDialog::documentFlags(dialog->findOptions()));
    if (!found.isNull()) {
        m_editor->setTextCursor(found);
        m_editor->ensureCursorVisible();
        return;
    }
    m_editor->setTextCursor(before);
    // Queued because the dialog's own callback may be running this; an empty search text ends here
    // too.
    QMetaObject::invokeMethod(dialog, &QWidget::close, Qt::QueuedConnection);
    IPrompt &prompt = m_ctx.prompt ? *m_ctx.prompt : TQtPrompt::instance();
    prompt.notice(this,
                  LangText(QStringLiteral("captions"), QStringLiteral("CPT_SEARCHRESULTS"),
                           QStringLiteral("Search results")),
                  LangText(QStringLiteral("messages"), QStringLiteral("MSG_NOSEARCHRESULTS"),
                           QStringLiteral("No results found")));
}

void TfrmNote::printNote()
{
    noteNotify(TNoteNotify::HideToolbar);
    QPointer<TfrmNote> self(this);
    QPrinter printer(QPrinter::HighResolution);
    const bool chosen = NotePrint::askForPrinter(printer, this);
    // The note can be deleted while the printer dialog is open, so self is tested before any
    // member is read.
    if (!self || !chosen || m_closing)
        return;
    NotePrint::printDocument(*m_editor->document(), printer);
}
