/*
 * Exercises searching in a note and printing it, from the note commands down to the finished PDF.
 * Search tests type into the shared find dialog and read the match back from the editor's
 * selection, while notices land in the fixture's prompt log. Print tests write a PDF without a
 * printer and inspect it with poppler's command-line tools as text, page count and picture.
 * Dialogs that block are answered by timers started beforehand.
 */
#include "HostileImages.h"
#include "NoteFixture.h"
#include "TestMain.h"
#include "note/fFindOnNoteDialog.h"
#include "note/uNoteEditor.h"
#include "note/uNotePrint.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTextCursor>
#include <QTextFrame>
#include <QTimer>

class TestNoteFindPrint : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;
    // Feeds the last two digits of the note ids: the first note gets 2026010101010101, the next
    // one ends in 02. The test object lives for the whole run, so the count goes on across tests
    // and ids do not repeat.
    int m_rows = 0;

    TfrmNote *openNote(const QString &html, const QRect &rect = QRect(100, 100, 300, 250))
    {
        const QString id =
                QStringLiteral("20260101010101%1").arg(++m_rows, 2, 10, QLatin1Char('0'));
        f->addRow({ .id = id, .rect = rect, .html = html });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, id);
        // The lambda absorbs the bare return that QTRY_VERIFY makes on failure, since this
        // function has to return a pointer.
        if (note)
            [&] { QTRY_VERIFY(note->creationFinished()); }();
        return note;
    }

    static TfrmFindOnNoteDialog *dialog() { return TfrmFindOnNoteDialog::instance(); }

    // Sets both boxes on each call, because the dialog is shared and would otherwise keep the
    // options of an earlier search.
    static void findNext(const QString &text, bool wholeWord = false, bool matchCase = false)
    {
        dialog()->edtFindWhat->setText(text);
        dialog()->chkWholeWord->setChecked(wholeWord);
        dialog()->chkMatchCase->setChecked(matchCase);
        dialog()->btnFind->click();
    }

    // The PDF's text, through poppler's pdftotext.
    static QString pdfText(const QString &pdf)
    {
        // The final "-" sends the text to standard output. On a timeout, or if the tool cannot
        // start, the result is empty and the callers' contains() checks fail.
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
        if (!p.waitForFinished(30000))
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    static int pdfPages(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), { pdf });
        p.waitForFinished(30000);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
        // Without a "Pages:" line, for instance when pdfinfo did not run, the result is -1, which
        // no expected page count matches.
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // The first page as a picture at the given resolution (pdftoppm).
    static QImage firstPage(const QString &pdf, int dpi)
    {
        // With -singlefile the tool adds only ".png" to this base name and no page number, so the
        // file to load is known in advance. If it was not written, the returned image is null,
        // which the callers check.
        const QString base = pdf + QStringLiteral(".page");
        QProcess p;
        p.start(QStringLiteral("pdftoppm"),
                { QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                  QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                  QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, base });
        p.waitForFinished(30000);
        return QImage(base + QStringLiteral(".png"));
    }

    // Allows 6 steps per channel for small shifts in rendering: 250 and 244 count as the same, 250
    // and 243 do not.
    static bool near(QColor a, QColor b)
    {
        return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6
                && qAbs(a.blue() - b.blue()) <= 6;
    }

