/*
 * Drives a note's popup menu, formatting toolbar and colour palette as a user would, and reads the
 * outcome back from the document, the menu's format state or the database. Most tests follow one
 * path: newNote() makes a note with text, select() marks part of it, openMenu() loads the toolbar
 * from that place, closeMenu() leaves the toolbar up, and a button or key then acts. That order
 * matters, because the toolbar keeps what it loaded until the menu is opened again. The tests
 * share the fixture f, made anew for each data row, and note windows are deleted before it.
 */
#include "NoteFixture.h"
#include "TestMain.h"
#include "note/uColourPalette.h"
#include "note/uFormatToolbar.h"
#include "note/uNoteEditor.h"
#include "note/uNoteMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

// The popup menu, the formatting toolbar and the palette on a real note
// over a real database.
class TestNoteMenu : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;

    TfrmNote *newNote(const QString &text = QStringLiteral("hello world"), int group = 1)
    {
        // The note is made with the fixture's context, so it must not outlive f; cleanup() sees to
        // that for notes a test leaves open.
        TfrmNote *note = TfrmNote::CreateNewNote(*f->context, group);
        // QTRY_VERIFY holds a bare return, which would not compile in a function that returns a
        // value, so it sits in a lambda. A failure is recorded and ends the lambda alone:
        // newNote() still goes on and hands back the note.
        [&] { QTRY_VERIFY(note->creationFinished()); }();
        note->editor()->insertPlainText(text);
        return note;
    }

    // Positions count the gaps between characters: in "hello world", 0 to 5 marks "hello" and 6 to
    // 11 marks "world". Equal numbers leave a bare caret with no selection.
    static void select(TfrmNote *note, int from, int to)
    {
        QTextCursor c = note->editor()->textCursor();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        // textCursor() returns a copy, so the change takes effect in the editor once the cursor is
        // set back.
        note->editor()->setTextCursor(c);
    }

    // The format of the character at a position of the document.
    static QTextCharFormat formatAt(TfrmNote *note, int position)
    {
        QTextCursor c(note->editor()->document());
        // Without a selection a cursor reports the format of the character before it, so it is put
        // one further on. For position 7, the "o" of "world", the cursor stands at 8.
        c.setPosition(position + 1);
        return c.charFormat();
    }

    // The index names an entry in the document's format table. Two characters with the same index
    // share one entry, which is a stronger statement than two formats that look alike.
    static int formatIndexAt(TfrmNote *note, int position)
    {
        const QTextBlock block = note->editor()->document()->findBlock(position);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.contains(position))
                return fragment.charFormatIndex();
        }
        // A position that lies in no fragment, such as the end of a block or an empty block, has
        // no index to give.
        return -1;
    }

    // Returns when the toolbar is up, so callers can read its controls at once. The menu itself is
    // still open then and holds the mouse; call closeMenu() before working the toolbar directly.
    static void openMenu(TfrmNote *note, const QPoint &at = QPoint(120, 200))
    {
        note->noteMenu()->popUp(at);
        [&] { QTRY_VERIFY(note->noteMenu()->toolbarVisible()); }();
    }

    // Hides the menu and nothing else. The toolbar stays visible with the state it has loaded,
    // which many tests here rely on.
    static void closeMenu(TfrmNote *note) { note->noteMenu()->menu()->hide(); }

