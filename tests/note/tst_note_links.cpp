/*
 * Drives a real note editor with key, mouse and clipboard events and checks which parts of its
 * text become links, where they point and what a click opens. The helpers above the class turn a
 * document into lists of strings, so that a test can compare all its links at once, and send text
 * as keys or through the clipboard. Each test gets a new editor from init(), and a recorder there
 * collects the opened targets in m_opened. Two tests use whole notes instead, to cover saving with
 * reopening and the command that links a file.
 */
#include "NoteFixture.h"
#include "TestMain.h"
#include "note/uNoteEditor.h"
#include "note/uNoteLinks.h"
#include "platform/uShellExecThr.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

using namespace NoteLinks;

namespace {

// Every link run of the document as "text=tag", in order.
QStringList linkRuns(const QTextDocument *doc)
{
    // Neighbouring fragments with the same target are joined, because a link whose text has mixed
    // formatting is stored as several fragments. For example, "ab" and "cd" with target T become
    // "abcd=T".
    QStringList runs;
    // No fragment starts at -1, so the first link always opens a new entry and runs.last() is not
    // called on an empty list.
    int lastEnd = -1;
    QString lastTag;
    // Walking the blocks also reaches those inside table cells. Two links on either side of a
    // block boundary are not joined, since the separator takes up a position between them.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat fmt = f.charFormat();
            if (!fmt.isAnchor())
                continue;
            if (f.position() == lastEnd && fmt.anchorHref() == lastTag) {
                const qsizetype eq = runs.last().lastIndexOf(QLatin1Char('='));
                // The new text goes in front of the equals sign, which keeps the target at the end
                // of the entry.
                runs.last().insert(eq, f.text());
            } else {
                runs << f.text() + QLatin1Char('=') + fmt.anchorHref();
            }
            lastEnd = f.position() + f.length();
            lastTag = fmt.anchorHref();
        }
    }
    return runs;
}

// The runs of one block as the user sees them: text and whether it is a link.
QStringList blockRuns(const QTextBlock &block)
{
    QStringList runs;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        const QTextCharFormat fmt = f.charFormat();
        // Unlike linkRuns(), this keeps plain text too and does not join anything, so the brackets
        // show exactly where a link begins and ends.
        runs << (fmt.isAnchor() ? QStringLiteral("[%1]") : QStringLiteral("%1")).arg(f.text());
    }
    return runs;
}

// A link needs the target as well as the look; text that is merely blue and underlined does not
// count, nor does a target without the formatting.
bool looksLikeLink(const QTextCharFormat &fmt)
{
    return fmt.isAnchor() && fmt.fontUnderline()
            && fmt.foreground().color() == QColor::fromRgb(LinkColor);
}

// Types text as keys; "\n" is Enter and "\t" Tab.
void type(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(w, Qt::Key_Return);
        else if (c == QLatin1Char('\t'))
            QTest::keyClick(w, Qt::Key_Tab);
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Goes through the system clipboard, which takes ownership of the data. Callers create it with
// new, must not delete it, and need a new object for each paste.
void paste(TNoteEditor &editor, QMimeData *mime)
{
    QGuiApplication::clipboard()->setMimeData(mime);
    editor.paste();
}

void pastePlain(TNoteEditor &editor, const QString &text)
{
    auto *mime = new QMimeData;
    mime->setText(text);
    paste(editor, mime);
}

} // namespace

// Links in a note's text: made while typing and pasting, kept in step with
// edits, opened on a click, and stored with the note.
class TestNoteLinks : public QObject
{
    Q_OBJECT

    std::unique_ptr<TNoteEditor> m_editor;
    // Targets in the order they were opened, each with its mode. Cleared in init(), so a test sees
    // only its own clicks.
    QList<QPair<QString, TShellExecuteMode>> m_opened;

private slots:
    void init()
    {
        m_editor = std::make_unique<TNoteEditor>();
        m_editor->resize(400, 300);
        m_editor->show();
        // Tests read cursor rectangles and click at them, which needs a window that is really
        // shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
        m_opened.clear();
        TShellExecuteThread::setRecorder([this](const QString &target, TShellExecuteMode mode) {
            m_opened.append({ target, mode });
        });
    }
    void cleanup()
    {
        // The recorder holds a pointer to this test object, so it is removed after each test and
        // does not outlive it.
        TShellExecuteThread::setRecorder({});
        m_editor.reset();
    }