private slots:
    void init() { f = std::make_unique<NoteFixture>(); }
    void cleanup()
    {
        // The notes were created with the fixture's context, so they have to go before the fixture
        // does. This also runs after each data row, which keeps notes and logged prompts from
        // leaking into the next.
        for (TfrmNote *n : openNoteWindows())
            delete n;
        f.reset();
    }

    void aWordFoundOnceThenNoMore()
    {
        TfrmNote *note = openNote(QStringLiteral("<p>alpha beta gamma</p>"));
        note->runNoteCommand(TNoteCommand::FindText);
        QVERIFY(dialog()->isVisible());
        QCOMPARE(dialog()->target(), note);
        // The spaces around the word are dropped before searching; otherwise the selection would
        // include them. The match starts at 6, after the five letters of "alpha" and a space.
        findNext(QStringLiteral(" beta "));
        QCOMPARE(note->editor()->textCursor().selectedText(), QStringLiteral("beta"));
        QCOMPARE(note->editor()->textCursor().selectionStart(), 6);
        QCOMPARE(f->prompt.log.size(), 0);

        // The search goes on from the current match and does not wrap round, so the single "beta"
        // is not found a second time and the notice appears.
        findNext(QStringLiteral("beta"));
        QCOMPARE(f->prompt.count(ScriptedPrompt::Kind::Notice), 1);
        QCOMPARE(f->prompt.log.last().caption, QStringLiteral("Search results"));
        QCOMPARE(f->prompt.log.last().text, QStringLiteral("No results found"));
        QTRY_VERIFY(!dialog()->isVisible());
        // The caret stays on the match.
        QCOMPARE(note->editor()->textCursor().selectionStart(), 6);
        QCOMPARE(note->editor()->textCursor().selectedText(), QStringLiteral("beta"));

        // Opened again: an empty field, and the search starts from the top.
        note->runNoteCommand(TNoteCommand::FindText);
        QVERIFY(dialog()->edtFindWhat->text().isEmpty());
        QVERIFY(dialog()->findText().isEmpty());
        // "alpha" lies before the caret left at 6, so finding it shows that reopening the dialog
        // restarts the search at the top.
        findNext(QStringLiteral("alpha"));
        QCOMPARE(note->editor()->textCursor().selectionStart(), 0);
    }

    void options_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<int>("at"); // -1: not found
        // Offsets used by the rows: "category" starts at 0, "Cat" at 9, "cat" at 13 and ".*[(" at
        // 18.
        const QString text = QStringLiteral("category Cat cat a.*[(b");
        QTest::newRow("plain finds inside a word") << text << "cat" << false << false << 0;
        QTest::newRow("whole word skips category") << text << "cat" << true << false << 9;
        QTest::newRow("case and whole word") << text << "cat" << true << true << 13;
        QTest::newRow("case only") << text << "Cat" << false << true << 9;
        QTest::newRow("no such word") << text << "dog" << false << false << -1;
        QTest::newRow("pattern characters are text") << text << ".*[(" << false << false << 18;
        // As a regular expression this would match "abc"; taken as plain text it is not there.
        QTest::newRow("pattern that would match all") << "abc"
                                                      << ".*" << false << false << -1;
        // The 300 letters hold the 256 searched for, starting at 0. The length check in options()
        // would show a search text that had been cut short.
        QTest::newRow("256 characters") << QString(300, u'q') + QStringLiteral(" end")
                                        << QString(256, u'q') << false << false << 0;
    }
    void options()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(bool, wholeWord);
        QFETCH(bool, matchCase);
        QFETCH(int, at);
        // Escaping keeps the row's text literal, so the offsets in the "at" column still hold if a
        // row contains < or &.
        TfrmNote *note = openNote(QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
        note->runNoteCommand(TNoteCommand::FindText);
        findNext(find, wholeWord, matchCase);
        if (at < 0) {
            QCOMPARE(f->prompt.count(ScriptedPrompt::Kind::Notice), 1);
            QVERIFY(!note->editor()->textCursor().hasSelection());
        } else {
            QCOMPARE(f->prompt.log.size(), 0);
            QCOMPARE(note->editor()->textCursor().selectionStart(), at);
            // Compares lengths and not the words, because a search that ignores case may select
            // "Cat" for "cat".
            QCOMPARE(note->editor()->textCursor().selectedText().size(), find.size());
        }
    }

    void theDialogGoesWithTheNoteThatOpensIt()
    {
        TfrmNote *first =
                openNote(QStringLiteral("<p>only in the first</p>"), QRect(50, 50, 300, 250));
        TfrmNote *second = openNote(QStringLiteral("<p>the second holds zebra</p>"),
                                    QRect(500, 300, 400, 300));
        first->runNoteCommand(TNoteCommand::FindText);
        // Kept to show that the second note takes over this same dialog object and that closing
        // that note does not replace it.
        TfrmFindOnNoteDialog *made = dialog();
        second->runNoteCommand(TNoteCommand::FindText);
        QCOMPARE(dialog(), made); // one dialog for the run
        QCOMPARE(dialog()->target(), second);
        QCOMPARE(dialog()->parentWidget(), second);
        // Centred on the note: left = 500 + 400/2 - 461/2, top = 300 + 300/2 - 93/2.
        QCOMPARE(dialog()->pos(), QPoint(470, 404));
        findNext(QStringLiteral("zebra"));
        QCOMPARE(second->editor()->textCursor().selectedText(), QStringLiteral("zebra"));
        QVERIFY(!first->editor()->textCursor().hasSelection());

        // The note that holds it closes; the dialog lives on for the next.
        QPointer<TfrmNote> guard(second);
        // The dialog is a child of this note by now, and Qt deletes children along with their
        // parent. It therefore has to be detached before the note goes, or the pointer kept in
        // made would dangle.
        second->close();
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(TfrmFindOnNoteDialog::existing(), made);
        first->runNoteCommand(TNoteCommand::FindText);
        findNext(QStringLiteral("first"));
        QCOMPARE(first->editor()->textCursor().selectedText(), QStringLiteral("first"));
    }

    // The note's text on paper: a PDF made without any printer holds the
    // text, 20 mm of blank margin, and nothing of the skin's paper colour
    // even where the document itself asked for it as its background.
    void printsTheTextWithoutThePaper()
    {
        TfrmNote *note = openNote(QStringLiteral("<p>placeholder</p>"));
        const QColor paper = f->skins->noteBackgroundColor();
        QVERIFY(paper.isValid());
        // The background colour comes from the skin at run time, so the document is built here and
        // replaces the placeholder text.
        note->loadDocumentData(
                QStringLiteral("<html><body bgcolor=\"%1\"><p>Printed words of the note</p>"
                               "<p>second line</p></body></html>")
                        .arg(paper.name())
                        .toUtf8());
        // Makes sure the document really carries the background. Without it, finding no paper
        // colour on the page would prove nothing.
        QVERIFY(note->editor()->document()->rootFrame()->frameFormat().hasProperty(
                QTextFormat::BackgroundBrush));

        const QString pdf = f->m_env.root() + QStringLiteral("/note.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(NotePrint::printDocument(*note->editor()->document(), printer));
        // The job's name is taken from the first paragraph alone, not from the whole text.
        QCOMPARE(printer.docName(), QStringLiteral("Printed words of the note"));

        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Printed words of the note")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("second line")));
        QCOMPARE(pdfPages(pdf), 1);

        const int dpi = 40;
        const QImage page = firstPage(pdf, dpi);
        QVERIFY(!page.isNull());
        // 20 / 25.4 * 40 is 31.49, cut to 31 pixels. With the 2 pixels of slack below, ink at x or
        // y under 29 fails the test.
        const int margin = int(20 / 25.4 * dpi); // 20 mm in pixels
        bool inked = false;
        // Samples every second pixel both ways, which is enough to hit a filled background while
        // keeping the loop short.
        for (int y = 0; y < page.height(); y += 2) {
            for (int x = 0; x < page.width(); x += 2) {
                const QColor c = page.pixelColor(x, y);
                QVERIFY2(!near(c, paper),
                         qPrintable(QStringLiteral("paper at %1,%2").arg(x).arg(y)));
                // Text at this low resolution is blurred into greys, so anything darker than a
                // lightness of 160 counts as ink.
                const bool ink = c.lightness() < 160;
                if (x < margin - 2 || y < margin - 2 || x > page.width() - margin + 2)
                    QVERIFY2(!ink,
                             qPrintable(QStringLiteral("ink in margin at %1,%2").arg(x).arg(y)));
                inked = inked || ink;
            }
        }
        // A blank page would pass both checks in the loop; this one requires that something was
        // printed.
        QVERIFY(inked);
        // The note on the screen keeps its own layout.
        QVERIFY(note->editor()->document()->pageSize().width() < 2000);
    }

    // Printing lays the text out again on its own copy: that copy reads no
    // file or URL either, and embedded pictures print.
    void printingReadsNoReferencedFile_data() { HostileImages::addRows(); }
    void printingReadsNoReferencedFile()
    {
        QFETCH(QString, how);
        QFETCH(QString, kind);
        QFETCH(bool, shown);
        HostileImages images(f->m_env.root() + QStringLiteral("/refs"));
        TfrmNote *note = openNote(QStringLiteral("<p>placeholder</p>"));
        note->loadDocumentData(images.html(how, kind).toUtf8());
        const QString pdf = f->m_env.root() + QStringLiteral("/refs.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(NotePrint::printDocument(*note->editor()->document(), printer));
        const QImage page = firstPage(pdf, 60);
        QVERIFY(!page.isNull());
        const int red = HostileImages::redPixels(page);
        // Embedded pictures must leave at least 50 red pixels and referenced ones fewer than 10.
        // The gap keeps a few stray pixels from deciding, and a count from 10 to 49 fails either
        // way.
        if (shown)
            QVERIFY2(red >= 50, qPrintable(QString::number(red)));
        else
            QVERIFY2(red < 10, qPrintable(QString::number(red)));
        // The picture cannot show a request whose answer was never drawn, so the HTTP side is
        // checked on its own.
        QVERIFY(!images.httpAsked());
    }

    void printsLongNotesAndTables_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("minPages");
        QTest::addColumn<QString>("lastText");
        QString lines;
        for (int i = 1; i <= 2500; ++i)
            lines += QStringLiteral("<p>line %1</p>").arg(i);
        QTest::newRow("fifty pages") << lines << 40 << "line 2500";
        QTest::newRow("only a table")
                << "<table border=1><tr><td>cell one</td><td>cell two</td></tr></table>" << 1
                << "cell two";
    }
    void printsLongNotesAndTables()
    {
        QFETCH(QString, html);
        QFETCH(int, minPages);
        QFETCH(QString, lastText);
        // A plain document without a note or editor around it: printing needs nothing but the
        // document and a printer.
        QTextDocument document;
        document.setHtml(html);
        const QString pdf = f->m_env.root() + QStringLiteral("/long.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(NotePrint::printDocument(document, printer));
        QVERIFY(pdfPages(pdf) >= minPages);
        QVERIFY(pdfText(pdf).contains(lastText));
    }

    // The dialog's print-to-file choice needs no printer; a cancelled
    // dialog, or one the hide pass closes, prints nothing.
    void printDialogToFileAndCancel()
    {
        QWidget owner;
        const QString pdf = f->m_env.root() + QStringLiteral("/chosen.pdf");
        QPrinter printer(QPrinter::HighResolution);
        // No output format is set here: QPrinter chooses PDF from the .pdf suffix, which the check
        // after the dialog confirms.
        printer.setOutputFileName(pdf);
        // Started first because askForPrinter blocks until the dialog closes. The lambda then runs
        // inside the dialog's own event loop, where dialogOpen() must be true and the print dialog
        // is the active modal widget.
        QTimer::singleShot(100, [] {
            QVERIFY(NotePrint::dialogOpen());
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->accept();
        });
        QVERIFY(NotePrint::askForPrinter(printer, &owner));
        QVERIFY(!NotePrint::dialogOpen());
        QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(printer.outputFileName(), pdf);

        TfrmNote *note = openNote(QStringLiteral("<p>never printed</p>"));
        // Closes the dialog from outside, as the hide pass does. The Print command has to come
        // back from this as from a cancel; if the dialog stayed open, the next line would never
        // return.
        QTimer::singleShot(100, [] { NotePrint::closeOpenDialog(); });
        note->runNoteCommand(TNoteCommand::Print);
        QVERIFY(!NotePrint::dialogOpen());
        // Accepting the first dialog only set up the printer and the second was closed, so neither
        // may have produced the file.
        QVERIFY(!QFile::exists(pdf));
    }
};

DD_TEST_MAIN(TestNoteFindPrint)
#include "tst_note_findprint.moc"
