/*
 * Opens restored notes on a real desktop, runs their find and lock commands, and checks the result
 * in the widgets, the window geometry and the pixels of a screenshot. Each test gets a new
 * fixture, whose context the notes are created with, so cleanup deletes the notes first. Fixed
 * waits give the window manager and compositor time to finish before the screen is read.
 */
#include "../e2e/DesktopTools.h"
#include "NoteFixture.h"
#include "TestMain.h"
#include "note/fFindOnNoteDialog.h"
#include "note/fLockDialog.h"
#include "note/uNoteEditor.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

// The note's own dialogs as they look over a note on a real desktop with a
// window manager and a compositor; the pictures go to the artefacts folder.
class TestNoteDialogsDesktop : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;

    TfrmNote *openNote(const QString &id, const QRect &rect, const QString &html)
    {
        f->addRow({ .id = id, .rect = rect, .html = html });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, id);
        // QTRY_VERIFY returns from the enclosing function with no value when it fails, which would
        // not compile here; the lambda takes that return. A failed wait is recorded, yet the note
        // is still handed back.
        if (note)
            [&] { QTRY_VERIFY(note->creationFinished()); }();
        return note;
    }

    static QString artefact(const QString &name)
    {
        return Desktop::artifactsFolder() + u'/' + name;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so a machine without the desktop reports
        // no failures.
        if (!Desktop::available())
            QSKIP("needs the test desktop (scripts/with-desktop)");
    }
    void init() { f = std::make_unique<NoteFixture>(true); }
    void cleanup()
    {
        for (TfrmNote *n : openNoteWindows())
            delete n;
        f.reset();
    }

    void findDialogStandsOverItsNote()
    {
        const QRect place(300, 200, 520, 300);
        TfrmNote *note =
                openNote(QStringLiteral("2026010101010101"), place,
                         QStringLiteral("<p>Buy milk and bread</p><p>Call the plumber</p>"));
        QVERIFY(QTest::qWaitForWindowExposed(note));
        note->runNoteCommand(TNoteCommand::FindText);
        TfrmFindOnNoteDialog *dialog = TfrmFindOnNoteDialog::instance();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::keyClicks(dialog->edtFindWhat, QStringLiteral("plumber"));
        dialog->btnFind->click();
        QCOMPARE(note->editor()->textCursor().selectedText(), QStringLiteral("plumber"));
        QTest::qWait(400);
        // The dialog stands in the note's middle, in front of it.
        const QRect frame = dialog->frameGeometry();
        QVERIFY(place.contains(frame.center()));
        // The note's centre is x = 559, so 551 to 567 passes. Vertically the dialog's centre only
        // has to lie within the note, which leaves room for the window frame.
        QVERIFY(qAbs(frame.center().x() - place.center().x()) <= 8);
        Desktop::screenshot(artefact(QStringLiteral("find-dialog-over-note.png")));
    }

    void lockDialogThenLockedNote()
    {
        const QRect place(300, 200, 320, 220);
        TfrmNote *note = openNote(QStringLiteral("2026010101010102"), place,
                                  QStringLiteral("<p>Private words</p>"));
        QVERIFY(QTest::qWaitForWindowExposed(note));
        bool shot = false;
        // Queued before the command because runNoteCommand does not return until the lock dialog
        // is finished; the lambda runs inside the dialog's event loop. If a check in it fails,
        // only the lambda returns and shot stays false.
        QTimer::singleShot(300, [&] {
            auto *dialog = qobject_cast<TfrmLockDialog *>(note->lockDialog());
            QVERIFY(dialog);
            QTest::keyClicks(dialog->edtLockPW1, QStringLiteral("pw"));
            QTest::keyClicks(dialog->edtLockPW2, QStringLiteral("pw"));
            QTest::qWait(300);
            Desktop::screenshot(artefact(QStringLiteral("lock-dialog.png")));
            shot = true;
            dialog->btnLock->click();
        });
        note->runNoteCommand(TNoteCommand::Lock);
        QVERIFY(shot);
        QVERIFY(note->isLocked());
        QTest::qWait(400);
        const QImage screen = Desktop::screenshot(artefact(QStringLiteral("locked-note.png")));
        QVERIFY(!screen.isNull());
        // Only the title bar is left: below it the desktop shows through.
        const QColor desktop = screen.pixelColor(place.left() + 100, place.bottom() + 80);
        // Compares the pixel at (400, 260), where the note's text area was, with (400, 499), 80
        // pixels under the note's old bottom edge. This relies on the desktop having one colour at
        // both points.
        QCOMPARE(screen.pixelColor(place.left() + 100, place.top() + 60), desktop);
    }
};

DD_TEST_MAIN(TestNoteDialogsDesktop)
#include "tst_note_dialogs_desktop.moc"
