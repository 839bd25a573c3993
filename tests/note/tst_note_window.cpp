/*
 * Checks the life of a note window against its row in a real database: creating, restoring,
 * editing, saving, hiding, closing and deleting. Most tests put a row in with addRow(), open it
 * with CreateRestoredNote(), act on the window and then query the tables, because the row is what
 * survives the window. A window closes asynchronously, so a test waits for a QPointer to turn null
 * before it trusts the row. Failing writes are produced by having the fixture refuse a kind of
 * statement on a table, and the fake host and prompt record what the note reported or asked.
 */
#include "HostileImages.h"
#include "NoteFixture.h"
#include "TestMain.h"
#include "note/uNoteEditor.h"
#include "note/uNoteGeometry.h"
#include "note/uNoteRegistry.h"
#include "platform/uQtPrompt.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QSignalSpy>
#include <QTextCursor>
#include <QToolTip>

// Each data row gets its own fixture, with its own database, host, prompt and clock. Tests change
// the fixture's context or settings before they open a note when the opening should see the
// change.
class TestNote : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;

    TfrmNote *newNote(int group = 1)
    {
        TfrmNote *note = TfrmNote::CreateNewNote(*f->context, group);
        // The macro returns without a value on failure, which this function may not do, so a
        // lambda takes that return.
        [&] { QTRY_VERIFY(note->creationFinished()); }();
        return note;
    }

    // close() can return before the window is deleted. Waiting for the guard to turn null makes
    // sure the row has been written for the last time before the caller reads it, and that the
    // pointer is no longer used.
    static void closeAndWait(TfrmNote *note)
    {
        QPointer<TfrmNote> guard(note);
        note->close();
        QTRY_VERIFY(guard.isNull());
    }

