#include "note/uNotePrintFeature.h"

#include "note/uNoteEditor.h"
#include "note/uNoteFeatureHost.h"
#include "note/uNotePrint.h"

#include <QPointer>
#include <QPrinter>
#include <QTextDocument>

void TNotePrintFeature::print()
{
    m_note.hideFormatToolbar();
    // The note, and this feature with it, may be gone when the dialog ends.
    INoteFeatureHost &note = m_note;
    const QPointer<QWidget> window(note.noteWindow());
    QPrinter printer(QPrinter::HighResolution);
    const bool chosen = NotePrint::askForPrinter(printer, window);
    if (!window || !chosen || note.isClosing())
        return;
    NotePrint::printDocument(*note.noteEditor()->document(), printer);
}
