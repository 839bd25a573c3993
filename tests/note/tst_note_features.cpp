/*
 * Tests the lock and persistence features of a note against a fake host instead of a note window.
 * FakeNote hands them an editor and a controller's state and records what they ask of it, while
 * the fixture supplies the context, the database and a switch that makes writes fail. The order of
 * construction matters: the fake comes first, then the persistence object, then the lock feature,
 * since each is built on the ones before. Lock dialogs run modal, so a test arms a timer first and
 * then makes the call that opens the dialog.
 */
#include "NoteFixture.h"
#include "TestMain.h"
#include "note/fLockDialog.h"
#include "note/fUnLockDialog.h"
#include "note/uNoteController.h"
#include "note/uNoteEditor.h"
#include "note/uNoteFeatureHost.h"
#include "note/uNoteLock.h"
#include "note/uNoteLockFeature.h"
#include "note/uNotePersistence.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTextDocument>
#include <QTimer>

#include <functional>

// A note as a feature sees it, without the note window: an editor in a
// plain widget, the controller's state, and a record of what the features
// asked of the note.
class FakeNote : public INoteFeatureHost
{
public:
    explicit FakeNote(const QString &id)
    {
        // The window is the editor's Qt parent and deletes it, so the raw pointer needs no delete
        // here.
        editor = new TNoteEditor(&window);
        controller.state().NoteID = id;
        controller.state().GroupID = 1;
    }

    QWidget window;
    TNoteEditor *editor = nullptr;
    TNoteController controller;
    // Set by a test after the feature is built, because the feature needs the note first. While it
    // is null the note counts as unlocked and every command as available.
    TNoteLockFeature *lock = nullptr;
    bool closing = false;
    // One entry per showLockState call, so a test can check the number of calls as well as the
    // states. An empty list means the looks were never touched.
    QList<bool> lockStatesShown;

    QWidget *noteWindow() override { return &window; }
    TNoteEditor *noteEditor() const override { return editor; }
    QTextCursor noteSelection() const override { return editor->textCursor(); }
    void mergeTypingFormat(const QTextCharFormat &format) override
    {
        editor->mergeCurrentCharFormat(format);
    }
    QRect noteRect() const override { return controller.noteRect(); }
    void setNoteRect(const QRect &rect) override { controller.setNoteRect(rect); }
    QString noteId() const override { return controller.state().NoteID; }
    int noteGroupId() const override { return controller.state().GroupID; }
    void moveToGroup(int) override { }
    bool isLocked() const override { return lock && lock->isLocked(); }
    bool isClosing() const override { return closing; }
    bool isCollapsed() const override { return controller.state().Minimized; }
    // Locking also collapses the note. Unlocking leaves Minimized as it is, so expanding takes a
    // separate NoteMinimizeNormalize call.
    void showLockState(bool locked) override
    {
        lockStatesShown << locked;
        if (locked)
            controller.state().Minimized = true;
    }
    void NoteMinimizeNormalize() override
    {
        if (!isLocked())
            controller.state().Minimized = !controller.state().Minimized;
    }
    bool isPinned() const override { return controller.state().OnTop; }
    // Echoes the request without storing it, so isPinned does not follow this call.
    bool SetStayOnTop(bool onTop) override { return onTop; }
    void showReminderIcon(bool) override { }
    void hideFormatToolbar() override { }
    bool noteCommandAvailable(TNoteCommand command) const override
    {
        return !lock || lock->allows(command);
    }
    void runNoteCommand(TNoteCommand) override { }
};

