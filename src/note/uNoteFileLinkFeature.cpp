/*
 * Lets the user pick an existing file and inserts a link to it at the note's caret. The note may
 * close while the dialog runs, so it is checked again before its text is touched.
 */
#include "note/uNoteFileLinkFeature.h"

#include "i18n/uLanguage.h"
#include "note/uNoteEditor.h"
#include "note/uNoteFeatureHost.h"
#include "note/uNoteLinks.h"
#include "platform/uFileDialogs.h"
#include "platform/uStartFolders.h"

#include <QFileDialog>
#include <QPointer>
#include <QTextCursor>

void TNoteFileLinkFeature::insert()
{
    m_note.hideFormatToolbar();
    // With this local reference, nothing after the dialog reads a member of this object.
    INoteFeatureHost &note = m_note;
    auto *dialog = new QFileDialog(note.noteWindow(),
                                   LangText(QStringLiteral("captions"),
                                            QStringLiteral("CPT_SELECTFILETOLINK"),
                                            QStringLiteral("Please select a file to link")),
                                   StartFolders::start());
    dialog->setObjectName(QStringLiteral("dlgLinkToFile"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The dialog goes with the note if the note is closed meanwhile.
    const QPointer<QWidget> window(note.noteWindow());
    const QString file = FileDialogs::runAndDelete(dialog);
    if (file.isEmpty())
        return;
    // The folder is remembered even if the note has closed meanwhile.
    StartFolders::remember(file);
    // The window is tested first, since the note may be asked whether it is closing only while its
    // window still exists.
    if (!window || note.isClosing())
        return;
    TNoteEditor *editor = note.noteEditor();
    QTextCursor cursor = editor->textCursor();
    NoteLinks::InsertFileLink(cursor, file);
    editor->setTextCursor(cursor);
    editor->setFocus();
}
