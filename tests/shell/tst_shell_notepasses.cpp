/*
 * Exercises the passes that show, hide and save note windows in bulk, and the arithmetic that
 * places a popup beside an icon or the pointer. The note tests put rows in the fixture's database,
 * let a pass open or close windows for them, then check both the windows and the rows. Test and
 * pass share the run state: its ShowingNotes and Closing flags change what a pass does, so tests
 * set them and check that they are cleared. Windows go away with a delay, so waitClosed() has to
 * come between a hide and the checks.
 */
#include "NoteFixture.h"
#include "TestMain.h"
#include "note/uNoteEditor.h"
#include "note/uNotePrint.h"
#include "note/uNoteRegistry.h"
#include "shell/uNotePasses.h"
#include "shell/uPositionPopup.h"

#include <QTimer>

class TestNotePasses : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;
    // Built on the fixture's data, records and context, so it must be destroyed before f.
    std::unique_ptr<TNotePasses> passes;

    QStringList openNotes() const
    {
        QStringList ids;
        for (TfrmNote *n : openNoteWindows()) {
            // A window that is closed but not yet destroyed can still be listed, so deleted and
            // invisible notes are left out.
            if (!n->thisNote().Deleted && n->isVisible())
                ids << n->thisNote().NoteID;
        }
        // Sorting makes the result independent of window order; the expected lists must therefore
        // be in alphabetical order too.
        ids.sort();
        return ids;
    }

    // Notes a..e in groups 1, 1, 2, 3, 2; "c" is marked not to be hidden.
    void addNotes()
    {
        const QList<std::pair<QString, int>> notes {
            { "a", 1 }, { "b", 1 }, { "c", 2 }, { "d", 3 }, { "e", 2 }
        };
        int x = 10;
        for (const auto &[id, group] : notes) {
            // Only id, group and position are set here. The 60 pixel step puts a at x = 10 and e
            // at x = 250, so the windows overlap without covering each other.
            f->addRow({ .id = id, .group = group, .rect = { x, 10, 200, 200 } });
            x += 60;
        }
    }

    void waitClosed()
    {
        // The wait lets posted events run, but deferred deletes can stay queued because control
        // does not return to an outer event loop. They are sent explicitly, for all receivers, so
        // that closed windows are really gone before a test counts them.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void init()
    {
        f = std::make_unique<NoteFixture>();
        passes = std::make_unique<TNotePasses>(*f->data, *f->records, *f->context);
        // Hide requests that reach the fixture's host go to the object under test, with no caller,
        // which for a group number means hiding the other groups.
        f->host.onHide = [this](const QString &what) { passes->HideNotes(what, nullptr); };
    }

    void cleanup()
    {
        // Tests may leave notes open, also when a check fails, so the windows are deleted first,
        // while the passes and the fixture they work with still exist.
        for (TfrmNote *n : openNoteWindows())
            delete n;
        passes.reset();
        f.reset();
    }

    void positionPopup_data()
    {
        QTest::addColumn<QRect>("anchor"); // the icon, or an empty one at the pointer
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1600, 1000);
        const QSize panel(267, 174);
        // A zero-sized rectangle stands for the bare pointer position. QRect treats it as null.
        auto at = [](int x, int y) { return QRect(QPoint(x, y), QSize(0, 0)); };

        // Only a pointer, no bar: a corner of the popup at the pointer.
        QTest::newRow("pointer, room above and left")
                << at(1500, 900) << QSize(300, 400) << screen << screen << QPoint(1200, 500);
        QTest::newRow("pointer, no room at all")
                << at(100, 100) << QSize(300, 400) << screen << screen << QPoint(100, 100);
        QTest::newRow("pointer, room above only")
                << at(100, 900) << QSize(300, 400) << screen << screen << QPoint(100, 500);
        QTest::newRow("pointer, room left only")
                << at(500, 20) << QSize(300, 400) << screen << screen << QPoint(200, 20);
        // Above and left of the pointer would be (1285, 811), but the popup would then reach down
        // to 985, into the bar. It is moved up to 970 - 174 = 796.
        QTest::newRow("pointer in a bottom bar 30 high")
                << at(1552, 985) << panel << screen << QRect(0, 0, 1600, 970) << QPoint(1285, 796);

        // The icon's rectangle: beside it, off the bar.
        QTest::newRow("bottom bar 30 high") << QRect(1540, 974, 24, 24) << panel << screen
                                            << QRect(0, 0, 1600, 970) << QPoint(1297, 796);
        QTest::newRow("bottom bar keeping no area free")
                << QRect(1480, 976, 24, 24) << panel << screen << screen << QPoint(1237, 802);
        // With no reserved area the bar's edge is derived from the icon. The icon ends at 999, 1
        // pixel short of the screen's bottom, so the same gap is assumed above it: 977 - 1 - 174 =
        // 802. The right edges line up: 1577 + 22 - 267 = 1332.
        QTest::newRow("bottom bar keeping no area free, icon smaller than the bar")
                << QRect(1577, 977, 22, 22) << panel << screen << screen << QPoint(1332, 802);
        // The same gap rule from the top: 3 pixels above the icon and 3 below it put the bar's
        // edge at 3 + 22 + 3 = 28.
        QTest::newRow("top bar keeping no area free, icon smaller than the bar")
                << QRect(1500, 3, 22, 22) << panel << screen << screen << QPoint(1255, 28);
        QTest::newRow("left bar keeping no area free, icon smaller than the bar")
                << QRect(2, 500, 20, 20) << panel << screen << screen << QPoint(24, 346);
        QTest::newRow("top bar 28 high, icon at the right")
                << QRect(1500, 2, 24, 24) << panel << screen << QRect(0, 28, 1600, 972)
                << QPoint(1257, 28);
        // Lining up the right edges would give 28 - 267, which is off the screen, so the left
        // edges are lined up instead.
        QTest::newRow("top bar 28 high, icon at the left")
                << QRect(4, 2, 24, 24) << panel << screen << QRect(0, 28, 1600, 972)
                << QPoint(4, 28);
        QTest::newRow("left bar 48 wide") << QRect(12, 400, 24, 24) << panel << screen
                                          << QRect(48, 0, 1552, 1000) << QPoint(48, 250);
        // Beside a vertical bar the bottoms line up: 900 + 24 - 174 = 750. In the next row that
        // would be negative, so the tops line up at 10.
        QTest::newRow("right bar 48 wide, icon low")
                << QRect(1564, 900, 24, 24) << panel << screen << QRect(0, 0, 1552, 1000)
                << QPoint(1285, 750);
        QTest::newRow("right bar 48 wide, icon at the top")
                << QRect(1564, 10, 24, 24) << panel << screen << QRect(0, 0, 1552, 1000)
                << QPoint(1285, 10);
        QTest::newRow("right bar keeping no area free")
                << QRect(1576, 300, 24, 24) << panel << screen << screen << QPoint(1309, 150);
        // This screen starts at x = 1600, so results must be in desktop coordinates: 2800 + 24 -
        // 267 = 2557 and 994 - 174 = 820.
        QTest::newRow("second screen, bottom bar")
                << QRect(2800, 998, 24, 24) << panel << QRect(1600, 0, 1280, 1024)
                << QRect(1600, 0, 1280, 994) << QPoint(2557, 820);
    }

    void positionPopup()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, size);
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(QPoint, expected);
        const QPoint at = PositionPopup(anchor, size, screen, available);
        QCOMPARE(at, expected);
        const QRect popup(at, size);
        QVERIFY(available.contains(popup));
        // This has force only for the icon rows: intersects() is false for a null rectangle, so
        // the pointer rows pass it even where the popup starts at the pointer.
        QVERIFY(!popup.intersects(anchor));
    }

    void showModes_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("hideOthers");
        QTest::addColumn<QStringList>("open");
        QTest::newRow("ALL") << "ALL" << false << QStringList { "a", "b", "c", "d", "e", "g" };
        QTest::newRow("group 2") << "2" << false << QStringList { "c", "e" };
        // No note is in group 0, so nothing opens.
        QTest::newRow("not a number is group 0") << "x" << false << QStringList {};
        // A note whose group is gone is never out of sight.
        QTest::newRow("ONSTARTUP") << "ONSTARTUP" << false << QStringList { "a", "b", "d", "g" };
        // The others are closed, the marked one too.
        QTest::newRow("group 1, hide others") << "1" << true << QStringList { "a", "b" };
    }

    void showModes()
    {
        QFETCH(QString, which);
        QFETCH(bool, hideOthers);
        QFETCH(QStringList, open);
        addNotes();
        f->addRow({ .id = "g", .group = 99, .rect = { 400, 300, 200, 200 } });
        // Takes c and e out of the ONSTARTUP row; the other modes ignore this column.
        f->exec("UPDATE Groups SET ShowOnStartup = 0 WHERE ID = 2");
        f->data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.HideOthers = hideOthers; });
        // Hiding the others needs windows to close, so all notes are opened first and c is marked
        // only afterwards.
        if (hideOthers) {
            passes->ShowNotes("ALL");
            f->exec("UPDATE Notes SET DontHide = 1 WHERE UniqueID = 'c'");
        }
        passes->ShowNotes(which);
        waitClosed();
        QCOMPARE(openNotes(), open);
        // A ShowingNotes flag left set would make the next ShowNotes() return without opening
        // anything.
        QVERIFY(!f->data->run().ShowingNotes);
        QVERIFY(!f->data->run().StopShowing);
        // Showing again opens no second window.
        const int windows = NoteRegistry::count();
        passes->ShowNotes(which);
        QCOMPARE(NoteRegistry::count(), windows);
    }

    void hideModes_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<bool>("withCaller");
        QTest::addColumn<bool>("closing");
        QTest::addColumn<QStringList>("open");
        QTest::newRow("ALL keeps the marked note")
                << "ALL" << false << false << QStringList { "c" };
        QTest::newRow("ALL while closing") << "ALL" << false << true << QStringList {};
        // With a caller the named group is hidden; without one, as in the next row, that group
        // stays and the others are hidden.
        QTest::newRow("one group, marked or not")
                << "2" << true << false << QStringList { "a", "b", "d" };
        QTest::newRow("other groups, marked or not")
                << "2" << false << false << QStringList { "c", "e" };
        QTest::newRow("other groups of 1") << "1" << false << false << QStringList { "a", "b" };
    }

    void hideModes()
    {
        QFETCH(QString, which);
        QFETCH(bool, withCaller);
        QFETCH(bool, closing);
        QFETCH(QStringList, open);
        addNotes();
        passes->ShowNotes("ALL");
        f->exec("UPDATE Notes SET DontHide = 1 WHERE UniqueID = 'c'");
        // Set only after the notes are open, because ShowNotes() opens nothing while Closing is
        // set.
        f->data->run().Closing = closing;
        QObject caller;
        passes->HideNotes(which, withCaller ? &caller : nullptr);
        waitClosed();
        QCOMPARE(openNotes(), open);
        QVERIFY(!f->data->run().HidingNotes);
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 5);
        // Hiding keeps the rows but must clear WHandle, so the nonzero handles match the windows
        // still open.
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes WHERE WHandle <> 0"), open.size());
    }

    void hideOtherNotesFromANote()
    {
        addNotes();
        passes->ShowNotes("ALL");
        TfrmNote *keep = nullptr;
        for (TfrmNote *n : openNoteWindows()) {
            if (n->thisNote().NoteID == "d")
                keep = n;
        }
        QVERIFY(keep);
        keep->hideOtherNotes();
        waitClosed();
        QCOMPARE(openNotes(), QStringList { "d" });
        // The note that stayed open must not be left marked as not to be hidden.
        QCOMPARE(f->scalar("SELECT DontHide FROM Notes WHERE UniqueID = 'd'"), 0);
    }

    // A note's print dialog is open when all notes are hidden: the dialog
    // closes as cancelled, nothing is printed, and the note closes as usual.
    void hidePassClosesAnOpenPrintDialog()
    {
        addNotes();
        passes->ShowNotes("ALL");
        TfrmNote *printing = openNoteWindows().value(0);
        QVERIFY(printing);
        QPointer<TfrmNote> guard(printing);
        bool dialogWasOpen = false;
        // Both flags start at the value that fails the test, so a timer that never fired cannot
        // pass.
        bool dialogOpenAfterPass = true;
        // Must be started before the Print command, which stays in the dialog's event loop; the
        // timer fires inside that loop and runs the hide pass from there.
        QTimer::singleShot(100, [&] {
            dialogWasOpen = NotePrint::dialogOpen();
            passes->HideNotes("ALL", nullptr);
            dialogOpenAfterPass = NotePrint::dialogOpen();
        });
        printing->runNoteCommand(TNoteCommand::Print);
        QVERIFY(dialogWasOpen);
        QVERIFY(!dialogOpenAfterPass);
        waitClosed();
        QVERIFY(guard.isNull());
        QCOMPARE(openNotes(), QStringList {});
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes WHERE WHandle <> 0"), 0);
    }

    void emptyNoteDeletesItselfDuringAHidePass()
    {
        addNotes();
        // The sixth note has no content. Its row disappears when it is closed, which brings the
        // count back to 5.
        f->addRow({ .id = "f", .rect = { 400, 300, 200, 200 }, .html = {} });
        passes->ShowNotes("ALL");
        passes->HideNotes("ALL", nullptr);
        waitClosed();
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 5);
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes WHERE UniqueID = 'f'"), 0);
        QCOMPARE(openNotes(), QStringList {});
    }

    void saveNotesWritesEveryModifiedNote()
    {
        addNotes();
        passes->ShowNotes("ALL");
        for (TfrmNote *n : openNoteWindows())
            n->editor()->setPlainText("changed " + n->thisNote().NoteID);
        passes->SaveNotes();
        QSqlQuery q(f->data->database());
        QVERIFY(q.exec("SELECT UniqueID, RVFData FROM Notes"));
        int saved = 0;
        while (q.next()) {
            QVERIFY(QString::fromUtf8(q.value(1).toByteArray())
                            .contains("changed " + q.value(0).toString()));
            ++saved;
        }
        // Without this count an empty result would pass, since the loop would check nothing.
        QCOMPARE(saved, 5);
    }

    void showIsNotReentrantAndHideStopsIt()
    {
        addNotes();
        f->data->run().ShowingNotes = true;
        passes->ShowNotes("ALL");
        QCOMPARE(NoteRegistry::count(), 0);
        // Cleared so that Closing alone is what stops the second call.
        f->data->run().ShowingNotes = false;
        f->data->run().Closing = true;
        passes->ShowNotes("ALL");
        QCOMPARE(NoteRegistry::count(), 0);
    }

    void passWaitsForTheLockOnlyAWhile()
    {
        addNotes();
        // The reminder thread holds the lock: the pass goes on after its bounded wait.
        std::atomic<bool> release { false };
        std::thread holder([&] {
            f->data->run().NotesPassLock.lock();
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            f->data->run().NotesPassLock.unlock();
        });
        // Gives the other thread time to take the lock before the pass asks for it.
        QTest::qWait(50);
        QElapsedTimer t;
        t.start();
        passes->ShowNotes("2");
        // The 100 ms are slack for timer inaccuracy. The notes are checked before release is set,
        // so the pass did its work with the lock still held elsewhere.
        QVERIFY(t.elapsed() >= TRunState::NotesPassWaitMs - 100);
        QCOMPARE(openNotes(), (QStringList { "c", "e" }));
        release = true;
        // The thread uses the fixture's run state, so it must end before cleanup() destroys the
        // fixture.
        holder.join();
    }
};

DD_TEST_MAIN(TestNotePasses)
#include "tst_shell_notepasses.moc"
