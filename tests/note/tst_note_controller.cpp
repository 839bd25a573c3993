/*
 * Checks the rules by which a note decides what to write, ask or delete, using plain values in
 * place of a window, an editor and a database. Each test builds its own controller, sets its state
 * directly or through calls, and compares the answers. The controller carries out nothing itself
 * here: it returns a step, a rectangle or a yes or no, and is then told how a write or deletion
 * went. Those reports change the state that later answers depend on, so the order of calls within
 * a test matters.
 */
#include "TestMain.h"
#include "note/uNoteController.h"

#include <QtTest>

using Step = TNoteController::TCloseStep;
// Lets the close step travel through the QVariant-based test table, so that addColumn and QFETCH
// can use it. It has to stand at global scope and before its first use.
Q_DECLARE_METATYPE(TNoteController::TCloseStep)

// The decisions of a note, checked without a window.
class TestNoteController : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix which condition wins. Not loaded or already deleted comes before everything,
    // even an empty text. An empty note is deleted however it is closed, while delete-on-close
    // counts only when the user closes the note and it is not locked.
    void closeStep_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("deleteOnClose");
        QTest::addColumn<bool>("byUser");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<Step>("expected");
        QTest::newRow("never loaded")
                << false << true << false << false << false << false << Step::ForgetWindow;
        QTest::newRow("deleted already")
                << true << false << false << true << true << true << Step::ForgetWindow;
        QTest::newRow("hidden with text")
                << true << false << false << false << false << false << Step::WriteRow;
        QTest::newRow("hidden, delete-on-close")
                << true << false << false << true << false << false << Step::WriteRow;
        QTest::newRow("close icon with text")
                << true << false << false << false << true << false << Step::WriteRow;
        QTest::newRow("close icon, delete-on-close")
                << true << false << false << true << true << false << Step::DeleteNote;
        QTest::newRow("empty, hidden")
                << true << true << false << false << false << false << Step::DeleteNote;
        QTest::newRow("empty, close icon")
                << true << true << false << false << true << false << Step::DeleteNote;
        QTest::newRow("locked, delete-on-close")
                << true << false << true << true << true << false << Step::WriteRow;
    }

    void closeStep()
    {
        QFETCH(bool, loaded);
        QFETCH(bool, empty);
        QFETCH(bool, locked);
        QFETCH(bool, deleteOnClose);
        QFETCH(bool, byUser);
        QFETCH(bool, deleted);
        QFETCH(Step, expected);
        TNoteController c;
        // These two come from the controller's state, the other four conditions from the caller.
        c.state().ClosedByUser = byUser;
        c.state().Deleted = deleted;
        QCOMPARE(c.closeStep(loaded, empty, locked, deleteOnClose), expected);
    }

    void deleteConfirmation_data()
    {
        QTest::addColumn<bool>("byUser");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("confirmDelete");
        QTest::addColumn<bool>("asks");
        // The question needs all three: a deletion that did not come from the close icon, some
        // text to lose, and the confirmation setting switched on. Each later row removes one of
        // them.
        QTest::newRow("menu, text, confirm on") << false << false << true << true;
        QTest::newRow("menu, text, confirm off") << false << false << false << false;
        QTest::newRow("menu, empty") << false << true << true << false;
        QTest::newRow("close icon") << true << false << true << false;
    }

    void deleteConfirmation()
    {
        QFETCH(bool, byUser);
        QFETCH(bool, empty);
        QFETCH(bool, confirmDelete);
        QFETCH(bool, asks);
        TNoteController c;
        c.state().ClosedByUser = byUser;
        QCOMPARE(c.deleteNeedsConfirmation(empty, confirmDelete), asks);
    }

    // Only a window that is on the screen, settled and not going away says
    // where the note is; whatever else the window system reports is ignored.
    void windowReports_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("closing");
        QTest::addColumn<bool>("settling");
        QTest::addColumn<QRect>("reported");
        QTest::addColumn<bool>("taken");
        const QRect moved(300, 200, 250, 250);
        QTest::newRow("moved by the user") << true << false << false << moved << true;
        QTest::newRow("unmapped window at the origin")
                << false << false << false << QRect(11, 11, 250, 250) << false;
        QTest::newRow("while closing") << true << true << false << QRect(11, 11, 250, 250) << false;
        // Relative to the placed rectangle (100, 120, 250, 250) this one starts 11 further left
        // and up and is 26 larger each way. Taking it would make the note drift and grow.
        QTest::newRow("while the margin changes")
                << true << false << true << QRect(89, 109, 276, 276) << false;
        QTest::newRow("empty geometry") << true << false << false << QRect() << false;
    }

    void windowReports()
    {
        QFETCH(bool, shown);
        QFETCH(bool, closing);
        QFETCH(bool, settling);
        QFETCH(QRect, reported);
        QFETCH(bool, taken);
        const QRect placed(100, 120, 250, 250);
        TNoteController c;
        c.setNoteRect(placed);
        QCOMPARE(c.windowReported(reported, TWindowView { shown, closing, settling }), taken);
        // A refused report must leave the earlier rectangle untouched, not merely return false.
        const QRect expected = taken ? reported : placed;
        QCOMPARE(c.noteRect(), expected);
        // The close writes the kept rectangle.
        QCOMPARE(c.closeState(false, std::nullopt).rect, expected);
    }

    void collapseAndExpand()
    {
        TNoteController c;
        c.setNoteRect(QRect(50, 60, 300, 180));
        // Collapsing replaces only the height, 180 by 20. The full placement is kept aside so that
        // expanding can restore it.
        QCOMPARE(c.collapse(20), QRect(50, 60, 300, 20));
        QVERIFY(c.state().Minimized);
        QCOMPARE(c.state().FullPlacement, QRect(50, 60, 300, 180));
        // The first argument comes back as stayOnTop. The text is dropped because no change was
        // reported, so the close has no text to write.
        TNoteCloseState s = c.closeState(true, QByteArray("ignored"));
        QCOMPARE(s.rect, QRect(50, 60, 300, 20));
        QVERIFY(s.minimized);
        QCOMPARE(s.fullHeight, 180);
        QCOMPARE(s.fullWidth, 300);
        QVERIFY(s.stayOnTop);
        QVERIFY(!s.text); // nothing unsaved

        // Moved while collapsed: it expands where it is now.
        QVERIFY(c.windowReported(QRect(70, 90, 300, 20), TWindowView { true, false, false }));
        // The position comes from the collapsed note, (70, 90), and the size from the remembered
        // placement, 300 by 180. The arguments are the lowest and highest height allowed, and 180
        // lies between them.
        QCOMPARE(c.expand(60, 1200), QRect(70, 90, 300, 180));
        QVERIFY(!c.state().Minimized);
        // A remembered height beyond the limits is brought inside them.
        c.collapse(20);
        c.state().FullPlacement.setHeight(5000);
        QCOMPARE(c.expand(60, 1200).height(), 1200);
    }

    // A note opened moved onto a smaller screen writes the place its row
    // had, until the user moves it.
    void rowPlaceKept_data()
    {
        QTest::addColumn<QRect>("reported");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<QRect>("written");
        // The note stands at (500, 300) while its row says (1400, 820). As long as the top left
        // corner stays at (500, 300) the row's position is written, but always with the current
        // size: resized to 260 by 200 it gives (1400, 820, 260, 200). Once moved to (40, 50), its
        // own position counts.
        QTest::newRow("left where it was put") << QRect() << false << QRect(1400, 820, 220, 160);
        QTest::newRow("collapsed there") << QRect() << true << QRect(1400, 820, 220, 20);
        QTest::newRow("resized there")
                << QRect(500, 300, 260, 200) << false << QRect(1400, 820, 260, 200);
        QTest::newRow("moved by the user")
                << QRect(40, 50, 220, 160) << false << QRect(40, 50, 220, 160);
    }
    void rowPlaceKept()
    {
        QFETCH(QRect, reported);
        QFETCH(bool, collapsed);
        QFETCH(QRect, written);
        TNoteController c;
        c.setNoteRect(QRect(500, 300, 220, 160));
        c.keepRowPlace(QPoint(1400, 820));
        // A default QRect is invalid and stands for a row in which the window reported nothing.
        if (reported.isValid())
            QVERIFY(c.windowReported(reported, TWindowView { true, false, false }));
        if (collapsed)
            c.collapse(20);
        QCOMPARE(c.closeState(false, std::nullopt).rect, written);
        // The recycle bin copy must follow the same rule as the close, or a restored note would
        // turn up somewhere else. In the collapsed row both carry the height of 20.
        QCOMPARE(c.recycleCopy(false, QByteArray("<p>x</p>"), false)->rect, written);
    }

    void recycleCopy()
    {
        TNoteController c;
        c.state().GroupID = 4;
        c.setNoteRect(QRect(10, 20, 250, 250));
        // An empty note leaves no copy, so the result has to be tested before it is used.
        QVERIFY(!c.recycleCopy(true, QByteArray(), true));
        const auto copy = c.recycleCopy(false, QByteArray("<p>x</p>"), true);
        QVERIFY(copy);
        QCOMPARE(copy->groupId, 4);
        QCOMPARE(copy->rect, QRect(10, 20, 250, 250));
        QCOMPARE(copy->text, QByteArray("<p>x</p>"));
        QVERIFY(copy->stayOnTop);
    }

    // Typing starts one delayed save; more typing does not push it away.
    void delayedSave()
    {
        TNoteController c;
        // True tells the caller to start the delay, false that one is already running.
        QVERIFY(c.textChanged());
        QVERIFY(!c.textChanged());
        QVERIFY(!c.textChanged());
        QVERIFY(c.state().Modified);
        QVERIFY(c.autoSaveDue());
        // The result says whether to tell the user about a failure, not whether the save worked,
        // so a successful save returns false.
        QVERIFY(!c.textSaved(true));
        QVERIFY(!c.state().Modified);
        // Saved by another path before the delay ran out: nothing to do.
        QVERIFY(c.textChanged());
        c.textSaved(true);
        QVERIFY(!c.autoSaveDue());
        // The next change starts a new delay.
        QVERIFY(c.textChanged());
    }

    // A failed write keeps the text unsaved; the user hears of it once, not
    // on every retry while the disk stays full, and again after a recovery.
    void failedWrites()
    {
        TNoteController c;
        c.textChanged();
        QVERIFY(c.textSaved(false));
        QVERIFY(c.state().Modified);
        QVERIFY(!c.textSaved(false));
        // This result has the opposite sense to textSaved(): it is true when the write went
        // through. After a failure the text stays marked as modified, so a later attempt can still
        // save it.
        QVERIFY(!c.closeWritten(false));
        QVERIFY(c.state().Modified);
        QVERIFY(c.closeWritten(true));
        QVERIFY(!c.state().Modified);
        c.textChanged();
        // The successful close write above ended the run of failures, so this new failure is
        // reported again.
        QVERIFY(c.textSaved(false));

        // A deletion that failed must not mark the note as deleted, or closing it would skip
        // writing its row.
        c.deleteFinished(false);
        QVERIFY(!c.state().Deleted);
        c.deleteFinished(true);
        QVERIFY(c.state().Deleted);
        // A deleted note writes nothing more.
        QCOMPARE(c.closeStep(true, false, false, false), Step::ForgetWindow);
    }
};

// Rectangles, flags and byte arrays need no GUI application, so the test can run without a
// display.
DD_TEST_GUILESS_MAIN(TestNoteController)
#include "tst_note_controller.moc"
