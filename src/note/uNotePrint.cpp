#include "note/uNotePrint.h"

#include "note/uSafeTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <memory>

namespace {
QPointer<QPrintDialog> &openDialog()
{
    static QPointer<QPrintDialog> dialog;
    return dialog;
}
} // namespace

namespace NotePrint {

QString jobTitle(const QTextDocument &document)
{
    const QTextBlock first = document.firstBlock();
    const QString line = first.isValid() ? first.text().trimmed() : QString();
    return line.isEmpty() ? QStringLiteral("QZ7 DudodiRedur") : line;
}

bool printDocument(const QTextDocument &document, QPrinter &printer)
{
    printer.setDocName(jobTitle(document));
    printer.setPageMargins(QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm),
                           QPageLayout::Millimeter);
    if (!printer.isValid())
        return false;

    // The copy is laid out on the printer itself, one page the size of the
    // printable area inside the margins; laid out for the screen instead,
    // the text would be scaled and QTextDocument would add margins and page
    // numbers of its own.
    std::unique_ptr<QTextDocument> copy = TSafeTextDocument::copyOf(document);
    copy->documentLayout()->setPaintDevice(&printer);
    copy->setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
    QTextFrameFormat root = copy->rootFrame()->frameFormat();
    root.setMargin(0);
    root.setPadding(0);
    // The skin's paper is the window's, not the note's: nothing behind the text.
    root.clearBackground();
    copy->rootFrame()->setFrameFormat(root);
    copy->print(&printer);
    return printer.printerState() != QPrinter::Error;
}

bool askForPrinter(QPrinter &printer, QWidget *note)
{
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, note);
    dialog->setObjectName(QStringLiteral("dlgPrint"));
    openDialog() = dialog;
    const int result = dialog->exec();
    delete dialog;
    return result == QDialog::Accepted;
}

bool dialogOpen()
{
    return !openDialog().isNull() && openDialog()->isVisible();
}

void closeOpenDialog()
{
    if (QPrintDialog *dialog = openDialog())
        dialog->reject();
}

} // namespace NotePrint