    void typedAddresses_data();
    void typedAddresses();
    void typingInTableCell();
    void typedLinkKeepsTypingFormat();
    void pastedText_data();
    void pastedText();
    void pasteScansOnlyThePastedText();
    void richPasteIsNotScanned();
    void imageOnlyClipboardIsNotPasted();
    void linkAddressesInDocumentCoversTableCells();
    void editedLinkText_data();
    void editedLinkText();
    void emptiedLinkTypesPlain();
    void insertFileLink();
    void clickOpensLink_data();
    void clickOpensLink();
    void pointerIsHandOverLinks();
    void linksSurviveSaveAndReopen();
    void insertLinkToFileCommand();
    void largeAndOddInput();
};

// Typing makes a link when a delimiter follows the address: space, comma, semicolon, closing
// bracket, quote, tab or Enter. The mark itself stays outside the link.
void TestNoteLinks::typedAddresses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("links");

    QTest::newRow("address before comma")
            << "see www.example.com, more" << QStringList { "www.example.com=www.example.com" };
    QTest::newRow("in round brackets, caret after bracket")
            << "(http://example.com) x" << QStringList { "http://example.com=http://example.com" };
    // A prefix with nothing after it is not an address, even though a delimiter follows.
    QTest::newRow("prefix alone") << "www. " << QStringList {};
    QTest::newRow("e-mail gets mailto")
            << "bob@example.com " << QStringList { "bob@example.com=mailto:bob@example.com" };
    // Typed text is judged more loosely than pasted text: a host without a dot is linked here but
    // stays plain in pastedText_data().
    QTest::newRow("no dot when typed")
            << "http://intranet " << QStringList { "http://intranet=http://intranet" };
    QTest::newRow("semicolon") << "www.a.example;" << QStringList { "www.a.example=www.a.example" };
    QTest::newRow("tab") << "www.a.example\tb" << QStringList { "www.a.example=www.a.example" };
    QTest::newRow("enter") << "www.a.example\nb" << QStringList { "www.a.example=www.a.example" };
    QTest::newRow("typographic quotes") << QString::fromUtf8("\u201Cwww.q.example\u201D ")
                                        << QStringList { "www.q.example=www.q.example" };
    // Without a delimiter the address may still grow, so nothing is linked yet.
    QTest::newRow("no delimiter yet") << "x www.a.example" << QStringList {};
    QTest::newRow("callto") << "callto:bob " << QStringList { "callto:bob=callto:bob" };
    QTest::newRow("non-Latin e-mail")
            << QString::fromUtf8("Ünï@exämple.org ")
            << QStringList { QString::fromUtf8("Ünï@exämple.org=mailto:Ünï@exämple.org") };
    QTest::newRow("two addresses")
            << "a.b@c.de and ftp.example.org "
            << QStringList { "a.b@c.de=mailto:a.b@c.de", "ftp.example.org=ftp.example.org" };
    QTest::newRow("plain words") << "just some words, here; " << QStringList {};
}

void TestNoteLinks::typedAddresses()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, links);
    type(m_editor.get(), typed);

    QString expectedText = typed;
    // Enter starts a new block, which the raw text shows as a paragraph separator and not as a
    // newline.
    expectedText.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
    // Everything typed is there in order: a dropped closing mark did not
    // leave the caret before it.
    QCOMPARE(m_editor->document()->toRawText(), expectedText);
    QCOMPARE(linkRuns(m_editor->document()), links);
    // Comparing the targets says nothing about the look, so each anchor is also checked for colour
    // and underline.
    for (QTextBlock b = m_editor->document()->begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                QVERIFY(looksLikeLink(it.fragment().charFormat()));
}

