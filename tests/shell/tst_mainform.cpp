/*
 * Calls the main form's handlers directly, with no waiting for timers, tray clicks or power
 * events, and checks the outcome in the Notes table and in the flags of the shared data object.
 * init() builds a new fixture and a form on top of it for each test, and cleanup() takes them down
 * in reverse. Tests that edit a note first write its row with addRow() and then open it with
 * ShowNotes(), since the editor exists only once the note is open.
 */
#include "../note/NoteFixture.h"
#include "fMain.h"
#include "uNoteEditor.h"
#include "uNoteRegistry.h"

class TestMainForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;
    // Declared after the fixture because it holds references into it and has to be destroyed
    // first.
    std::unique_ptr<TDudodiRedurMainForm> form;
    qint64 m_idleMs = 0;

    // Reads the first row without any order, so it suits tests with a single note. No row gives an
    // empty string.
    QString savedText()
    {
        QSqlQuery q(f->data->database());
        q.exec("SELECT RVFData FROM Notes");
        return q.next() ? QString::fromUtf8(q.value(0).toByteArray()) : QString();
    }

private slots:
    void init()
    {
        f = std::make_unique<NoteFixture>();
        form = std::make_unique<TDudodiRedurMainForm>(*f->data, *f->records, *f->skins, f->clock, false);
        // The form asks through this function, so a test sets the time since the last input by
        // assigning m_idleMs.
        form->setIdleSource([this] { return m_idleMs; });
        m_idleMs = 0;
    }

    void cleanup()
    {
        // Open notes go first, while the form and the data they work with still exist.
        for (TfrmNote *n : NoteRegistry::all())
            delete n;
        form.reset();
        f.reset();
    }

    void idleSaveOnceAfterThirtySecondsWithoutInput()
    {
        f->addRow("i", 1, QRect(10, 10, 250, 250));
        form->ShowNotes("ALL");
        TfrmNote *note = NoteRegistry::all().value(0);
        QVERIFY(note);
        // The note tells the main form about its edit through its host.
        note->editor()->setPlainText("typed");
        QVERIFY(form->idleTimerActive());

        // The user keeps typing: every tick sees recent input.
        for (int tick = 0; tick < 20; ++tick) {
            // Runs through 0, 5000 and so on up to 25000 and starts again at 0 on tick 6, so the
            // idle time stays under the limit in all twenty ticks.
            m_idleMs = (tick % 6) * 5000;
            form->IdleTimerTimer();
        }
        QVERIFY(!savedText().contains("typed"));
        QVERIFY(form->idleTimerActive());

        // Whole seconds count: 30999 ms is 30 s and does not save, 31000 ms is 31 s and does.
        m_idleMs = 30999; // 30 s is not more than 30 s
        form->IdleTimerTimer();
        QVERIFY(!savedText().contains("typed"));
        m_idleMs = 31000;
        form->IdleTimerTimer();
        QVERIFY(savedText().contains("typed"));
        QVERIFY(!form->idleTimerActive());
        QVERIFY(!f->data->RemindersOnHold);
    }

    void idleSaveWaitsForDialogsAndFiringReminders()
    {
        f->addRow("j", 1, QRect(10, 10, 250, 250));
        form->ShowNotes("ALL");
        NoteRegistry::all().value(0)->editor()->setPlainText("pending");
        // A minute is well past the limit, so only the two flags set in turn below can hold the
        // save back.
        m_idleMs = 60000;
        f->data->TaskFiring = true;
        form->IdleTimerTimer();
        f->data->TaskFiring = false;
        f->data->ReminderDialogWindow = 42;
        form->IdleTimerTimer();
        QVERIFY(!savedText().contains("pending"));
        // With both flags clear the same idle time saves the text: the earlier ticks postponed the
        // edit and did not drop it.
        f->data->ReminderDialogWindow = 0;
        form->IdleTimerTimer();
        QVERIFY(savedText().contains("pending"));
    }

    void doubleClickWhileANoteIsBeingCreatedDoesNothing()
    {
        // Action 0 makes a new note on a double click, while action 1, tested below, shows the
        // notes of the current group.
        f->data->GeneralSettings.TrayIconDblClickAction = 0;
        f->data->NoteCreationDone = false;
        form->TrayIconDoubleClicked();
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 0);
        f->data->NoteCreationDone = true;
        form->TrayIconDoubleClicked();
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 1);
        // The new note is still being created until its window is shown.
        QVERIFY(!f->data->NoteCreationDone);
        form->TrayIconDoubleClicked();
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 1);
        QTRY_VERIFY(f->data->NoteCreationDone);
        form->TrayIconDoubleClicked();
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 2);
    }

    void doubleClickShowsTheCurrentGroupWhenSoSet()
    {
        f->data->GeneralSettings.TrayIconDblClickAction = 1;
        f->data->GeneralSettings.NewNoteGroup = 2;
        f->addRow("a", 2, QRect(10, 10, 250, 250));
        f->addRow("b", 3, QRect(300, 10, 250, 250));
        form->TrayIconDoubleClicked();
        QCOMPARE(NoteRegistry::count(), 1);
        QCOMPARE(NoteRegistry::all().value(0)->thisNote().NoteID, QStringLiteral("a"));
    }

    void sleepSavesAndHoldsReminders()
    {
        f->addRow("s", 1, QRect(10, 10, 250, 250));
        form->ShowNotes("ALL");
        NoteRegistry::all().value(0)->editor()->setPlainText("before sleep");
        form->OnWMPower(true);
        QVERIFY(savedText().contains("before sleep"));
        QVERIFY(f->data->RemindersOnHold);
        // Cleared by hand so that the check at the end proves waking up sets it, which makes the
        // reminders be looked at afresh.
        f->data->TasksChanged = false;
        form->OnWMPower(false);
        QVERIFY(!f->data->RemindersOnHold);
        QVERIFY(f->data->TasksChanged);
    }

    void clockChangeMattersOnlyWithTasks()
    {
        f->data->TasksChanged = false;
        form->OnWMTimeChange();
        QVERIFY(!f->data->TasksChanged);
        // One task not yet executed is enough, even one due in 2099.
        f->exec("INSERT INTO Tasks (UniqueID, TaskDateTime, Executed) VALUES ('x', '209901010000', 0)");
        form->OnWMTimeChange();
        QVERIFY(f->data->TasksChanged);
    }

    void exitClosesEveryNoteAndSavesIt()
    {
        f->addRow("a", 1, QRect(10, 10, 250, 250));
        f->addRow("b", 1, QRect(300, 10, 250, 250));
        form->ShowNotes("ALL");
        // Set once both notes are open: the exit has to close a note marked this way too.
        f->exec("UPDATE Notes SET DontHide = 1 WHERE UniqueID = 'b'");
        for (TfrmNote *n : NoteRegistry::all())
            n->editor()->setPlainText("last words " + n->thisNote().NoteID);
        bool closed = false;
        form->onClosed = [&] { closed = true; };
        form->ExitProgram();
        QVERIFY(closed);
        QTRY_COMPARE(NoteRegistry::count(), 0);
        // A handle of 0 means that no window is open for the note, so neither row may keep an old
        // one.
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes WHERE WHandle = 0"), 2);
        QSqlQuery q(f->data->database());
        QVERIFY(q.exec("SELECT UniqueID, RVFData FROM Notes"));
        while (q.next())
            QVERIFY(QString::fromUtf8(q.value(1).toByteArray()).contains("last words " + q.value(0).toString()));
    }

    void hotKeysWithoutAnXServerFailCleanly()
    {
        f->data->HotKeys[0].ShortCut = 49230;
        f->data->HotKeys[0].Key = 'N';
        f->data->HotKeys[0].Modifiers = 3;
        f->data->HotKeys[0].ShortCutText = "Ctrl+Alt+N";
        form->FinishCreation();
        // A key that cannot be registered is cleared and its text goes into the message. The
        // second entry, never set, must not report an error.
        QCOMPARE(int(f->data->HotKeys[0].ShortCut), 0);
        QCOMPARE(f->data->HotKeys[0].ErrorText, QStringLiteral("Unable to assgn hotkey: (Ctrl+Alt+N)"));
        QVERIFY(f->data->HotKeys[1].ErrorText.isEmpty());
    }
};

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
