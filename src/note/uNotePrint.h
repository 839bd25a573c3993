#pragma once

#include <QString>

class QPrinter;
class QTextDocument;
class QWidget;

// Printing a note: its text on paper (or into a PDF file) with 20 mm
// margins all round and without the skin's paper behind it.
namespace NotePrint {

inline constexpr double MarginMm = 20.0;

// The job's title: the note's first line.
QString jobTitle(const QTextDocument &document);

// Prints a copy of the document into the printer: the note's own document
// keeps its layout, and the copy is laid out for the printer's pages.
// False when the printer could not be started.
bool printDocument(const QTextDocument &document, QPrinter &printer);

// Shows the print dialog owned by the note; true when the user chose to
// print. While it is open it is the program's open print dialog, which
// closeOpenDialog() closes.
bool askForPrinter(QPrinter &printer, QWidget *note);

// Whether a print dialog is open; closes it as a cancel (the hide and save
// passes of all notes do, before they close or save notes).
bool dialogOpen();
void closeOpenDialog();

} // namespace NotePrint