void TestNoteLinks::typingInTableCell()
{
    QTextCursor c = m_editor->textCursor();
    // Inserting a table leaves the cursor in its first cell; handing that cursor back to the
    // editor makes the keys land there.
    c.insertTable(1, 2);
    m_editor->setTextCursor(c); // in the first cell
    type(m_editor.get(), QStringLiteral("www.cell.example "));
    QCOMPARE(linkRuns(m_editor->document()), QStringList { "www.cell.example=www.cell.example" });
    // Making the link must not push the caret out of the cell.
    QVERIFY(m_editor->textCursor().currentTable());
}

void TestNoteLinks::typedLinkKeepsTypingFormat()
{
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    m_editor->mergeCurrentCharFormat(bold);
    type(m_editor.get(), QStringLiteral("www.a.example next"));
    QTextCursor c(m_editor->document());
    // The character count includes the final block separator, so one less is the last position. A
    // cursor reports the format of the character before it, here the last letter of "next".
    c.setPosition(m_editor->document()->characterCount() - 1);
    QVERIFY(!c.charFormat().isAnchor());
    QVERIFY(!c.charFormat().fontUnderline());
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
    // Inside the link the bold set before typing must survive as well, so the link style is added
    // to the format and does not replace it.
    c.setPosition(3);
    QVERIFY(c.charFormat().isAnchor());
    QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
}

void TestNoteLinks::pastedText_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QStringList>("runs"); // of the first block; [link]

    QTest::newRow("word address word") << "word http://a.example word"
                                       << QStringList { "word ", "[http://a.example]", " word" };
    QTest::newRow("no dot when pasted")
            << "see http://intranet now" << QStringList { "see http://intranet now" };
    QTest::newRow("brackets and quotes are delimiters")
            << "(www.a.example) 'bob@b.example'"
            << QStringList { "(", "[www.a.example]", ") '", "[bob@b.example]", "'" };
    QTest::newRow("comma and semicolon")
            << "www.a.example,www.b.example;x"
            << QStringList { "[www.a.example]", ",", "[www.b.example]", ";x" };
    // Pasted text ends at the first NUL, so the second address must not arrive at all, not even as
    // plain text.
    QTest::newRow("up to the first NUL")
            << QStringLiteral("www.a.example") + QChar(0) + QStringLiteral(" www.b.example")
            << QStringList { "[www.a.example]" };
    // The last address has nothing after it and is still linked: the end of a paste counts as a
    // delimiter, unlike the end of typed text.
    QTest::newRow("only link words") << "www.a.example www.b.example"
                                     << QStringList { "[www.a.example]", " ", "[www.b.example]" };
}

void TestNoteLinks::pastedText()
{
    QFETCH(QString, pasted);
    QFETCH(QStringList, runs);
    pastePlain(*m_editor, pasted);
    QCOMPARE(blockRuns(m_editor->document()->firstBlock()), runs);
    // One editing operation: one undo takes the paste away.
    m_editor->undo();
    // If inserting the text and adding the links were separate steps, one undo would remove the
    // links alone and leave the text behind.
    QVERIFY(m_editor->document()->isEmpty());
}

void TestNoteLinks::pasteScansOnlyThePastedText()
{
    // An address typed without a delimiter stays as it is; the pasted one
    // (same format, so one run with it) is linked on its own.
    type(m_editor.get(), QStringLiteral("www.typed.example "));
    QCOMPARE(linkRuns(m_editor->document()), QStringList { "www.typed.example=www.typed.example" });
    type(m_editor.get(), QStringLiteral("www.b.example"));
    // The paste starts with a space, which would complete the typed address if the scan reached
    // back before the pasted part.
    pastePlain(*m_editor, QStringLiteral(" then www.pasted.example"));
    QCOMPARE(linkRuns(m_editor->document()),
             (QStringList { "www.typed.example=www.typed.example",
                            "www.pasted.example=www.pasted.example" }));
}

// Text that arrives with formatting brings its own links, so addresses in it stay plain. Offering
// HTML or RTF next to the plain text is enough to turn the scan off.
void TestNoteLinks::richPasteIsNotScanned()
{
    auto *mime = new QMimeData;
    mime->setHtml(QStringLiteral("<p>see www.example.com now</p>"));
    mime->setText(QStringLiteral("see www.example.com now"));
    paste(*m_editor, mime);
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("see www.example.com now"));
    QVERIFY(linkRuns(m_editor->document()).isEmpty());

    m_editor->clear();
    // The first object now belongs to the clipboard, so the second paste needs its own.
    mime = new QMimeData;
    mime->setData(QStringLiteral("text/rtf"), "{\\rtf1 see www.example.com}");
    mime->setText(QStringLiteral("see www.example.com"));
    paste(*m_editor, mime);
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("see www.example.com"));
    QVERIFY(linkRuns(m_editor->document()).isEmpty());
}

