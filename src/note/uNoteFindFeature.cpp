/*
 * Searches one note's text on behalf of the shared find dialog. start() gives the dialog a
 * callback into findNext(), which reads the search text and options back from the dialog and moves
 * the editor's selection to the match. The destructor has to detach the dialog, because that
 * callback holds a pointer to this object.
 */
#include "note/uNoteFindFeature.h"

#include "appearance/uColourThemes.h"
#include "i18n/uLanguage.h"
#include "note/fFindOnNoteDialog.h"
#include "note/uNoteContext.h"
#include "note/uNoteEditor.h"
#include "note/uNoteFeatureHost.h"
#include "platform/uQtPrompt.h"

#include <QTextCursor>
#include <QTextDocument>

TNoteFindFeature::TNoteFindFeature(INoteFeatureHost &note, TNoteContext &context)
    : m_note(note), m_ctx(context)
{
}

TNoteFindFeature::~TNoteFindFeature()
{
    TfrmFindOnNoteDialog::noteClosing(m_note.noteWindow());
}

void TNoteFindFeature::start()
{
    m_note.hideFormatToolbar();
    m_fromStart = true;
    // Set before the theme is chosen below, which reads the current group back from the session.
    m_ctx.session.setCurrentGroup(m_note.noteGroupId());
    TfrmFindOnNoteDialog::instance()->startFor(
            m_note.noteWindow(), m_note.noteRect(), [this] { findNext(); },
            ChooseColourTheme(m_ctx.general, m_ctx.session.currentGroup(), QString()),
            m_ctx.paths.SkinsFolder);
}

void TNoteFindFeature::findNext()
{
    TfrmFindOnNoteDialog *dialog = TfrmFindOnNoteDialog::instance();
    TNoteEditor *editor = m_note.noteEditor();
    const QTextCursor before = editor->textCursor();
    // The search start is a copy, so moving it to the top leaves the user's caret alone until a
    // match is found.
    QTextCursor from = before;
    if (m_fromStart) {
        // Cleared at once, so later searches go on from the caret.
        m_fromStart = false;
        from.movePosition(QTextCursor::Start);
    }
    // The text is looked for as it was typed: never as a pattern.
    const QTextCursor found = dialog->findText().isEmpty()
            ? QTextCursor()
            : editor->document()->find(dialog->findText(), from,
                                       TfrmFindOnNoteDialog::documentFlags(dialog->findOptions()));
    // Null when no match is left and also when the search text is empty; both end in the notice
    // below.
    if (!found.isNull()) {
        // The match becomes the selection, and the next search starts behind it: in "one two one"
        // the first match covers 0 to 3 and the next one forward 8 to 11.
        editor->setTextCursor(found);
        editor->ensureCursorVisible();
        return;
    }
    editor->setTextCursor(before);
    // Queued because this runs inside the dialog's own callback; the dialog closes once an event
    // loop has control again.
    QMetaObject::invokeMethod(dialog, &QWidget::close, Qt::QueuedConnection);
    IPrompt &prompt = m_ctx.prompt ? *m_ctx.prompt : TQtPrompt::instance();
    prompt.notice(m_note.noteWindow(),
                  LangText(QStringLiteral("captions"), QStringLiteral("CPT_SEARCHRESULTS"),
                           QStringLiteral("Search results")),
                  LangText(QStringLiteral("messages"), QStringLiteral("MSG_NOSEARCHRESULTS"),
                           QStringLiteral("No results found")));
}