class TestNoteFeatures : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;

    QString stored(const QString &column, const QString &id) const
    {
        // A column name cannot be a bound value, so it is pasted into the statement and only the
        // id is bound. A failed query or a missing row gives a text that cannot be mistaken for
        // the stored "0".
        QSqlQuery q(f->data->database());
        q.prepare(QStringLiteral("SELECT %1 FROM Notes WHERE UniqueID = ?").arg(column));
        q.addBindValue(id);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }

    // Works the lock feature's dialog once it is open (it runs modal).
    static void onDialog(const TNoteLockFeature &lock, std::function<void(QDialog *)> work)
    {
        // Must be armed before the call that opens the dialog: that call returns only when the
        // dialog closes, and the timer ticks inside its event loop. The lock is held by reference
        // and has to outlive the polling.
        auto *poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, &lock, work] {
            QDialog *dialog = lock.dialog();
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before the work runs, so that an event loop spun by the work cannot enter it
            // a second time. The timer is inside its own signal here, hence deleteLater.
            poll->stop();
            poll->deleteLater();
            work(dialog);
        });
        poll->start();
    }

    static void lockWith(const TNoteLockFeature &lock, const QString &password)
    {
        // Captures the password by value, because the lambda runs after this function has
        // returned.
        onDialog(lock, [=](QDialog *d) {
            auto *dialog = qobject_cast<TfrmLockDialog *>(d);
            QVERIFY(dialog);
            dialog->edtLockPW1->setText(password);
            dialog->edtLockPW2->setText(password);
            dialog->btnLock->click();
        });
    }

    static void unlockWith(const TNoteLockFeature &lock, const QString &password)
    {
        onDialog(lock, [=](QDialog *d) {
            auto *dialog = qobject_cast<TfrmUnLockDialog *>(d);
            QVERIFY(dialog);
            dialog->edtUnLockPW->setText(password);
            dialog->btnUnlockClick();
            // A wrong password leaves the dialog open. Rejecting it ends the modal loop, without
            // which the test would never get control back.
            if (dialog->isVisible())
                dialog->reject();
        });
    }