void TestNoteLinks::imageOnlyClipboardIsNotPasted()
{
    type(m_editor.get(), QStringLiteral("text"));
    auto *mime = new QMimeData;
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    mime->setImageData(picture);
    QGuiApplication::clipboard()->setMimeData(mime);
    QVERIFY(!m_editor->canPaste());
    // Calling paste() directly must refuse the image too, since a caller need not ask canPaste()
    // first.
    m_editor->paste();
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("text"));
}

void TestNoteLinks::linkAddressesInDocumentCoversTableCells()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("before www.out.example"));
    QTextTable *table = c.insertTable(2, 2);
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("in x@cell.example here"));
    // After insertTable() the cursor is inside the first cell. Moving to the end puts the next
    // text behind the table.
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("after"));

    // The result tells whether anything changed. Both addresses are found although no delimiter
    // follows the first one but the end of its block, and the second lies in the last cell.
    QVERIFY(LinkAddressesInDocument(&doc));
    QCOMPARE(linkRuns(&doc),
             (QStringList { "www.out.example=www.out.example",
                            "x@cell.example=mailto:x@cell.example" }));
    // Already links: nothing changes a second time.
    QVERIFY(!LinkAddressesInDocument(&doc));
}

void TestNoteLinks::editedLinkText_data()
{
    QTest::addColumn<QString>("typed"); // makes the link
    QTest::addColumn<int>("caret"); // where the edit happens
    QTest::addColumn<QString>("keys"); // "<" is Backspace, ">" Delete
    QTest::addColumn<QStringList>("links");

    // Position 11 is right after the second word of the address. The link's target equalled its
    // text, so it follows the edit.
    QTest::newRow("web address retargets") << "www.example.com " << 11 << "s"
                                           << QStringList { "www.examples.com=www.examples.com" };
    // A caret of -1 selects the paste branch of the test, which works out the expected link
    // itself; the empty list here is not used.
    QTest::newRow("typed at the end of a link") << "www.example.com" << -1 << "x" << QStringList {};
    // Four Backspaces from position 7 leave only "www", which is no address any more, so the link
    // goes away.
    QTest::newRow("into a plain word unlinks") << "www.a.b " << 7 << "<<<<" << QStringList {};
    QTest::newRow("delete key retargets")
            << "www.abc.example " << 5 << ">" << QStringList { "www.ac.example=www.ac.example" };
    // The target differs from the text by its mailto prefix, so it is left alone while the visible
    // name grows from "bob" to "bobby".
    QTest::newRow("e-mail keeps its target")
            << "bob@example.com " << 3 << "by"
            << QStringList { "bobby@example.com=mailto:bob@example.com" };
}

void TestNoteLinks::editedLinkText()
{
    QFETCH(QString, typed);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QStringList, links);
    if (caret < 0) {
        // A link made by a paste, caret at its end: typing on extends it.
        pastePlain(*m_editor, typed);
        // Typed at the end, the key becomes part of the link, and text and target both grow by it.
        links = QStringList { typed + keys + QLatin1Char('=') + typed + keys };
    } else {
        type(m_editor.get(), typed);
        QTextCursor c = m_editor->textCursor();
        c.setPosition(caret);
        m_editor->setTextCursor(c);
    }
    for (const QChar k : keys) {
        if (k == QLatin1Char('<'))
            QTest::keyClick(m_editor.get(), Qt::Key_Backspace);
        else if (k == QLatin1Char('>'))
            QTest::keyClick(m_editor.get(), Qt::Key_Delete);
        else
            type(m_editor.get(), QString(k));
    }
    QCOMPARE(linkRuns(m_editor->document()), links);
}