private slots:
    void init() { f = std::make_unique<NoteFixture>(); }
    void cleanup()
    {
        // Tests that end early or leave notes open on purpose are tidied here, while the context
        // the notes were made with still exists.
        for (TfrmNote *n : openNoteWindows())
            delete n;
        f.reset();
    }

    // Creates a note in group 3 and compares its row column by column with the window and the
    // session. The query runs while the note is open, so the row must exist from the start and not
    // from the first save.
    void newNoteRowHoldsTheNewRowValues()
    {
        TfrmNote *note = newNote(3);
        QSqlQuery q(f->data->database());
        QVERIFY(q.exec("SELECT UniqueID, SkinID, WHandle, LockData, HasTask, Minimized, "
                       "SearchResult, DontHide,"
                       " length(RVFData), Created FROM Notes"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), note->thisNote().NoteID);
        // The ID is written from the fixture's clock, down to hundredths of a second: 2026 05 06
        // 07 08 09 50 for 07:08:09.500 on 6 May 2026.
        QCOMPARE(q.value(0).toString(), QStringLiteral("2026050607080950"));
        QCOMPARE(q.value(1).toInt(), 3);
        // While a note is open its row holds the window handle, and the registry finds the same
        // window by that number. Closing sets the column back to 0.
        QCOMPARE(quintptr(q.value(2).toLongLong()), note->handle());
        QVERIFY(note->handle() != 0);
        QCOMPARE(NoteRegistry::find(note->handle()), static_cast<INoteWindow *>(note));
        QCOMPARE(q.value(3).toString(), QStringLiteral("0"));
        // Columns 4 to 7 are HasTask, Minimized, SearchResult and DontHide, in the order of the
        // SELECT above.
        for (int i = 4; i <= 7; ++i)
            QCOMPARE(q.value(i).toInt(), 0);
        QCOMPARE(q.value(8).toInt(), 0);
        QCOMPARE(q.value(9).toDateTime(), QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 500)));
        QCOMPARE(f->scalar("SELECT GroupMembersCount FROM Groups WHERE ID = 3"), 1);
        QCOMPARE(f->data->session().currentGroup(), 3);
        // Groups start pinned, as a new group is made.
        QVERIFY(note->thisNote().OnTop);
        QVERIFY(note->isVisible());
    }

    void twoNotesInOneClockTickDiffer()
    {
        TfrmNote *a = newNote();
        TfrmNote *b = newNote();
        // The ID is built from the time, and both notes are made at the same reading of the clock,
        // so it takes more than the time to keep them apart.
        QVERIFY(a->thisNote().NoteID != b->thisNote().NoteID);
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 2);
    }

    void groupSizeOutOfRange_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("expected");
        // A side out of range is replaced by 250 on its own while the other side is kept: height
        // 30 with width 300 gives 300 by 250. Note the order, since the columns are height then
        // width, while QSize takes width first.
        QTest::newRow("height 30") << 30 << 300 << QSize(300, 250);
        QTest::newRow("width 2000") << 300 << 2000 << QSize(250, 300);
        QTest::newRow("in range") << 180 << 400 << QSize(400, 180);
    }

    void groupSizeOutOfRange()
    {
        QFETCH(int, height);
        QFETCH(int, width);
        QFETCH(QSize, expected);
        // The size is changed in the group before the note is made, because a new note takes its
        // size from its group.
        f->exec(QStringLiteral("UPDATE Groups SET Height = %1, Width = %2 WHERE ID = 2")
                        .arg(height)
                        .arg(width));
        TfrmNote *note = newNote(2);
        QCOMPARE(note->size(), expected);
    }

    void newNotesCascade()
    {
        QList<QPoint> positions;
        for (int i = 0; i < 7; ++i)
            positions << newNote()->pos();
        const QPoint base = positions[0];
        // Each new note opens 20 further right and down than the one before. The seventh starts
        // again at the first place, so six notes make one cascade.
        const QList<int> offsets { 0, 20, 40, 60, 80, 100, 0 };
        for (int i = 0; i < 7; ++i)
            QCOMPARE(positions[i], base + QPoint(offsets[i], offsets[i]));
    }

    void restoredRectangles_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::addColumn<bool>("centredSquare");
        QTest::addColumn<bool>("keptExactly");
        // The row stores the edge one past the rectangle's right side, so a right() of -1 is
        // written as WP_R 0. Such a row has no usable place and opens as a centred square.
        QTest::newRow("WP_R 0") << QRect(QPoint(40, 40), QPoint(-1, 300)) << true << false;
        QTest::newRow("visible") << QRect(100, 120, 300, 200) << false << true;
        // A note that still shows on the screen in part stays exactly where it was, even with
        // negative coordinates.
        QTest::newRow("partly visible") << QRect(-100, -10, 300, 200) << false << true;
        QTest::newRow("far right") << QRect(5000, 100, 300, 220) << false << false;
    }

    void restoredRectangles()
    {
        QFETCH(QRect, stored);
        QFETCH(bool, centredSquare);
        QFETCH(bool, keptExactly);
        f->addRow({ .id = "n1", .rect = stored });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "n1");
        QVERIFY(note);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        if (centredSquare) {
            // Half the side is taken off the screen's centre: on a screen of 800 by 600 the square
            // of 250 starts at 400 - 125 = 275 and 300 - 125 = 175.
            QCOMPARE(note->noteRect(),
                     QRect(screen.width() / 2 - 125, screen.height() / 2 - 125, 250, 250));
        } else if (keptExactly) {
            QCOMPARE(note->noteRect(), stored);
        } else {
            // An off-screen note is moved but not resized, and it must end up on the screen as a
            // whole.
            QCOMPARE(note->noteRect().size(), stored.size());
            QVERIFY(screen.contains(note->noteRect()));
        }
        // Restoring writes the new window's handle into the row, just as creating does.
        QCOMPARE(quintptr(f->scalar("SELECT WHandle FROM Notes")), note->handle());
    }

    // A note whose row places it off this screen opens on it. Closed where
    // it was put, it writes the place it was moved to, unless the notes are
    // synced with other computers: then the row keeps the place the larger
    // screen gave it.
    void offScreenPlaceWrittenOnClose_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("movedByUser");
        QTest::newRow("not shared") << false << false;
        QTest::newRow("shared") << true << false;
        QTest::newRow("shared, moved by the user") << true << true;
    }
    void offScreenPlaceWrittenOnClose()
    {
        QFETCH(bool, shared);
        QFETCH(bool, movedByUser);
        f->context->sharedWithOtherScreens = shared;
        const QRect stored(5000, 100, 300, 220);
        f->addRow({ .id = "far", .rect = stored });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "far");
        QVERIFY(QTest::qWaitForWindowExposed(note));
        const QRect shown = note->noteRect();
        // Settles first that the note really was moved onto the screen; otherwise the rows below
        // would not differ.
        QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(shown));
        if (movedByUser) {
            note->move(note->pos() + QPoint(30, 40));
            // The move may be confirmed by the window system later, and the close must see the new
            // place, so the test waits for it.
            QTRY_COMPARE(note->noteRect(), shown.translated(30, 40));
        }
        // A move by the user wins in any case. Without one, a shared row keeps the stored place
        // and an unshared row takes the place shown.
        const QRect expected = movedByUser ? shown.translated(30, 40) : shared ? stored : shown;
        // The text is changed too, so that the close has something to write even where the place
        // must stay as stored. The last check shows that the text is saved in each row.
        note->editor()->setPlainText("typed there");
        closeAndWait(note);
        QSqlQuery q(f->data->database());
        QVERIFY(q.exec("SELECT WP_L, WP_T, WP_R, WP_B, RVFData FROM Notes") && q.next());
        // WP_R and WP_B lie one past the last column and row, while QRect holds the last ones,
        // hence the 1 taken off. A left of 5000 and a width of 300 are stored as 5300, and right()
        // is 5299.
        QCOMPARE(QRect(QPoint(q.value(0).toInt(), q.value(1).toInt()),
                       QPoint(q.value(2).toInt() - 1, q.value(3).toInt() - 1)),
                 expected);
        QVERIFY(QString::fromUtf8(q.value(4).toByteArray()).contains("typed there"));
    }

    // With a compositor the window carries the shadow around the note; what
    // is stored and restored is always the note's own rectangle.
    void withAndWithoutShadow_data()
    {
        QTest::addColumn<bool>("compositing");
        QTest::newRow("no compositor") << false;
        QTest::newRow("compositor") << true;
    }

    // Ties the three rectangles together: the window is the note plus its shadow. With a
    // compositor a note at (100, 120) of 300 by 200 has a window at (89, 109) of 326 by 226, since
    // 11 is added left and above and 15 right and below. The shadow picture covers that whole
    // window; without a compositor there is none.
    static void verifyWindowFitsNote(TfrmNote *note, bool compositing)
    {
        const QMargins room = compositing ? QMargins(11, 11, 15, 15) : QMargins();
        QCOMPARE(note->shadowMargins(), room);
        QCOMPARE(note->geometry(), note->noteRect().marginsAdded(room));
        QCOMPARE(note->shadowPicture().size(), compositing ? note->size() : QSize(0, 0));
    }

    void minimizedRowOpensCollapsedAndExpands_data() { withAndWithoutShadow_data(); }
    // The row holds two sizes: the collapsed rectangle, 20 high, and the full height and width to
    // go back to. The test expands and collapses the note once and closes it collapsed.
    void minimizedRowOpensCollapsedAndExpands()
    {
        QFETCH(bool, compositing);
        f->context->compositing = compositing;
        f->addRow({ .id = "m",
                    .rect = { 50, 60, 300, 20 },
                    .html = "<p>Shopping list</p><p>milk</p>",
                    .minimized = true,
                    .fullHeight = 180,
                    .fullWidth = 300 });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "m");
        QVERIFY(note);
        QCOMPARE(note->noteRect(), QRect(50, 60, 300, 20));
        verifyWindowFitsNote(note, compositing);
        QCOMPARE(note->headerText(), QStringLiteral("Shopping list"));
        QVERIFY(!note->editor()->isEnabled());
        // Moved while collapsed, so that expanding must use the new corner (70, 90) together with
        // the remembered height of 180.
        note->setNoteRect(QRect(QPoint(70, 90), note->noteRect().size()));
        note->NoteMinimizeNormalize();
        QCOMPARE(note->noteRect(), QRect(70, 90, 300, 180));
        verifyWindowFitsNote(note, compositing);
        QVERIFY(note->editor()->isEnabled());
        // The title shows the first line of the text while the note is collapsed and is empty once
        // the text itself can be seen.
        QCOMPARE(note->headerText(), QString());
        note->NoteMinimizeNormalize();
        QCOMPARE(note->noteRect().height(), 20);
        verifyWindowFitsNote(note, compositing);
        closeAndWait(note);
        QSqlQuery q(f->data->database());
        QVERIFY(q.exec("SELECT Minimized, WP_T, WP_B, WPM_H, WPM_W FROM Notes") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toInt(), 90);
        // The collapsed bottom edge, 90 + 20. The full size stays in WPM_H and WPM_W, so the next
        // opening can expand again.
        QCOMPARE(q.value(2).toInt(), 110);
        QCOMPARE(q.value(3).toInt(), 180);
        QCOMPARE(q.value(4).toInt(), 300);
    }

    // Loading fills the editor as typing does, but it must not count as an edit: a note merely
    // opened would otherwise be written back. One typed character then sets the flag and is
    // reported to the host once.
    void loadingDoesNotMarkModifiedButTypingDoes()
    {
        f->addRow({ .id = "t", .rect = { 10, 10, 250, 250 } });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "t");
        QVERIFY(!note->thisNote().Modified);
        QCOMPARE(f->host.textChanges, 0);
        QCOMPARE(note->editor()->toPlainText(), QStringLiteral("hello"));
        QTest::keyClick(note->editor(), Qt::Key_X);
        QVERIFY(note->thisNote().Modified);
        QCOMPARE(f->host.textChanges, 1);
    }

    void saveMessageAndShortcutWriteTheText()
    {
        f->addRow({ .id = "s", .rect = { 10, 10, 250, 250 } });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "s");
        note->editor()->setPlainText("first save");
        // The message sent by the program and the shortcut pressed by the user are two ways to
        // save, and each must bring the current text into the row.
        note->noteSave();
        QVERIFY(!note->thisNote().Modified);
        QSqlQuery q(f->data->database());
        QVERIFY(q.exec("SELECT RVFData FROM Notes") && q.next());
        QVERIFY(QString::fromUtf8(q.value(0).toByteArray()).contains("first save"));

        note->editor()->setPlainText("second save");
        note->activateWindow();
        note->saveShortcut();
        QVERIFY(q.exec("SELECT RVFData FROM Notes") && q.next());
        QVERIFY(QString::fromUtf8(q.value(0).toByteArray()).contains("second save"));
        // Nothing changed: nothing written.
        f->exec("UPDATE Notes SET RVFData = X'00'");
        note->noteSave();
        QCOMPARE(f->scalar("SELECT length(RVFData) FROM Notes"), 1);
    }

    void shadowFollowsTheCompositor()
    {
        // Set before the notes open, because a window has to be made for transparency to carry a
        // shadow later.
        f->context->compositing = true;
        f->addRow({ .id = "c", .rect = { 100, 120, 300, 200 } });
        f->addRow({ .id = "m",
                    .rect = { 500, 120, 300, 20 },
                    .html = "<p>collapsed</p>",
                    .minimized = true,
                    .fullHeight = 180,
                    .fullWidth = 300 });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "c");
        // A collapsed note is taken along through each change, since its height of 20 must survive
        // the new margins as well.
        TfrmNote *collapsed = TfrmNote::CreateRestoredNote(*f->context, "m");
        // Sizes the window system reports count once the window is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(note));
        // The notes open with a shadow, lose it, get it back and lose it again. The notes' own
        // rectangles stay the same each time, and just the windows around them grow and shrink.
        for (bool shown : { false, true, false }) {
            note->setShadowShown(shown);
            collapsed->setShadowShown(shown);
            QCOMPARE(note->noteRect(), QRect(100, 120, 300, 200));
            QCOMPARE(collapsed->noteRect(), QRect(500, 120, 300, 20));
            verifyWindowFitsNote(note, shown);
            // The text is 4 narrower than the note, not than the window: the shadow's margin must
            // not change the room for the text.
            QCOMPARE(note->editor()->geometry().width(), 300 - 4);
            // The limits move with the margin.
            note->resize(1, 1);
            QCOMPARE(note->noteRect().size(),
                     QSize(NoteGeometry::MinWidth, NoteGeometry::MinHeight));
            // Puts the size back, because the next round starts by expecting this rectangle.
            note->setNoteRect(QRect(100, 120, 300, 200));
        }
        // A note opened without a compositor has an opaque window: it cannot
        // take a shadow later.
        f->context->compositing = false;
        f->addRow({ .id = "o", .rect = { 100, 400, 250, 250 } });
        TfrmNote *opaque = TfrmNote::CreateRestoredNote(*f->context, "o");
        opaque->setShadowShown(true);
        QCOMPARE(opaque->shadowMargins(), QMargins());
        QCOMPARE(opaque->geometry(), QRect(100, 400, 250, 250));
    }

    void closingWritesGeometryAndState_data() { withAndWithoutShadow_data(); }
    // Resizes, places, pins and edits a note, closes it and compares the row, then opens the row
    // again to see that the way back gives the same note.
    void closingWritesGeometryAndState()
    {
        QFETCH(bool, compositing);
        f->context->compositing = compositing;
        f->addRow({ .id = "g", .group = 2, .rect = { 10, 10, 250, 250 } });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "g");
        QVERIFY(QTest::qWaitForWindowExposed(note));
        // The size limits hold for the note, whatever room its shadow takes.
        note->resize(10, 10);
        QCOMPARE(note->noteRect().size(), QSize(NoteGeometry::MinWidth, NoteGeometry::MinHeight));
        note->resize(5000, 5000);
        QCOMPARE(note->noteRect().size(), QSize(NoteGeometry::MaxWidth, NoteGeometry::MaxHeight));
        note->setNoteRect(QRect(120, 130, 320, 240));
        verifyWindowFitsNote(note, compositing);
        note->pin();
        note->editor()->setPlainText("kept");
        closeAndWait(note);
        QSqlQuery q(f->data->database());
        QVERIFY(q.exec("SELECT WHandle, WP_L, WP_T, WP_R, WP_B, StayOnTop, Minimized, WPM_H, "
                       "SkinID, RVFData FROM Notes")
                && q.next());
        // 0 says that no window shows this note any more.
        QCOMPARE(q.value(0).toInt(), 0);
        QCOMPARE(q.value(1).toInt(), 120);
        QCOMPARE(q.value(2).toInt(), 130);
        // Right and bottom edges are left plus width and top plus height: 120 + 320 = 440 and 130
        // + 240 = 370. These are the note's own, also when a shadow surrounds it.
        QCOMPARE(q.value(3).toInt(), 440);
        QCOMPARE(q.value(4).toInt(), 370);
        QCOMPARE(q.value(5).toInt(), 1);
        QCOMPARE(q.value(6).toInt(), 0);
        // The full height is kept for collapsed notes; one closed at its full size stores 0 here.
        QCOMPARE(q.value(7).toInt(), 0);
        QCOMPARE(q.value(8).toInt(), 2);
        QVERIFY(QString::fromUtf8(q.value(9).toByteArray()).contains("kept"));

        // And it comes back where it was.
        TfrmNote *again = TfrmNote::CreateRestoredNote(*f->context, "g");
        QCOMPARE(again->noteRect(), QRect(120, 130, 320, 240));
        QVERIFY(again->thisNote().OnTop);
        QCOMPARE(again->editor()->toPlainText(), QStringLiteral("kept"));
    }

    void emptyNotesDeleteThemselves_data()
    {
        QTest::addColumn<bool>("withReminder");
        QTest::addColumn<bool>("byUser");
        QTest::newRow("empty, hidden") << false << false;
        QTest::newRow("empty, close icon") << false << true;
        QTest::newRow("only a reminder") << true << false;
    }

    // A note with no text has nothing worth keeping and goes when it is hidden or closed, without
    // a copy in the bin. A reminder is reason enough to keep it.
    void emptyNotesDeleteThemselves()
    {
        QFETCH(bool, withReminder);
        QFETCH(bool, byUser);
        // Set by hand to match the row added next, so that the delete has a member to take off the
        // count.
        f->exec("UPDATE Groups SET GroupMembersCount = 1 WHERE ID = 1");
        f->addRow({ .id = "e", .rect = { 10, 10, 250, 250 }, .html = {}, .hasTask = withReminder });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "e");
        QCOMPARE(note->IsNoteEmpty(), !withReminder);
        QPointer<TfrmNote> guard(note);
        if (byUser) {
            clickFramePiece(note, QStringLiteral("imgClose"));
        } else {
            // noteHide() answers 0 when the empty note deletes itself and 1 when the row stays.
            QCOMPARE(note->noteHide(), withReminder ? 1 : 0);
        }
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), withReminder ? 1 : 0);
        QCOMPARE(f->scalar("SELECT count(*) FROM Recycled"), 0);
        QCOMPARE(f->scalar("SELECT GroupMembersCount FROM Groups WHERE ID = 1"),
                 withReminder ? 1 : 0);
    }

    void deleteOnCloseSendsToRecycleBin_data()
    {
        QTest::addColumn<int>("keep");
        QTest::newRow("bin keeps 15") << 15;
        QTest::newRow("bin keeps 0") << 0;
    }

    // With delete-on-close set, the close icon deletes the note. A bin that keeps 0 notes gets no
    // copy, but the note is removed all the same.
    void deleteOnCloseSendsToRecycleBin()
    {
        QFETCH(int, keep);
        f->data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.DeleteOnClose = true; });
        f->data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.NotesToKeepInRecycleBin = quint16(keep); });
        f->addRow({ .id = "d",
                    .group = 4,
                    .rect = { 10, 20, 250, 250 },
                    .html = "<p>to the bin</p>" });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "d");
        QPointer<TfrmNote> guard(note);
        clickFramePiece(note, QStringLiteral("imgClose"));
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 0);
        QCOMPARE(f->scalar("SELECT count(*) FROM Recycled"), keep > 0 ? 1 : 0);
        if (keep > 0) {
            QSqlQuery q(f->data->database());
            QVERIFY(q.exec("SELECT SkinID, WP_L, WP_T, RVFData, Created FROM Recycled")
                    && q.next());
            QCOMPARE(q.value(0).toInt(), 4);
            QCOMPARE(q.value(1).toInt(), 10);
            QCOMPARE(q.value(2).toInt(), 20);
            QVERIFY(QString::fromUtf8(q.value(3).toByteArray()).contains("to the bin"));
            // The copy carries the creation time of the note's own row, not the time of the
            // delete.
            QCOMPARE(q.value(4).toDateTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
        }
    }

    // Delete-on-close is about the user closing a note. A hide closes the window too but must
    // leave the row, or hiding all notes would throw them away.
    void hidingKeepsANoteEvenWithDeleteOnClose()
    {
        f->data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.DeleteOnClose = true; });
        f->addRow({ .id = "k", .rect = { 10, 10, 250, 250 } });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "k");
        QPointer<TfrmNote> guard(note);
        QCOMPARE(note->noteHide(), 1);
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 1);
    }

    void lockedNoteRefusesDelete()
    {
        f->addRow({ .id = "l",
                    .rect = { 10, 10, 250, 250 },
                    .html = "<p>secret</p>",
                    .lock = "5f4dcc3b5aa765d61d8327deb882cf99" });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "l");
        QVERIFY(note->isLocked());
        QVERIFY(!note->editor()->isEnabled());
        // Refused without an error: the note is not flagged as deleted and its row stays.
        note->deleteNote();
        QVERIFY(!note->thisNote().Deleted);
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 1);
        // A locked note shows no text: it opens collapsed, even from a row
        // that says otherwise, and does not expand.
        QVERIFY(note->thisNote().Minimized);
        note->NoteMinimizeNormalize();
        QVERIFY(note->thisNote().Minimized);
    }

    void transparency()
    {
        f->exec("UPDATE Groups SET Transparency = 10 WHERE ID = 1");
        // The transparency is set in the group and the compositor in the context before the notes
        // open, so both are known when the first alpha is worked out.
        f->context->compositing = true;
        f->addRow({ .id = "a", .rect = { 10, 10, 250, 250 } });
        f->addRow({ .id = "b", .group = 2, .rect = { 300, 10, 250, 250 } });
        TfrmNote *a = TfrmNote::CreateRestoredNote(*f->context, "a");
        TfrmNote *b = TfrmNote::CreateRestoredNote(*f->context, "b");
        // 10 percent transparency leaves 90 percent of 255, which is 229.5 and is cut to 229. The
        // note in group 2 shows the opaque value of 255.
        QCOMPARE(int(a->thisNote().InactiveAlpha), 229);
        QCOMPARE(int(b->thisNote().InactiveAlpha), 255);
        // Shown by a pass without the focus: transparent from the start.
        QCOMPARE(a->currentAlpha(), 229);
        QCOMPARE(b->currentAlpha(), 255);
        // The active note is opaque and falls back to its group's value when another note takes
        // over. The change follows the activation events, hence the waiting checks.
        QApplication::setActiveWindow(a);
        QTRY_COMPARE(a->currentAlpha(), 255);
        QApplication::setActiveWindow(b);
        QTRY_COMPARE(a->currentAlpha(), 229);
        // The session follows the activation as well: active window and current group now belong
        // to the second note.
        QCOMPARE(f->data->session().activeNoteWindow(), b->handle());
        QCOMPARE(f->data->session().currentGroup(), 2);
    }

    // Hiding is done by the host; the note passes a group ID or "ALL". Hiding the others is also a
    // pass over "ALL", during which the calling note's DontHide column marks it as the one to
    // spare.
    void hideCommandsGoThroughTheHost()
    {
        f->addRow({ .id = "h", .group = 5, .rect = { 10, 10, 250, 250 } });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "h");
        // -1 is neither of the column's values, so it shows when the host was not called. The
        // callback reads the column in the middle of the pass, the one moment when it should be 1.
        int dontHideDuringPass = -1;
        f->host.onHide = [&](const QString &) {
            dontHideDuringPass = f->scalar("SELECT DontHide FROM Notes");
        };
        note->hideOtherNotes();
        QCOMPARE(dontHideDuringPass, 1);
        // The mark is taken off after the pass; left at 1 it would also keep the note out of later
        // ones.
        QCOMPARE(f->scalar("SELECT DontHide FROM Notes"), 0);
        note->hideAllNotes();
        note->hideThisGroup();
        QCOMPARE(f->host.hideCalls, (QStringList { "ALL", "ALL", "5" }));
    }

    // The first press after a note becomes active drags it, even in the text; a press some time
    // later selects text. The note's clock decides between the two, so the test moves that clock
    // instead of waiting.
    void firstPressInTheTextOfAnInactiveNoteDragsIt()
    {
        f->addRow({ .id = "a", .rect = { 100, 100, 250, 250 } });
        f->addRow({ .id = "b", .group = 2, .rect = { 400, 100, 250, 250 } });
        TfrmNote *a = TfrmNote::CreateRestoredNote(*f->context, "a");
        TfrmNote *b = TfrmNote::CreateRestoredNote(*f->context, "b");
        QApplication::setActiveWindow(b);
        QTRY_VERIFY(b->isActiveWindow());

        // The press that activates the note, then a drag: the note moves.
        QApplication::setActiveWindow(a);
        QTRY_VERIFY(a->isActiveWindow());
        QWidget *text = a->editor()->viewport();
        const QPoint start(60, 60);
        QTest::mousePress(text, Qt::LeftButton, {}, start);
        QVERIFY(a->thisNote().DragOnClick);
        // Built by hand so that the event carries the left button as held down, along with its
        // position on the screen; the drag depends on both.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(40, 30)),
                         text->mapToGlobal(QPointF(start + QPoint(40, 30))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text, &move);
        QTest::mouseRelease(text, Qt::LeftButton, {}, start + QPoint(40, 30));
        // The pointer went 40 right and 30 down, so the note goes from (100, 100) to (140, 130).
        QCOMPARE(a->pos(), QPoint(140, 130));

        // Later presses select text as usual.
        f->clock.advanceMs(2000);
        QTest::mousePress(text, Qt::LeftButton, {}, start);
        QVERIFY(!a->thisNote().DragOnClick);
        QMouseEvent move2(QEvent::MouseMove, QPointF(start + QPoint(40, 0)),
                          text->mapToGlobal(QPointF(start + QPoint(40, 0))), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text, &move2);
        QTest::mouseRelease(text, Qt::LeftButton, {}, start + QPoint(40, 0));
        // The same kind of movement leaves the note in place this time.
        QCOMPARE(a->pos(), QPoint(140, 130));
    }

    // A note whose close cannot be written stays open with its text, still
    // modified, and the host hears of it once; once writes work again the
    // close goes through and the text is in the row.
    void failedCloseKeepsTheNoteOpen_data()
    {
        QTest::addColumn<bool>("byHide");
        QTest::newRow("close") << false;
        QTest::newRow("hide message") << true;
    }

    void failedCloseKeepsTheNoteOpen()
    {
        QFETCH(bool, byHide);
        f->addRow({ .id = "w", .rect = { 10, 10, 250, 250 } });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "w");
        QPointer<TfrmNote> guard(note);
        note->editor()->setPlainText("typed before the disk filled");
        // Refusing updates on Notes stands in for a disk that cannot take the write. It is set
        // after the note opened, since opening writes the window handle.
        f->refuseWrites("Notes", "UPDATE");
        if (byHide)
            QCOMPARE(note->noteHide(), 1);
        else
            QVERIFY(!note->close());
        // Lets queued events run, so that a close still on its way would show before the checks.
        QCoreApplication::processEvents();
        QVERIFY(!guard.isNull());
        QVERIFY(note->isVisible());
        QVERIFY(note->thisNote().Modified);
        QCOMPARE(note->editor()->toPlainText(), QStringLiteral("typed before the disk filled"));
        QCOMPARE(f->host.saveFailures.size(), 1);
        // The handle must still be in the row: the note is open, and a 0 would say it is not.
        QCOMPARE(quintptr(f->scalar("SELECT WHandle FROM Notes")), note->handle());

        f->allowWrites("Notes", "UPDATE");
        closeAndWait(note);
        QVERIFY(f->storedText().contains("typed before the disk filled"));
        QCOMPARE(f->scalar("SELECT WHandle FROM Notes"), 0);
        // The close that succeeds adds no report, so the count stays at the one from the failure.
        QCOMPARE(f->host.saveFailures.size(), 1);
    }

    // The recycle-bin copy and the delete are one step: when the copy cannot
    // be written the note is neither in the bin nor gone.
    void failedDeleteKeepsTheNote_data()
    {
        QTest::addColumn<bool>("byCloseIcon");
        QTest::newRow("menu") << false;
        QTest::newRow("close icon, delete-on-close") << true;
    }

    // Refuses the copy into the bin and deletes both ways. The note, its row, its pin and the
    // group's count must be as before, and the host hears of it once. The second try, with writes
    // allowed, shows that the failed one left the note able to be deleted.
    void failedDeleteKeepsTheNote()
    {
        QFETCH(bool, byCloseIcon);
        f->data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.DeleteOnClose = true; });
        f->exec("UPDATE Groups SET GroupMembersCount = 1 WHERE ID = 1");
        f->addRow({ .id = "r", .rect = { 10, 10, 250, 250 }, .html = "<p>keep me</p>" });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "r");
        QPointer<TfrmNote> guard(note);
        note->pin();
        f->refuseWrites("Recycled", "INSERT");
        if (byCloseIcon)
            clickFramePiece(note, QStringLiteral("imgClose"));
        else
            note->deleteNote();
        QCoreApplication::processEvents();
        QVERIFY(!guard.isNull());
        QVERIFY(!note->thisNote().Deleted);
        // The pin has to be on again or still on: a delete that did not happen must not change how
        // the note stands among the windows.
        QVERIFY(note->thisNote().OnTop);
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 1);
        QCOMPARE(f->scalar("SELECT count(*) FROM Recycled"), 0);
        QCOMPARE(f->scalar("SELECT GroupMembersCount FROM Groups WHERE ID = 1"), 1);
        QCOMPARE(f->host.saveFailures.size(), 1);

        f->allowWrites("Recycled", "INSERT");
        note->deleteNote();
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 0);
        QCOMPARE(f->scalar("SELECT count(*) FROM Recycled"), 1);
    }

    // A window without a row would lose its text, so none is opened when the insert fails. The
    // caller gets null and the host is told once.
    void newNoteWithoutARowDoesNotOpen()
    {
        f->refuseWrites("Notes", "INSERT");
        QVERIFY(!TfrmNote::CreateNewNote(*f->context, 1));
        QCoreApplication::processEvents();
        QCOMPARE(NoteRegistry::count(), 0);
        QCOMPARE(f->host.createFailures.size(), 1);
        // Creation must be reported as finished even though it failed. The new note at the end
        // shows that the failure does not stand in the way of later ones.
        QVERIFY(f->data->run().NoteCreationDone());
        // The group does not count a member that never got its row.
        QCOMPARE(f->scalar("SELECT GroupMembersCount FROM Groups WHERE ID = 1"), 0);
        f->allowWrites("Notes", "INSERT");
        QVERIFY(newNote());
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void deleteAsksFirst()
    {
        QFETCH(bool, yes);
        f->data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.ConfirmDelete = true; });
        f->addRow({ .id = "q", .rect = { 10, 10, 250, 250 }, .html = "<p>sure?</p>" });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "q");
        QPointer<TfrmNote> guard(note);
        note->pin();
        // The scripted prompt takes its answers from this list, so it must be filled before
        // deleteNote() asks.
        f->prompt.answers = { yes };
        note->deleteNote();
        QCOMPARE(f->prompt.count(ScriptedPrompt::Kind::Question), 1);
        QCOMPARE(f->prompt.log.first().caption, QStringLiteral("Confirm"));
        QCOMPARE(f->prompt.log.first().text,
                 QStringLiteral("Are you sure you want to delete this note?"));
        if (yes) {
            QTRY_VERIFY(guard.isNull());
            QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 0);
            QCOMPARE(f->scalar("SELECT count(*) FROM Recycled"), 1);
        } else {
            QCoreApplication::processEvents();
            QVERIFY(!guard.isNull());
            // After a "no" the note is as it was, and that includes the pin.
            QVERIFY(note->thisNote().OnTop);
            QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 1);
        }
    }

    // The delete question lowers the pin while it asks; the bin keeps the
    // state the user left the note in, and a restore brings it back.
    void restoredNoteKeepsItsPin_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("byCloseIcon");
        QTest::newRow("pinned, delete confirmed") << true << false;
        QTest::newRow("pinned, close icon") << true << true;
        QTest::newRow("not pinned, delete confirmed") << false << false;
    }

    void restoredNoteKeepsItsPin()
    {
        QFETCH(bool, pinned);
        QFETCH(bool, byCloseIcon);
        f->data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.ConfirmDelete = true; });
        f->data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.DeleteOnClose = byCloseIcon; });
        // The row starts unpinned; pin() is called in the rows that need it, so the state in the
        // bin must come from the window and not from the old row.
        f->addRow({ .id = "p", .rect = { 10, 10, 250, 250 }, .html = "<p>pinned one</p>" });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "p");
        QPointer<TfrmNote> guard(note);
        if (pinned)
            note->pin();
        // The answer is put ready for both ways of deleting.
        f->prompt.answers = { true };
        if (byCloseIcon)
            clickFramePiece(note, QStringLiteral("imgClose"));
        else
            note->deleteNote();
        QTRY_VERIFY(guard.isNull());
        // The Logical1 column of the bin holds the pin.
        QCOMPARE(f->scalar("SELECT Logical1 FROM Recycled"), int(pinned));

        QString restored;
        // The restored note's ID comes back through the second argument. The row is then looked up
        // by it and the note opened from it.
        QVERIFY(f->records->restoreRecycledNote(f->scalar("SELECT ID FROM Recycled"), &restored));
        QCOMPARE(f->scalar(QStringLiteral("SELECT StayOnTop FROM Notes WHERE UniqueID = '%1'")
                                   .arg(restored)),
                 int(pinned));
        TfrmNote *back = TfrmNote::CreateRestoredNote(*f->context, restored);
        QVERIFY(back);
        QCOMPARE(back->thisNote().OnTop, pinned);
        // Checks the window as well as the data: the stored pin has to reach the flag that keeps
        // the window on top.
        QCOMPARE(back->windowFlags().testFlag(Qt::WindowStaysOnTopHint), pinned);
    }

    // Typed text reaches the row without any idle time, hide or exit, once
    // the delay after the first unsaved change has passed.
    void typingIsSavedAfterTheDelay()
    {
        // Short enough for a test, and set before the note is opened.
        f->context->autoSaveDelayMs = 200;
        f->addRow({ .id = "d", .rect = { 10, 10, 250, 250 }, .html = {} });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "d");
        QTest::keyClicks(note->editor(), "abc");
        QVERIFY(note->thisNote().Modified);
        // Right after typing the text is still in the window alone; the save comes from the timer
        // and not from the key.
        QVERIFY(!f->storedText().contains("abc"));
        QTRY_VERIFY_WITH_TIMEOUT(f->storedText().contains("abc"), 2000);
        QVERIFY(!note->thisNote().Modified);

        // While writes fail the text stays unsaved and the host hears of it once.
        f->refuseWrites("Notes", "UPDATE");
        QTest::keyClicks(note->editor(), "d");
        // Longer than the delay of 200 ms, so a save has been tried and refused by then. The next
        // letter leads to another failed try, yet the host still has a single report.
        QTest::qWait(300);
        QTest::keyClicks(note->editor(), "e");
        QTest::qWait(300);
        QVERIFY(note->thisNote().Modified);
        QCOMPARE(f->host.saveFailures.size(), 1);
        f->allowWrites("Notes", "UPDATE");
        QTest::keyClicks(note->editor(), "f");
        // With writes allowed again, all six letters arrive, those typed during the failures
        // included.
        QTRY_VERIFY_WITH_TIMEOUT(f->storedText().contains("abcdef"), 2000);
    }

    // Whatever the window system reports while a note's window is hidden (a
    // window being unmapped or re-parented can sit at the origin), the close
    // writes where the note really is.
    void hiddenWindowGeometryIsNotTheNote_data() { withAndWithoutShadow_data(); }
    void hiddenWindowGeometryIsNotTheNote()
    {
        QFETCH(bool, compositing);
        f->context->compositing = compositing;
        f->addRow({ .id = "p", .rect = { 620, 410, 140, 80 } });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "p");
        QVERIFY(QTest::qWaitForWindowExposed(note));
        // The move to the origin happens while the window is hidden, so it must not be taken for a
        // move by the user.
        note->hide();
        note->move(0, 0);
        closeAndWait(note);
        QSqlQuery q(f->data->database());
        QVERIFY(q.exec("SELECT WP_L, WP_T, WP_R, WP_B FROM Notes") && q.next());
        QCOMPARE(QRect(QPoint(q.value(0).toInt(), q.value(1).toInt()),
                       QPoint(q.value(2).toInt() - 1, q.value(3).toInt() - 1)),
                 QRect(620, 410, 140, 80));
    }

    // The title bar's icons say what they do; the reminder's says when.
    void titleIconsExplainThemselves_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<QString>("tip");
        QTest::newRow("close") << "imgClose" << false << "Close (the note is kept)";
        QTest::newRow("pin") << "imgPin" << false << "Keep on top of other windows";
        QTest::newRow("pinned") << "imgPinDown" << true << "Stop keeping on top";
        // The date is written with the same locale and format as the tip, so the check holds
        // whatever language the tests run in.
        QTest::newRow("reminder") << "imgReminder" << false
                                  << "Reminder: "
                        + QLocale().toString(QDateTime(QDate(2026, 12, 31), QTime(23, 59)),
                                             QLocale::ShortFormat);
    }
    void titleIconsExplainThemselves()
    {
        QFETCH(QString, icon);
        QFETCH(bool, pinned);
        QFETCH(QString, tip);
        // Each row gets a reminder, so that its icon is shown when asked for; the other icons do
        // not depend on it.
        f->addRow({ .id = "t", .rect = { 40, 40, 250, 200 }, .hasTask = true });
        // The date is stored as year, month, day, hour and minute without separators: 202612312359
        // is 31 December 2026, 23:59.
        f->exec("INSERT INTO Tasks (UniqueID, TaskDateTime, DoRemind, DoSendEMail, DoExecProgram, "
                "Executed) VALUES ('t', '202612312359', 1, 0, 0, 0)");
        QVERIFY(TfrmNote::CreateRestoredNote(*f->context, "t"));
        TfrmNote *note = openNoteWindow("t");
        QVERIFY(note);
        if (pinned)
            note->pin();
        // The two pin pictures take turns, so the row must have put the note in the state that
        // shows its icon before the tip is asked for.
        QVERIFY(framePieceShown(note, icon));
        TNoteFrameSurface *frame = noteFrame(note);
        const QPoint at = framePiecePoint(note, icon, QPoint(4, 4));
        // A tooltip request needs the point both in the frame and on the screen. Sending it
        // directly avoids waiting for the hover delay.
        QHelpEvent help(QEvent::ToolTip, at, frame->mapToGlobal(at));
        QApplication::sendEvent(frame, &help);
        QTRY_COMPARE(QToolTip::text(), tip);
        // The tip belongs to the application; left showing, its text could be found by the next
        // row.
        QToolTip::hideText();
    }

    // A picture or style sheet the text names is never read from a file,
    // a device, a FIFO or the network; embedded pictures up to the cap show.
    // The reference stays in the text as it was.
    void pictureReferencesAreNotRead_data() { HostileImages::addRows(true); }
    void pictureReferencesAreNotRead()
    {
        QFETCH(QString, how);
        QFETCH(QString, kind);
        QFETCH(bool, shown);
        HostileImages images(f->m_env.root() + QStringLiteral("/refs"));
        const QString html = images.html(how, kind);
        f->addRow({ .id = "p", .rect = { 10, 10, 300, 200 }, .html = html });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "p");
        QVERIFY(note);
        // Drawing the text is what makes a document ask for its pictures, so the grab both starts
        // a possible load and gives the picture to look at.
        const QImage shot = note->editor()->viewport()->grab().toImage();
        // Red pixels tell whether the picture was shown. At least 600 counts as shown and fewer
        // than 100 as not shown; a number in between fails either way.
        const int red = HostileImages::redPixels(shot);
        if (shown)
            QVERIFY2(red >= 600, qPrintable(QString::number(red)));
        else
            QVERIFY2(red < 100, qPrintable(QString::number(red)));
        // The words around the reference depend on how it is made. They must be there in each
        // case: a picture that is not loaded must not cost the note its text.
        const QString words = how == QLatin1String("img") ? QStringLiteral("picture")
                : how == QLatin1String("background")      ? QStringLiteral("cell")
                                                          : QStringLiteral("styled text");
        QVERIFY(note->editor()->toPlainText().contains(words));
        if (how != QLatin1String("stylesheet")) {
            const QString kept = QString::fromUtf8(note->documentData());
            // Saved markup writes characters such as & and quotes in escaped form, so the source
            // is escaped before it is looked for.
            QVERIFY(kept.contains(images.source(kind).toHtmlEscaped()));
        }
        // A request to the local server would arrive a little later, so it gets some time before
        // the server is asked.
        QTest::qWait(50);
        QVERIFY(!images.httpAsked());
    }

    // Markup in a note's first line or in a message is shown as the
    // characters it is; the picture it names (a FIFO nobody writes to) is
    // never opened. Labels are measured: as rich text the markup would take
    // the room of one small picture.
    static void verifyShownAsCharacters(QLabel *label, const QString &text)
    {
        QCOMPARE(label->text(), text);
        // Forces the label to be painted, which a label that tried to open the named FIFO might
        // not get through.
        QVERIFY(!label->grab().toImage().isNull());
        // Laid out as characters, the markup is wider than all of its words
        // but the longest; a wrapping label (a message box's) can break even
        // inside words, so only its format tells.
        if (label->wordWrap()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            return;
        }
        // The width of the whole text on one line. The 2 taken off allows for rounding between the
        // font's measure and the label's size.
        const int needed = QFontMetrics(label->font()).horizontalAdvance(text);
        QVERIFY2(label->sizeHint().width() >= needed - 2,
                 qPrintable(QStringLiteral("%1 < %2").arg(label->sizeHint().width()).arg(needed)));
    }

    void markupInTheTitleAndMessagesIsText()
    {
        HostileImages images(f->m_env.root() + QStringLiteral("/refs"));
        const QString markup = QStringLiteral("<img src=\"%1\">").arg(images.source("fifo"));
        // The markup is escaped once for the note's HTML, so the first line of the text holds the
        // characters themselves. The note is collapsed because its title then shows that line.
        f->addRow({ .id = "m",
                    .rect = { 50, 60, 300, 20 },
                    .html = QStringLiteral("<p>%1</p><p>more</p>").arg(markup.toHtmlEscaped()),
                    .minimized = true,
                    .fullHeight = 180,
                    .fullWidth = 300 });
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, "m");
        QVERIFY(note);
        auto *header = note->findChild<QLabel *>(QStringLiteral("lblHeader"));
        QVERIFY(header);
        verifyShownAsCharacters(header, markup);

        bool seen = false;
        // notice() blocks while the message box is open. A timer set beforehand fires in the box's
        // event loop and can look at the box there.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            // The box closes even when a check fails, or the test would hang.
            const auto close = qScopeGuard([box] { box->accept(); });
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            verifyShownAsCharacters(label, markup);
            seen = true;
        });
        TQtPrompt::instance().notice(nullptr, QStringLiteral("caption"), markup);
        // A check that fails in the lambda ends just the lambda, so this flag tells whether it ran
        // to its end.
        QVERIFY(seen);
    }

    // A row that does not exist gives null, leaves nothing in the registry and does not leave note
    // creation marked as running.
    void unknownRowOpensNothing()
    {
        QVERIFY(!TfrmNote::CreateRestoredNote(*f->context, "missing"));
        QCOMPARE(NoteRegistry::count(), 0);
        QVERIFY(f->data->run().NoteCreationDone());
    }
};

DD_TEST_MAIN(TestNote)
#include "tst_note_window.moc"