private slots:
    void init() { f = std::make_unique<NoteFixture>(); }
    void cleanup() { f.reset(); }

    // The lock alone keeps a locked note's text out of sight and unchanged,
    // whatever the rest of the note would allow.
    void lockRefusesWhatWouldReachTheText_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("whenLocked");
        QTest::newRow("reminder") << int(TNoteCommand::Reminder) << false;
        QTest::newRow("find") << int(TNoteCommand::FindText) << false;
        QTest::newRow("print") << int(TNoteCommand::Print) << false;
        QTest::newRow("link to a file") << int(TNoteCommand::InsertLinkToFile) << false;
        // The Lock command has to stay available on a locked note, since it is also the way to
        // unlock it.
        QTest::newRow("unlock") << int(TNoteCommand::Lock) << true;
        QTest::newRow("e-mail") << int(TNoteCommand::SendEMail) << true;
    }
    void lockRefusesWhatWouldReachTheText()
    {
        QFETCH(int, command);
        QFETCH(bool, whenLocked);
        FakeNote note(QStringLiteral("a"));
        TNotePersistence row(note, note.controller, *f->context);
        TNoteLockFeature lock(note, *f->context, row);
        // Every listed command is allowed before the lock is set, so a refusal further down comes
        // from the lock alone.
        QVERIFY(lock.allows(TNoteCommand(command)));
        // The blanks around the digest check that a padded value still counts as a lock.
        lock.setLockData(QStringLiteral(" %1 ").arg(NoteLock::lockDigest(QStringLiteral("pw"))));
        QVERIFY(lock.isLocked());
        QCOMPARE(lock.allows(TNoteCommand(command)), whenLocked);
    }

    // A lock or unlock whose row cannot be written leaves the note as its
    // row is: the user is told once, and the note's looks do not change.
    void lockThatCannotBeWrittenChangesNothing()
    {
        const QString id = f->addRow({ .id = QStringLiteral("k"), .rect = { 10, 10, 250, 250 } });
        FakeNote note(id);
        TNotePersistence row(note, note.controller, *f->context);
        TNoteLockFeature lock(note, *f->context, row);
        note.lock = &lock;

        f->refuseWrites(QStringLiteral("Notes"), QStringLiteral("UPDATE"));
        lockWith(lock, QStringLiteral("pw"));
        lock.toggle();
        QVERIFY(!lock.isLocked());
        QCOMPARE(stored(QStringLiteral("LockData"), id), QStringLiteral("0"));
        // One failed write gives one report. The row, the looks and the count of locked notes all
        // stay as they were.
        QCOMPARE(f->host.saveFailures.size(), 1);
        QVERIFY(note.lockStatesShown.isEmpty());
        QCOMPARE(f->data->run().LockedNoteCount.load(), 0);

        // The same steps now succeed, which shows that the refused attempt left nothing behind to
        // block the next one.
        f->allowWrites(QStringLiteral("Notes"), QStringLiteral("UPDATE"));
        lockWith(lock, QStringLiteral("pw"));
        lock.toggle();
        QVERIFY(lock.isLocked());
        QCOMPARE(stored(QStringLiteral("LockData"), id), NoteLock::digest(QStringLiteral("pw")));
        QCOMPARE(note.lockStatesShown, QList<bool> { true });
        QVERIFY(!lock.allows(TNoteCommand::Reminder));

        // The password is right this time, but the row cannot be written, so the note has to stay
        // locked. The failures add up to 1 + 1 = 2.
        f->refuseWrites(QStringLiteral("Notes"), QStringLiteral("UPDATE"));
        unlockWith(lock, QStringLiteral("pw"));
        lock.unlockFromTitle();
        QVERIFY(lock.isLocked());
        QCOMPARE(stored(QStringLiteral("LockData"), id), NoteLock::digest(QStringLiteral("pw")));
        QCOMPARE(f->host.saveFailures.size(), 2);
        // Still only the entry from the successful lock: the failed unlock added no false.
        QCOMPARE(note.lockStatesShown, QList<bool> { true });
        QVERIFY(note.isCollapsed());
        QCOMPARE(f->data->run().LockedNoteCount.load(), 1);
    }

    // Until the row's text is in the editor, whatever the editor holds is
    // not the note: it is never saved over the row, and a close leaves the
    // row's text as it was.
    void textBeforeTheRowLoadedIsNeverWritten()
    {
        // Short enough that the wait of 100 ms below spans five autosave delays.
        f->context->autoSaveDelayMs = 20;
        const QString id = f->addRow({ .id = QStringLiteral("u"),
                                       .rect = { 10, 10, 250, 250 },
                                       .html = QStringLiteral("<p>kept words</p>") });
        FakeNote note(id);
        TNotePersistence row(note, note.controller, *f->context);
        // Passes on every change of the document, including those made before the row is loaded,
        // which the persistence object has to ignore.
        QObject::connect(note.editor->document(), &QTextDocument::contentsChanged,
                         [&row] { row.textChanged(); });
        // Gives forgetWindow a nonzero handle to clear, so the "0" read back later proves that it
        // wrote the row.
        QVERIFY(f->records->setWindowHandle(id, 77));

        note.editor->setPlainText(QStringLiteral("not the note"));
        QVERIFY(!note.controller.autoSavePending());
        QTest::qWait(100);
        QCOMPARE(f->host.textChanges, 0);
        // Clears the handle but must not take the editor's text along.
        row.forgetWindow();
        QVERIFY(f->storedText().contains(QStringLiteral("kept words")));
        QCOMPARE(stored(QStringLiteral("WHandle"), id), QStringLiteral("0"));

        // Once loaded, typing is the user's and reaches the row.
        row.loadDocumentData(QByteArray("<p>kept words</p>"));
        // Loading changes the document and so reaches textChanged too, yet it must not mark the
        // note as modified.
        QVERIFY(!note.controller.state().Modified);
        // Called after the load, so that only later changes count as typing.
        row.setLoaded();
        note.editor->setPlainText(QStringLiteral("typed words"));
        QCOMPARE(f->host.textChanges, 1);
        // Polls until the autosave has fired; the save also clears Modified.
        QTRY_VERIFY(f->storedText().contains(QStringLiteral("typed words")));
        QVERIFY(!note.controller.state().Modified);
    }
};

// The moc output is included below because a class with Q_OBJECT defined in a .cpp file needs it
// in the same translation unit.
DD_TEST_MAIN(TestNoteFeatures)
#include "tst_note_features.moc"