void TestNoteLinks::emptiedLinkTypesPlain()
{
    pastePlain(*m_editor, QStringLiteral("www.a.example"));
    // The address has 13 characters, so this removes exactly the whole link.
    for (int i = 0; i < 13; ++i)
        QTest::keyClick(m_editor.get(), Qt::Key_Backspace);
    QVERIFY(m_editor->document()->isEmpty());
    // The caret may still carry the format of the deleted link. Without a reset, the new word
    // would come out underlined and point to the old target.
    type(m_editor.get(), QStringLiteral("plain"));
    QVERIFY(linkRuns(m_editor->document()).isEmpty());
    QVERIFY(!m_editor->textCursor().charFormat().fontUnderline());
}

void TestNoteLinks::insertFileLink()
{
    // Quotes, spaces and letters outside Latin-1 are in the path because none of them may be
    // changed or cut on the way into the target.
    const QString path = QStringLiteral("/tmp/my \"odd\" Ünï 日本 file.txt");
    type(m_editor.get(), QStringLiteral("see "));
    QTextCursor c = m_editor->textCursor();
    InsertFileLink(c, path);
    m_editor->setTextCursor(c);
    type(m_editor.get(), QStringLiteral("after"));

    QCOMPARE(m_editor->toPlainText(), QString::fromUtf8("see my \"odd\" Ünï 日本 file.txt after"));
    // The link text is the file name plus a space, and that space belongs to the link. The word
    // typed next must stay outside it. The suffix in the target marks it as a file.
    QCOMPARE(linkRuns(m_editor->document()),
             QStringList { QString::fromUtf8("my \"odd\" Ünï 日本 file.txt =") + path
                           + QStringLiteral("|LINK_TO_FILE|") });
    // Its text edited, a file link keeps pointing at the file.
    c.setPosition(6);
    m_editor->setTextCursor(c);
    type(m_editor.get(), QStringLiteral("X"));
    // value(0) gives an empty string if the link is lost, so the test fails instead of reading
    // past the list. The part after the first equals sign is the target.
    QCOMPARE(linkRuns(m_editor->document()).value(0).section(QLatin1Char('='), 1),
             path + QStringLiteral("|LINK_TO_FILE|"));
}

void TestNoteLinks::clickOpensLink_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("withSelection");
    QTest::addColumn<bool>("opens");
    QTest::newRow("left click") << int(Qt::LeftButton) << false << true;
    QTest::newRow("right click") << int(Qt::RightButton) << false << false;
    QTest::newRow("left with selection") << int(Qt::LeftButton) << true << false;
}

void TestNoteLinks::clickOpensLink()
{
    QFETCH(int, button);
    QFETCH(bool, withSelection);
    QFETCH(bool, opens);
    // A target that would run a command if it ever met a shell.
    const QString evil = QStringLiteral("http://x.example/$(rm -rf ~)");
    QTextCursor in = m_editor->textCursor();
    in.insertText(QStringLiteral("go "));
    in.insertText(evil, GetLinkStyle(in.charFormat(), true, evil));
    // Removes the link style again. Without an explicit format the cursor would go on with that of
    // the link, and " now" would become part of it.
    in.insertText(QStringLiteral(" now"), GetLinkStyle(in.charFormat(), false));
    m_editor->setTextCursor(in);
    QCOMPARE(linkRuns(m_editor->document()), QStringList { evil + QLatin1Char('=') + evil });

    QTextCursor c(m_editor->document());
    c.setPosition(8);
    // Cursor rectangles are in viewport coordinates, so mouse events go to the viewport as well.
    // The 2 pixels to the right move the point off the caret line and onto the next character.
    const QPoint onLink = m_editor->cursorRect(c).center() + QPoint(2, 0);
    // Makes sure the point really hits the link; otherwise the rows that expect nothing to open
    // would pass for the wrong reason.
    QCOMPARE(m_editor->anchorAt(onLink), evil);
    if (withSelection) {
        // Shift+click extends a selection to the link.
        QTest::mouseClick(m_editor->viewport(), Qt::MouseButton(button), Qt::ShiftModifier, onLink);
    } else {
        QTest::mouseClick(m_editor->viewport(), Qt::MouseButton(button), Qt::NoModifier, onLink);
    }
    if (opens) {
        // One click must open the target once, and the string has to arrive unchanged, special
        // characters included.
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened[0].first, evil);
        QCOMPARE(m_opened[0].second, TShellExecuteMode::Open);
    } else {
        QVERIFY(m_opened.isEmpty());
    }
    // A click on plain text opens nothing.
    m_opened.clear();
    // Position 1 lies within "go", in front of the link.
    c.setPosition(1);
    QTest::mouseClick(m_editor->viewport(), Qt::LeftButton, Qt::NoModifier,
                      m_editor->cursorRect(c).center());
    QVERIFY(m_opened.isEmpty());
}

