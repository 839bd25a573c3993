#pragma once

#include <QString>
#include <QStringList>

class QTextDocument;

// A note's text as the runs it is made of: a run of text in one format is
// one line, a paragraph of mixed formats gives several, an empty paragraph
// and a picture give an empty line. This is how a note goes out as plain
// text (an e-mail's body) and where its subject comes from.
QStringList NoteTextRuns(const QTextDocument &document);
// The text of the first run (empty when the first paragraph is).
QString FirstTextRun(const QTextDocument &document);
