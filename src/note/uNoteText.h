#pragma once

#include "store/uNoteRunTextsStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTextDocument;
class TSafeTextDocument;

// A note's text as it is stored (RVFData) and the search form derived from
// it. No widgets: the search rebuilds the form of notes that are not open.
namespace NoteText {
// Which derivation runTexts() is; raise it whenever the derivation changes,
// so that entries stored by an older program are made again.
inline constexpr int RunTextsFormat = 1;

// Fills the document from stored text the way a note window loads it: rich
// text as such, anything else as plain text. Only a TSafeTextDocument is
// taken: the text may name files that must not be read.
void load(TSafeTextDocument &document, const QByteArray &data);
// The document as it is stored: its rich text (HTML), as UTF-8.
QByteArray save(const QTextDocument &document);

// The text of each run of the document in order: a run is a stretch of text
// of one format inside one paragraph. Pictures and other objects are not
// text and are left out.
QStringList runs(const QTextDocument &document);

// The search form: the runs, case-folded, one after another with a NUL
// between them, as UTF-16.
TNoteRunTexts runTexts(const QTextDocument &document);
TNoteRunTexts runTextsOf(const QByteArray &storedText);
} // namespace NoteText