void TestNoteLinks::pointerIsHandOverLinks()
{
    m_editor->activateWindow();
    // Activation arrives from the window system later, and the pointer shape depends on it, so the
    // test waits for it here.
    QTRY_VERIFY(m_editor->isActiveWindow());
    type(m_editor.get(), QStringLiteral("ab www.example.com cd"));
    QTextCursor c(m_editor->document());
    c.setPosition(8);
    QTest::mouseMove(m_editor->viewport(), m_editor->cursorRect(c).center() + QPoint(2, 0));
    QTRY_COMPARE(m_editor->viewport()->cursor().shape(), Qt::PointingHandCursor);
    c.setPosition(1);
    QTest::mouseMove(m_editor->viewport(), m_editor->cursorRect(c).center());
    QTRY_COMPARE(m_editor->viewport()->cursor().shape(), Qt::IBeamCursor);

    // Another window active: over the link the arrow, over text the I-beam.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
    c.setPosition(8);
    const QPoint overLink = m_editor->cursorRect(c).center() + QPoint(2, 0);
    QTest::mouseMove(m_editor->viewport(), overLink);
    QTRY_COMPARE(m_editor->viewport()->cursor().shape(), Qt::ArrowCursor);
    c.setPosition(1);
    QTest::mouseMove(m_editor->viewport(), m_editor->cursorRect(c).center());
    QTRY_COMPARE(m_editor->viewport()->cursor().shape(), Qt::IBeamCursor);
    // Going back from text to link shows that the arrow is chosen anew on each move and is not
    // just left over from before.
    QTest::mouseMove(m_editor->viewport(), overLink);
    QTRY_COMPARE(m_editor->viewport()->cursor().shape(), Qt::ArrowCursor);
}

void TestNoteLinks::linksSurviveSaveAndReopen()
{
    NoteFixture f;
    TfrmNote *note = TfrmNote::CreateNewNote(*f.context, 1);
    QTRY_VERIFY(note->creationFinished());
    // Copied now, because the note object is gone by the time it is reopened.
    const QString id = note->thisNote().NoteID;
    // Quotes, an ampersand and something that looks like a tag would damage the stored text or the
    // target if they were not escaped when saved.
    const QString filePath = QStringLiteral("/tmp/a \"q\" & <b> Ü.txt");
    type(note->editor(), QStringLiteral("see www.example.com, mail bob@example.com "));
    QTextCursor c = note->editor()->textCursor();
    InsertFileLink(c, filePath);
    note->editor()->setTextCursor(c);
    const QStringList before = linkRuns(note->editor()->document());
    // One link of each kind: web, mail and file. The count guards against comparing two empty
    // lists further down.
    QCOMPARE(before.size(), 3);
    note->noteSave();
    // Closing destroys the note, but not at once. The guarded pointer turns null when that has
    // happened, so the note is not read from memory that was freed.
    QPointer<TfrmNote> guard(note);
    note->close();
    QTRY_VERIFY(guard.isNull());

    // The text now comes from storage, so equal runs prove that texts and targets were both
    // written and read back in full.
    TfrmNote *again = TfrmNote::CreateRestoredNote(*f.context, id);
    QVERIFY(again);
    QCOMPARE(linkRuns(again->editor()->document()), before);
    for (QTextBlock::iterator it = again->editor()->document()->firstBlock().begin(); !it.atEnd();
         ++it)
        if (it.fragment().charFormat().isAnchor())
            QVERIFY(looksLikeLink(it.fragment().charFormat()));
    // This note is not closed, so it is deleted by hand while the fixture it was created with
    // still exists.
    delete again;
}