private slots:
    // Qt Test calls init() and cleanup() around each data row, so no row sees the notes, settings
    // or groups changed by another.
    void init() { f = std::make_unique<NoteFixture>(); }
    void cleanup()
    {
        for (TfrmNote *n : openNoteWindows())
            delete n;
        // Comes after the windows are gone, because they were made with the context this fixture
        // owns.
        f.reset();
    }

    // Two ways to the same format must end in one entry of the format table. "hello" is made bold
    // first, then "world" through the toolbar button.
    void boldAppliedAgainReusesTheBoldFormat()
    {
        TfrmNote *note = newNote();
        QTextDocument *doc = note->editor()->document();
        select(note, 0, 5);
        openMenu(note);
        closeMenu(note);
        note->noteMenu()->clickBold();
        QCOMPARE(formatAt(note, 0).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatAt(note, 7).fontWeight(), int(QFont::Normal));
        // The count is taken once "hello" is bold, so the table already holds the bold format that
        // "world" should reuse.
        const qsizetype formats = doc->allFormats().size();

        // "world" is not bold: the menu loads a released Bold button, and
        // clicking it gives the text the bold format "hello" already has.
        select(note, 6, 11);
        openMenu(note);
        QVERIFY(!note->noteMenu()->toolbar()->button("btnBold")->isChecked());
        closeMenu(note);
        note->noteMenu()->toolbar()->button("btnBold")->click();
        QCOMPARE(formatAt(note, 7).fontWeight(), int(QFont::Bold));
        // Had the second click put together a bold format with other properties, the table would
        // have grown by an entry and the two indexes below would differ.
        QCOMPARE(doc->allFormats().size(), formats);
        QCOMPARE(formatIndexAt(note, 7), formatIndexAt(note, 0));
    }

    // Gives "hello" a size, italic, a colour and right alignment, then opens the menu with a bare
    // caret inside it. Bold and left alignment are checked as well, so a toolbar that showed
    // everything as pressed would fail.
    void caretLoadsTheToolbar()
    {
        TfrmNote *note = newNote();
        select(note, 0, 5);
        QTextCharFormat rich;
        rich.setFontPointSize(22);
        rich.setFontItalic(true);
        rich.setForeground(QColor(0xC0, 0, 0));
        note->editor()->textCursor().mergeCharFormat(rich);
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        note->editor()->textCursor().mergeBlockFormat(right);
        // Position 2 is inside "hello" with nothing selected: the controls load from the caret's
        // surroundings.
        select(note, 2, 2);
        openMenu(note);
        TFormatToolbar *bar = note->noteMenu()->toolbar();
        QCOMPARE(bar->sizeCombo()->currentText(), QStringLiteral("22"));
        QVERIFY(bar->button("btnItalic")->isChecked());
        QVERIFY(!bar->button("btnBold")->isChecked());
        QVERIFY(bar->button("btnAlignRight")->isChecked());
        QVERIFY(!bar->button("btnAlignLeft")->isChecked());
        QCOMPARE(note->noteMenu()->formatState().colour(), QColor(0xC0, 0, 0));

        // A- then A+ step from the loaded 22 and format the selection.
        closeMenu(note);
        // The menu is not opened again after this, so the size box still shows 22, the size of the
        // other word. The steps start there and not from the size "world" has: one step down gives
        // 18, and two steps up from 18 give 24.
        select(note, 6, 11);
        bar->button("btnFontSizeDown")->click();
        QCOMPARE(bar->sizeCombo()->currentText(), QStringLiteral("18"));
        QCOMPARE(formatAt(note, 7).fontPointSize(), 18.0);
        bar->button("btnFontSizeUp")->click();
        bar->button("btnFontSizeUp")->click();
        QCOMPARE(formatAt(note, 7).fontPointSize(), 24.0);
    }

    // Sends each key to the editor with "hello" selected and reads the format at position 1,
    // inside the selection. No menu is opened first, so the keys must work without a loaded
    // toolbar.
    void formattingKeysWorkInTheNote()
    {
        TfrmNote *note = newNote();
        note->activateWindow();
        // Keyboard input and focus belong to the active window, so the test waits for activation
        // before it sets the focus.
        QVERIFY(QTest::qWaitForWindowActive(note));
        note->editor()->setFocus();
        select(note, 0, 5);
        QTest::keyClick(note->editor(), Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(formatAt(note, 1).fontWeight(), int(QFont::Bold));
        QTest::keyClick(note->editor(), Qt::Key_I, Qt::ControlModifier);
        QVERIFY(formatAt(note, 1).fontItalic());
        // The group's default size is where A+ and A- start.
        const int start = f->scalar("SELECT FontSize FROM Groups WHERE ID = 1");
        QTest::keyClick(note->editor(), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(formatAt(note, 1).fontPointSize(), qreal(FormatRules::largerFontSize(start)));
        // After one step up, the first Down returns to the starting size and the second goes below
        // it. The result equals smallerFontSize(start) because the group's default size is itself
        // one of the listed steps.
        QTest::keyClick(note->editor(), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(note->editor(), Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(formatAt(note, 1).fontPointSize(), qreal(FormatRules::smallerFontSize(start)));
        QTest::keyClick(note->editor(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(note->editor()->textCursor().blockFormat().alignment(),
                 Qt::Alignment(Qt::AlignRight));
        QTest::keyClick(note->editor(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(note->editor()->textCursor().blockFormat().alignment(),
                 Qt::Alignment(Qt::AlignLeft));
        // Drops the selection first, so that the whole text found selected afterwards can come
        // from Ctrl+A alone.
        select(note, 1, 1);
        QTest::keyClick(note->editor(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(note->editor()->textCursor().selectedText(), QStringLiteral("hello world"));
        // The text is marked for saving like any other edit.
        QVERIFY(note->thisNote().Modified);
    }

    // The keys have two sources for the current format: the text at the caret while the toolbar is
    // hidden, and the toolbar's controls while it is shown. The toolbar is left on bold 24 point
    // while the selection is plain, so using the wrong source gives a visibly wrong result.
    void keysFollowTheCaretWhileTheToolbarIsHidden()
    {
        TfrmNote *note = newNote();
        note->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(note));
        select(note, 0, 5);
        QTextCharFormat big;
        big.setFontWeight(QFont::Bold);
        big.setFontPointSize(24);
        note->editor()->textCursor().mergeCharFormat(big);
        // The toolbar was last loaded on bold 24-point text.
        openMenu(note);
        closeMenu(note);
        note->noteMenu()->hideToolbar();
        select(note, 6, 11);
        // If the key went by the old toolbar state, Bold would count as pressed and be released
        // here, and "world" would stay normal.
        QTest::keyClick(note->editor(), Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(formatAt(note, 7).fontWeight(), int(QFont::Bold));
        // Read after Ctrl+B, from the selected word itself. The next step must start at this size
        // and not at the 24 the toolbar last showed.
        const qreal plainSize = formatAt(note, 7).fontPointSize();
        QTest::keyClick(note->editor(), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(formatAt(note, 7).fontPointSize(),
                 qreal(FormatRules::largerFontSize(int(plainSize))));
        // With the toolbar shown, the keys act on what it shows.
        openMenu(note);
        // "world" is still selected and bold by now, so this opening loads a pressed Bold button
        // and the next Ctrl+B takes the bold away.
        closeMenu(note);
        QTest::keyClick(note->editor(), Qt::Key_B, Qt::ControlModifier);
        QVERIFY(!note->noteMenu()->toolbar()->button("btnBold")->isChecked());
        QCOMPARE(formatAt(note, 7).fontWeight(), int(QFont::Normal));
    }

    // The swatch that matches the current colour must be pressed, be the sole one pressed and hold
    // the focus within the palette. The second opening shows that the mark moves with the colour.
    void paletteOpensOnTheColourOfTheButton()
    {
        TfrmNote *note = newNote();
        select(note, 0, 5);
        QTextCharFormat red;
        red.setForeground(QColor(0xFF, 0, 0));
        note->editor()->textCursor().mergeCharFormat(red);
        openMenu(note);
        closeMenu(note);
        note->noteMenu()->openPalette(QPoint(300, 200));
        TColourPalette *palette = note->noteMenu()->palette();
        QVERIFY(palette->isVisible());
        // The palette is placed from the point it is given: 25 to the left and 8 below, so (300,
        // 200) becomes (275, 208).
        QCOMPARE(palette->pos(), QPoint(275, 208));
        int pressed = 0;
        for (int i = 0; i < FormatRules::SwatchCount; ++i)
            pressed += palette->swatch(i)->isChecked() ? 1 : 0;
        // Counting the pressed swatches catches a second one left down, which pressedSwatch()
        // alone would not show.
        QCOMPARE(pressed, 1);
        QCOMPARE(palette->pressedSwatch(), 61);
        QCOMPARE(palette->focusWidget(), static_cast<QWidget *>(palette->swatch(61)));

        // Opened again on another colour, only that swatch is pressed.
        note->noteMenu()->applyColour(QColor(0x00, 0x80, 0x80));
        note->noteMenu()->openPalette(QPoint(300, 200));
        QCOMPARE(palette->pressedSwatch(), 64);
        QVERIFY(!palette->swatch(61)->isChecked());
    }

    // The numbers are indexes into FormatRules::paletteColours(). The test looks the expected
    // colour up in that table, so the row names are labels for the log and take no part in the
    // check.
    void swatchColoursTheSelection_data()
    {
        QTest::addColumn<int>("swatch");
        QTest::newRow("white") << 0;
        QTest::newRow("theme row 4") << 37;
        QTest::newRow("red") << 61;
        QTest::newRow("almost black") << 69;
    }
    void swatchColoursTheSelection()
    {
        QFETCH(int, swatch);
        TfrmNote *note = newNote();
        // The colour of "hello" is noted before anything is applied, to prove later that text
        // outside the selection kept it.
        const QColor before = formatAt(note, 1).foreground().color();
        select(note, 6, 11);
        openMenu(note);
        closeMenu(note);
        note->noteMenu()->openPalette(QPoint(300, 200));
        note->noteMenu()->palette()->swatch(swatch)->click();
        const QColor expected = QColor::fromRgb(FormatRules::paletteColours()[size_t(swatch)]);
        QCOMPARE(formatAt(note, 7).foreground().color(), expected);
        // Position 10 is the last character of "hello world". With 7 it shows that the colour
        // reaches into the word and up to its end.
        QCOMPARE(formatAt(note, 10).foreground().color(), expected);
        QCOMPARE(formatAt(note, 1).foreground().color(), before);
        QCOMPARE(note->noteMenu()->formatState().colour(), expected);
        // Choosing a swatch finishes the job: the palette and the toolbar both go away.
        QVERIFY(!note->noteMenu()->palette()->isVisible());
        QVERIFY(!note->noteMenu()->toolbarVisible());
    }

    void moreColours_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }
    // Both outcomes must close the palette and the toolbar. A confirmed colour reaches the
    // selection and the button; a cancelled one changes neither.
    void moreColours()
    {
        QFETCH(bool, confirmed);
        TfrmNote *note = newNote();
        int asked = 0;
        // Takes the place of the real colour dialog, which would wait for a user. An empty
        // optional stands for Cancel, and the counter shows that the dialog was asked for exactly
        // once.
        note->noteMenu()->setColourDialog([&](QWidget *, const QColor &) -> std::optional<QColor> {
            ++asked;
            if (confirmed)
                return QColor(0x12, 0x34, 0x56);
            return std::nullopt;
        });
        select(note, 6, 11);
        openMenu(note);
        closeMenu(note);
        // The whole document is kept for the cancelled row, so a change of any format, not just of
        // the colour, would be noticed.
        const QString html = note->editor()->document()->toHtml();
        const QColor buttonColour = note->noteMenu()->formatState().colour();
        note->noteMenu()->openPalette(QPoint(300, 200));
        note->noteMenu()->palette()->moreColoursButton()->click();
        QCOMPARE(asked, 1);
        QVERIFY(!note->noteMenu()->palette()->isVisible());
        QVERIFY(!note->noteMenu()->toolbarVisible());
        if (confirmed) {
            QCOMPARE(formatAt(note, 7).foreground().color(), QColor(0x12, 0x34, 0x56));
            QCOMPARE(note->noteMenu()->formatState().colour(), QColor(0x12, 0x34, 0x56));
        } else {
            QCOMPARE(note->editor()->document()->toHtml(), html);
            QCOMPARE(note->noteMenu()->formatState().colour(), buttonColour);
        }
    }

    // A locked note shows only its title bar: its hidden text stays as it
    // is whatever keys reach the window, like Find and Print do nothing.
    void lockedNoteIgnoresFormattingKeys_data()
    {
        QTest::addColumn<QList<int>>("keys"); // each with Ctrl
        QTest::newRow("bold after select all") << QList<int> { Qt::Key_A, Qt::Key_B };
        QTest::newRow("italic after select all") << QList<int> { Qt::Key_A, Qt::Key_I };
        QTest::newRow("larger after select all") << QList<int> { Qt::Key_A, Qt::Key_Up };
        QTest::newRow("smaller after select all") << QList<int> { Qt::Key_A, Qt::Key_Down };
        // Alignment belongs to the paragraph of the caret and needs no selection, so this row goes
        // without Ctrl+A. The character formats are tried with the whole text selected, where a
        // key that got through would show.
        QTest::newRow("align right") << QList<int> { Qt::Key_R };
        QTest::newRow("align left after select all") << QList<int> { Qt::Key_A, Qt::Key_L };
    }
    void lockedNoteIgnoresFormattingKeys()
    {
        QFETCH(QList<int>, keys);
        const QString html = QStringLiteral("<p>secret words</p>");
        f->addRow({ .id = "locked",
                    .rect = { 100, 100, 300, 240 },
                    .html = html,
                    .lock = QStringLiteral("0123456789abcdef0123456789abcdef") });
        // The note comes from a stored row because that is where the lock is set; newNote() would
        // give one without it.
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "locked");
        QVERIFY(note);
        QTRY_VERIFY(note->creationFinished());
        QVERIFY(note->isLocked());
        note->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(note));
        const QString before = note->editor()->document()->toHtml();
        // The text of a locked note need not hold the focus. When no widget has it, the keys go to
        // the note window itself, so there is a target in either case.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : note;
        for (int key : keys)
            QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(note->editor()->document()->toHtml(), before);
        // Ctrl+A must have no effect either: a selection would show that keys still reach the
        // hidden text.
        QVERIFY(!note->editor()->textCursor().hasSelection());
        QVERIFY(!note->thisNote().Modified);
        note->close();
        // Compared with the very string put in the row, so the close must not have written the
        // text again, even in another form.
        QCOMPARE(f->storedText(), html);
    }

    // The toolbar is hidden while a dialog of the menu is open, and the
    // link-to-file dialog starts in the documents folder (the home folder
    // without one), then in the folder of the last file linked.
    void menuDialogsHideTheToolbar_data()
    {
        // Commands travel as int and are cast back to TNoteCommand when run. An empty startsIn
        // marks the mail row, which opens no file dialog and so has no start folder to compare.
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("startsIn"); // for the file dialog
        const int mail = int(TNoteCommand::SendEMail);
        const int link = int(TNoteCommand::InsertLinkToFile);
        QTest::newRow("send to e-mail") << mail << QString();
        QTest::newRow("link to file, documents") << link << "documents";
        QTest::newRow("link to file, no documents folder") << link << "home";
        QTest::newRow("link to file, then again") << link << "last";
    }
    void menuDialogsHideTheToolbar()
    {
        QFETCH(int, command);
        QFETCH(QString, startsIn);
        const TestEnvironment &env = f->m_env;
        QTemporaryDir elsewhere;
        const QString linked = elsewhere.filePath("linked.txt");
        QFile file(linked);
        // An empty file is enough: it has to exist so that the dialog can accept it as the chosen
        // file.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString documents = QDir(env.documents()).absolutePath();
        if (startsIn == "home")
            QVERIFY(QDir().rename(documents, documents + ".away"));
        // Later checks return from the function when they fail, and the guard puts the renamed
        // folder back on each such path. It is set after the rename, so a rename that failed
        // leaves nothing to undo.
        const auto restore = qScopeGuard([&] {
            if (startsIn == "home")
                QDir().rename(documents + ".away", documents);
        });
        // The settings name a mail server and a sender before the command runs. Nothing is sent,
        // since sendEMail is replaced below.
        f->data->settings().applyUnsaved([&](TSettingsSnapshot &s) {
            s.email.SMTPServer = "127.0.0.1";
            s.email.FromName = "Me";
            s.email.FromAddress = "me@example.org";
        });
        // Starts as true so that a command that opens no dialog fails the check as well: the value
        // must be set to false from inside a dialog.
        bool barShownDuringDialog = true;
        int dialogs = 0;
        f->context->sendEMail = [&](QWidget *note, const QString &, const QStringList &) {
            ++dialogs;
            barShownDuringDialog = static_cast<TfrmNote *>(note)->noteMenu()->toolbarVisible();
        };
        TfrmNote *note = newNote();

        // Answers the file dialog: picks the file when told to, else cancels.
        QStringList startFolders;
        bool pick = false;
        // The file dialog blocks runNoteCommand() until it is answered, so the answer has to come
        // from a timer that fires in the dialog's own event loop. Ticks that find no such dialog
        // do nothing.
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != "dlgLinkToFile")
                return;
            ++dialogs;
            barShownDuringDialog = note->noteMenu()->toolbarVisible();
            // Recorded before the dialog is answered, while it still shows the folder it opened
            // in.
            startFolders << dialog->directory().absolutePath();
            if (pick) {
                // Typed as a user would: selectFile() leaves the name box
                // alone while it has the focus, and accept() then takes the
                // folder shown.
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(linked);
                // QFileDialog keeps accept() protected; it is public in QDialog, and being virtual
                // it still runs the file dialog's version.
                static_cast<QDialog *>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        answer.start();
        // As a click on the item does: the menu closes, the toolbar is still
        // there, and the command runs before the menu tells that it ended.
        const auto runFromMenu = [&] {
            openMenu(note);
            closeMenu(note);
            QVERIFY(note->noteMenu()->toolbarVisible());
            note->runNoteCommand(TNoteCommand(command));
        };

        // The first run links a file and so sets the folder to remember. The second run is
        // cancelled and serves to show where the dialog starts, which makes two dialogs for this
        // row and one for the others.
        if (startsIn == "last") {
            pick = true;
            runFromMenu();
            QCOMPARE(dialogs, 1);
            QVERIFY(note->editor()->toHtml().contains("linked.txt"));
            pick = false;
        }
        // The first run of the "last" row left this at false, which would hide a toolbar that
        // stays up in the second run.
        barShownDuringDialog = true;
        runFromMenu();
        QCOMPARE(dialogs, startsIn == "last" ? 2 : 1);
        QVERIFY(!barShownDuringDialog);
        // The mail row stops here: its list of start folders is empty, and constLast() needs at
        // least one entry.
        if (startsIn.isEmpty())
            return;
        const QString expected = startsIn == "documents" ? documents
                : startsIn == "home"                     ? QDir(env.home()).absolutePath()
                                                         : QDir(elsewhere.path()).absolutePath();
        QCOMPARE(startFolders.constLast(), expected);
    }

    // Cut and Copy depend on a selection, Paste on the clipboard. The first opening has neither,
    // the second has both, and the items are read while the menu is open.
    void clipboardItemsFollowSelectionAndClipboard()
    {
        TfrmNote *note = newNote();
        // The clipboard belongs to the application and not to the fixture, so text from an earlier
        // test could still be on it.
        QApplication::clipboard()->clear();
        select(note, 3, 3);
        openMenu(note);
        QVERIFY(!note->noteMenu()->action("mnuCut")->isEnabled());
        QVERIFY(!note->noteMenu()->action("mnuCopy")->isEnabled());
        QVERIFY(!note->noteMenu()->action("mnuPaste")->isEnabled());
        closeMenu(note);

        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        select(note, 0, 5);
        openMenu(note);
        QVERIFY(note->noteMenu()->action("mnuCut")->isEnabled());
        QVERIFY(note->noteMenu()->action("mnuCopy")->isEnabled());
        QVERIFY(note->noteMenu()->action("mnuPaste")->isEnabled());
        // A command of the menu hides the toolbar.
        note->noteMenu()->action("mnuCopy")->trigger();
        QVERIFY(!note->noteMenu()->toolbarVisible());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hello"));
    }

    void hideThisGroupNeedsTwoActiveGroups_data()
    {
        QTest::addColumn<int>("activeGroups");
        QTest::addColumn<bool>("shown");
        QTest::newRow("one group") << 1 << false;
        QTest::newRow("two groups") << 2 << true;
    }
    void hideThisGroupNeedsTwoActiveGroups()
    {
        QFETCH(int, activeGroups);
        // Keeps the first groups by ID active and switches off the rest: with 1, the lowest ID
        // alone stays active; with 2, the two lowest.
        f->exec(QStringLiteral("UPDATE Groups SET IsActive = 0 WHERE ID NOT IN "
                               "(SELECT ID FROM Groups ORDER BY ID LIMIT %1)")
                        .arg(activeGroups));
        TfrmNote *note = newNote();
        openMenu(note);
        // QTEST compares with the "shown" column of the current row. The submenu below lists
        // active groups and leaves the others out.
        QTEST(note->noteMenu()->action("mnuHideThisGroup")->isVisible(), "shown");
        QCOMPARE(note->noteMenu()->menu()->findChild<QMenu *>("mnuGroup")->actions().size(),
                 activeGroups);
    }

    // Follows one move through everything that depends on the group: the note's data, its row,
    // both member counts, the loaded skin, the toolbar's font size and the check mark in the menu.
    void groupItemMovesTheNote()
    {
        TfrmNote *note = newNote();
        QCOMPARE(f->scalar("SELECT GroupMembersCount FROM Groups WHERE ID = 1"), 1);
        const int target = f->scalar("SELECT ID FROM Groups WHERE ID <> 1 ORDER BY ID LIMIT 1");
        openMenu(note);
        QMenu *groups = note->noteMenu()->menu()->findChild<QMenu *>("mnuGroup");
        QCOMPARE(groups->actions().size(), f->scalar("SELECT count(*) FROM Groups"));
        QAction *item = nullptr;
        for (QAction *a : groups->actions()) {
            // Each item carries its group's ID as data, so the target is found by ID and not by
            // caption or position.
            if (a->data().toInt() == target)
                item = a;
        }
        QVERIFY(item);
        QVERIFY(item->objectName().startsWith("dxBarNoteGroupMenuButton"));
        // The note's own group carries the check mark, no other.
        const auto checkedGroups = [&] {
            // The submenu is looked up afresh on each call, so the result describes the latest
            // opening. A list is returned so that a second check mark would show as an extra
            // entry.
            QList<int> checked;
            for (QAction *a : note->noteMenu()->menu()->findChild<QMenu *>("mnuGroup")->actions()) {
                if (a->isCheckable() && a->isChecked())
                    checked << a->data().toInt();
            }
            return checked;
        };
        QCOMPARE(checkedGroups(), QList<int> { 1 });
        item->trigger();
        QVERIFY(!note->noteMenu()->toolbarVisible());
        QCOMPARE(int(note->thisNote().GroupID), target);
        // The SkinID column of a note's row holds the ID of its group. The old group's count falls
        // from 1 to 0 and the new one's rises from 0 to 1.
        QCOMPARE(f->scalar("SELECT SkinID FROM Notes"), target);
        QCOMPARE(f->scalar("SELECT GroupMembersCount FROM Groups WHERE ID = 1"), 0);
        QCOMPARE(f->scalar(QStringLiteral("SELECT GroupMembersCount FROM Groups WHERE ID = %1")
                                   .arg(target)),
                 1);
        QCOMPARE(int(f->skins->loadedNoteSkinId()), target);
        QCOMPARE(note->noteMenu()->formatState().fontSize,
                 QString::number(f->scalar(
                         QStringLiteral("SELECT FontSize FROM Groups WHERE ID = %1").arg(target))));
        // Opening the menu again brings the items up to date, and the check mark must now be on
        // the new group.
        closeMenu(note);
        openMenu(note);
        QCOMPARE(checkedGroups(), QList<int> { target });
    }

    void groupMoveTheDatabaseRefusesChangesNothing()
    {
        TfrmNote *note = newNote();
        const int target = f->scalar("SELECT ID FROM Groups WHERE ID <> 1 ORDER BY ID LIMIT 1");
        // Just the update of the note's row is refused; writes to Groups would still succeed. The
        // counts of 1 and 0 below therefore show that no half of the move is left behind, and the
        // host is told once.
        f->refuseWrites("Notes", "UPDATE");
        note->moveToGroup(target);
        f->allowWrites("Notes", "UPDATE");
        QCOMPARE(int(note->thisNote().GroupID), 1);
        QCOMPARE(f->scalar("SELECT SkinID FROM Notes"), 1);
        QCOMPARE(f->scalar("SELECT GroupMembersCount FROM Groups WHERE ID = 1"), 1);
        QCOMPARE(f->scalar(QStringLiteral("SELECT GroupMembersCount FROM Groups WHERE ID = %1")
                                   .arg(target)),
                 0);
        QCOMPARE(f->host.saveFailures.size(), 1);
    }

    void toolbarPlacedNextToTheMenu_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("above");
        QTest::newRow("top of the screen") << QPoint(60, 0) << false;
        QTest::newRow("room above") << QPoint(60, 330) << true;
    }
    void toolbarPlacedNextToTheMenu()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, above);
        TfrmNote *note = newNote();
        openMenu(note, at);
        // The window system may place the windows a little after they are shown, so their geometry
        // is read after a short wait.
        QTest::qWait(50);
        const QRect menu = note->noteMenu()->menu()->geometry();
        const QRect bar = note->noteMenu()->toolbar()->geometry();
        QCOMPARE(bar.left(), menu.left());
        if (above)
            QCOMPARE(bar.top(), menu.top() - bar.height() - 27);
        else
            QCOMPARE(bar.top(), menu.bottom() + 1 + 5);
    }

    // While the menu is open it holds the pointer: the first click on the
    // toolbar closes the menu and works the control under it.
    void toolbarActsOnTheFirstClickWhileTheMenuIsOpen_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("Bold") << "btnBold";
        QTest::newRow("A+") << "btnFontSizeUp";
        QTest::newRow("colour arrow") << "btnFontColorArrow";
    }
    void toolbarActsOnTheFirstClickWhileTheMenuIsOpen()
    {
        QFETCH(QString, control);
        TfrmNote *note = newNote();
        select(note, 0, 5);
        openMenu(note);
        QMenu *menu = note->noteMenu()->menu();
        QVERIFY(menu->isVisible());
        TFormatToolbar *bar = note->noteMenu()->toolbar();
        // Read before the click, because A+ changes the box; the expected size is one step up from
        // this value.
        const int loadedSize = bar->sizeCombo()->currentText().toInt();
        auto *button = bar->findChild<QToolButton *>(control);
        QVERIFY(button);
        // Through the toolbar's window, as the window system delivers it, so
        // the open menu sees the press first.
        QTest::mouseClick(bar->windowHandle(), Qt::LeftButton, {},
                          button->mapTo(bar, button->rect().center()));
        QTRY_VERIFY(!menu->isVisible());
        if (control == "btnBold") {
            QCOMPARE(formatAt(note, 0).fontWeight(), int(QFont::Bold));
            QVERIFY(bar->isVisible());
        } else if (control == "btnFontSizeUp") {
            QCOMPARE(formatAt(note, 0).fontPointSize(),
                     double(FormatRules::largerFontSize(loadedSize)));
            QVERIFY(bar->isVisible());
        } else {
            // The arrow opens the palette rather than formatting the text, so this row waits for
            // the palette.
            QTRY_VERIFY(note->noteMenu()->palette()->isVisible());
        }
    }

    void escapeClosesMenuAndToolbar_data()
    {
        QTest::addColumn<bool>("menuOpen");
        QTest::newRow("in the menu") << true;
        QTest::newRow("in the text, the menu closed") << false;
    }
    void escapeClosesMenuAndToolbar()
    {
        QFETCH(bool, menuOpen);
        TfrmNote *note = newNote();
        openMenu(note);
        QMenu *menu = note->noteMenu()->menu();
        if (menuOpen) {
            QTest::keyClick(menu, Qt::Key_Escape);
        } else {
            closeMenu(note);
            QVERIFY(note->noteMenu()->toolbarVisible());
            // With the menu closed the key goes to the text, and Escape there must still take the
            // toolbar away.
            QTest::keyClick(note->editor(), Qt::Key_Escape);
        }
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(!note->noteMenu()->toolbarVisible());
    }

    // A menu opened just below the title bar would put the toolbar over the
    // pin and close buttons.
    void toolbarKeepsClearOfTheTitleButtons()
    {
        TfrmNote *note = newNote();
        note->setNoteRect(QRect(300, 300, 320, 240));
        QTest::qWait(50);
        QRect buttons;
        // Joins the rectangles of those pieces that are shown now; the first one replaces the null
        // rectangle. They are mapped to screen coordinates because the toolbar's geometry is given
        // in those.
        for (const char *name : { "imgClose", "imgPin", "imgPinDown" }) {
            if (framePieceShown(note, QLatin1String(name))) {
                const QRect icon = noteFrame(note)->pieceGeometry(framePiece(QLatin1String(name)));
                buttons |= QRect(noteFrame(note)->mapToGlobal(icon.topLeft()), icon.size());
            }
        }
        // Nothing intersects an empty rectangle, so without this check the test would pass when no
        // button was found.
        QVERIFY(!buttons.isEmpty());
        // The menu opens 25 below the buttons. At the usual gap of 27 the toolbar's last row would
        // be 28 above the menu's top, which is 3 rows up into the buttons, so it has to be placed
        // higher.
        openMenu(note, QPoint(note->noteRect().left() + 20, buttons.bottom() + 25));
        QTest::qWait(50);
        const QRect bar = note->noteMenu()->toolbar()->geometry();
        QVERIFY2(!bar.intersects(buttons),
                 qPrintable(QStringLiteral("toolbar %1,%2 %3x%4")
                                    .arg(bar.x())
                                    .arg(bar.y())
                                    .arg(bar.width())
                                    .arg(bar.height())));
        QVERIFY(bar.bottom() < note->noteMenu()->menu()->geometry().top());
    }

    // A size typed into the box without Enter is the one A+ and A- step.
    void sizeTypedWithoutEnterSteps_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<double>("applied");
        QTest::newRow("13, A+: off the list, applied as it is") << "13"
                                                                << "btnFontSizeUp" << 13.0;
        QTest::newRow("16, A+") << "16"
                                << "btnFontSizeUp" << 18.0;
        QTest::newRow("16, A-") << "16"
                                << "btnFontSizeDown" << 14.0;
    }
    void sizeTypedWithoutEnterSteps()
    {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(double, applied);
        TfrmNote *note = newNote();
        select(note, 0, 5);
        openMenu(note);
        closeMenu(note);
        TFormatToolbar *bar = note->noteMenu()->toolbar();
        QLineEdit *box = bar->sizeCombo()->lineEdit();
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(box, typed);
        // Makes sure the click and the typing replaced the loaded size instead of adding digits to
        // it.
        QCOMPARE(bar->sizeCombo()->currentText(), typed);
        bar->button(button.toLatin1().constData())->click();
        QCOMPARE(formatAt(note, 0).fontPointSize(), applied);
        // QString::number(13.0) gives "13" without decimals, the same form the box uses.
        QCOMPARE(bar->sizeCombo()->currentText(), QString::number(applied));
    }

    void toolbarHides_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("left press in the text") << "left press" << true;
        QTest::newRow("blank typed") << "space" << true;
        QTest::newRow("comma typed") << "comma" << true;
        QTest::newRow("Enter typed") << "enter" << true;
        QTest::newRow("press on the title bar") << "title" << true;
        QTest::newRow("another note or the Control Panel") << "notify" << true;
        QTest::newRow("closing the note") << "close" << true;
        QTest::newRow("a letter typed") << "letter" << false;
    }
    // Opens both toolbar and palette, does one thing named by the row, and looks at what is left.
    // The row with a letter is the counter-check: ordinary typing leaves the toolbar up.
    void toolbarHides()
    {
        QFETCH(QString, what);
        TfrmNote *note = newNote();
        QPointer<TfrmNote> alive(note);
        openMenu(note);
        closeMenu(note);
        note->noteMenu()->openPalette(QPoint(300, 200));
        // Closing the note can destroy its toolbar and palette, so they are held by QPointer,
        // which turns null instead of dangling.
        QPointer<TColourPalette> palette = note->noteMenu()->palette();
        QPointer<TFormatToolbar> bar = note->noteMenu()->toolbar();
        const QPoint before = note->noteRect().topLeft();
        if (what == "left press")
            QTest::mousePress(note->editor()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        else if (what == "space")
            QTest::keyClick(note->editor(), Qt::Key_Space);
        else if (what == "comma")
            QTest::keyClick(note->editor(), Qt::Key_Comma);
        else if (what == "enter")
            QTest::keyClick(note->editor(), Qt::Key_Return);
        else if (what == "letter")
            QTest::keyClick(note->editor(), Qt::Key_X);
        else if (what == "title")
            QTest::mousePress(noteFrame(note), Qt::LeftButton, {},
                              framePiecePoint(note, QStringLiteral("imgTop"), QPoint(30, 5)));
        else if (what == "notify")
            note->noteNotify(TNoteNotify::HideToolbar);
        else if (what == "close")
            note->close();
        QFETCH(bool, hidden);
        // A toolbar that is gone counts as hidden.
        QCOMPARE(!bar || !bar->isVisible(), hidden);
        if (what == "title") {
            // The press only hid the toolbar: the note did not start to move.
            QTest::mouseMove(noteFrame(note),
                             framePiecePoint(note, QStringLiteral("imgTop"), QPoint(90, 40)));
            QCOMPARE(note->noteRect().topLeft(), before);
        }
        if (palette && what != "letter")
            QVERIFY(!palette->isVisible());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the code moc makes for it has to be
// included below, after the class is complete.
DD_TEST_MAIN(TestNoteMenu)
#include "tst_note_menu.moc"