void TestNoteLinks::insertLinkToFileCommand()
{
    NoteFixture f;
    TfrmNote *note = TfrmNote::CreateNewNote(*f.context, 1);
    QTRY_VERIFY(note->creationFinished());
    QVERIFY(note->noteCommandAvailable(TNoteCommand::InsertLinkToFile));
    const QString path = TestMain::environment().root() + QStringLiteral("/linked file.txt");
    QFile file(path);
    // An empty file is enough: the dialog needs something to select, and the content is not looked
    // at.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // The first time cancelled (nothing is inserted), then a file chosen.
    QString title;
    for (const bool choose : { false, true }) {
        // Set up before the command runs, because the command blocks in the dialog's own event
        // loop. The timer fires inside that loop, finds the dialog and answers it.
        QTimer::singleShot(0, this, [&title, &path, choose] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            title = dialog->windowTitle();
            if (!choose) {
                dialog->reject();
                return;
            }
            dialog->selectFile(path);
            // accept() is protected in QFileDialog, so it is called by name through the meta
            // object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        // Returns after the timer has closed the dialog, so the title and the document can be
        // checked right away.
        note->runNoteCommand(TNoteCommand::InsertLinkToFile);
        QCOMPARE(title, QStringLiteral("Please select a file to link"));
        if (!choose)
            QVERIFY(note->editor()->document()->isEmpty());
    }
    QCOMPARE(linkRuns(note->editor()->document()),
             QStringList { QStringLiteral("linked file.txt =") + path
                           + QStringLiteral("|LINK_TO_FILE|") });
    delete note;
}

void TestNoteLinks::largeAndOddInput()
{
    // About 1 MB of plain text: 10,000 lines with an address every few words.
    QString text;
    // Each line holds one web and one mail address. The number is padded to five digits, which
    // keeps all lines equally long, and it fills each %1 in the text.
    for (int line = 0; line < 10000; ++line)
        text += QStringLiteral("Line %1 of the list: see www.site%1.example for the order, "
                               "or write to sales%1@shop.example; ok\n")
                        .arg(line, 5, 10, QLatin1Char('0'));
    // The best of three pastes, so a busy machine does not decide it.
    qint64 ms = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 3; ++run) {
        m_editor->clear();
        QElapsedTimer timer;
        timer.start();
        pastePlain(*m_editor, text);
        // Work that the paste left in the event queue is counted in the time too.
        QCoreApplication::processEvents();
        ms = qMin(ms, timer.elapsed());
    }
    qInfo("1 MB paste: %lld ms", ms);
    // A generous bound: this guards against a hang; bench_links measures the speed.
    QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
    // The text ends in a newline, which opens one more, empty block: 10,000 lines give 10,001
    // blocks.
    QCOMPARE(m_editor->document()->blockCount(), int(text.count(QLatin1Char('\n'))) + 1);
    // Two links for each line, 20,000 in all, so a scan that gave up early on large input would
    // show here.
    QCOMPARE(linkRuns(m_editor->document()).size(), 2 * int(text.count(QLatin1Char('\n'))));

    // A 2,000-character address, typed to its end and pasted.
    m_editor->clear();
    // The part before the letters has 17 characters, and 17 + 1983 = 2000.
    const QString longAddress =
            QStringLiteral("http://x.example/") + QString(1983, QLatin1Char('a'));
    QTextCursor c = m_editor->textCursor();
    // Inserted through the cursor, so no key handling runs. The single space typed afterwards has
    // to find the start of the address 2,000 characters back.
    c.insertText(longAddress);
    m_editor->setTextCursor(c);
    type(m_editor.get(), QStringLiteral(" "));
    QCOMPARE(linkRuns(m_editor->document()),
             QStringList { longAddress + QLatin1Char('=') + longAddress });
    m_editor->clear();
    // The same address without any delimiter: a paste links it up to its end.
    pastePlain(*m_editor, longAddress);
    QCOMPARE(linkRuns(m_editor->document()),
             QStringList { longAddress + QLatin1Char('=') + longAddress });
}

DD_TEST_MAIN(TestNoteLinks)

#include "tst_note_links.moc"
