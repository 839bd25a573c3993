/*
 * Drives the main form through its handlers and checks saving, hiding, shutdown, failure messages,
 * commands and hotkeys. Most tests put rows into the Notes table, let the form open them, type
 * into the editors and then call the handler that a timer, the tray, the session or a second
 * program start would reach. Results are read back from the database by SQL, from the registry of
 * open windows and from the scripted prompt's log. The fixture, the form, the prompt and the idle
 * time are set up again before each test, so no state carries over. Where work finishes in the
 * event loop, the QTRY checks keep that loop running until the result is there.
 */
#include "NoteFixture.h"
#include "ScriptedPrompt.h"
#include "TestMain.h"
#include "mail/fSendEMailDlg.h"
#include "note/fFindOnNoteDialog.h"
#include "note/uColourPalette.h"
#include "note/uFormatToolbar.h"
#include "note/uNoteEditor.h"
#include "note/uNoteMenu.h"
#include "note/uNoteRegistry.h"
#include "reminders/fReminderDlg.h"
#include "shell/fMain.h"
#include "shell/uCommands.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>

// Stands in for a note whose write fails: it refuses to close and tells the
// main form, as a note does when the disk is full.
class FailingClose : public QObject
{
public:
    FailingClose(TDudodiRedurMainForm &form, TStoreError error) : m_form(form), m_error(error) { }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Events other than Close pass through, so the note goes on painting and taking input as
        // usual.
        if (event->type() != QEvent::Close)
            return false;
        m_form.noteSaveFailed(m_error);
        // Returning true keeps the event from the note, and the ignored event makes the window's
        // close() report a refusal. Both are needed for the caller to see a note that stayed open.
        event->ignore();
        return true;
    }

private:
    // Not owned: the form has to outlive the filter, which calls it on each refused close.
    TDudodiRedurMainForm &m_form;
    TStoreError m_error;
};

class TestMainForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;
    std::unique_ptr<TDudodiRedurMainForm> form;
    ScriptedPrompt prompt;
    // Idle time in milliseconds that the form is told. Tests set it directly, so thirty seconds
    // without input cost no waiting.
    qint64 m_idleMs = 0;

    // Reads the stored text of one note. The result is empty both when the query fails and when no
    // row has this ID.
    QString savedText(const QString &id)
    {
        QSqlQuery q(f->data->database());
        q.prepare("SELECT RVFData FROM Notes WHERE UniqueID = ?");
        q.addBindValue(id);
        return q.exec() && q.next() ? QString::fromUtf8(q.value(0).toByteArray()) : QString();
    }

    // Opens notes with the given IDs and types into each one "typed <id>".
    QList<TfrmNote *> openEditedNotes(const QStringList &ids)
    {
        // Notes are 200 wide and placed 220 apart, at x 10, 230, 450 and so on, so they do not
        // overlap.
        int x = 10;
        for (const QString &id : ids) {
            f->addRow({ .id = id, .rect = { x, 10, 200, 200 } });
            x += 220;
        }
        form->ShowNotes("ALL");
        QList<TfrmNote *> notes;
        for (const QString &id : ids) {
            // A missing window gives an empty list, which callers catch by comparing the size
            // before they index into it.
            TfrmNote *note = openNoteWindow(id);
            if (!note)
                return {};
            // The text is now in the editor but not yet saved, which is the state the hide and
            // shutdown tests start from.
            note->editor()->setPlainText("typed " + id);
            notes << note;
        }
        return notes;
    }

    static int occurrences(const QString &text, const QString &part) { return text.count(part); }

    // Takes the first row the query yields, so it suits tests that hold a single note.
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
        prompt = ScriptedPrompt();
        form = std::make_unique<TDudodiRedurMainForm>(*f->data, f->data->run(), f->data->session(),
                                                      f->data->events(), *f->records, *f->skins,
                                                      f->clock, false, prompt);
        // The lambda reads the member at each call, so a test can change the idle time between two
        // ticks.
        form->setIdleSource([this] { return m_idleMs; });
        m_idleMs = 0;
    }

    void cleanup()
    {
        // Deleting a note skips its close event. The windows go before the form, and the form
        // before the fixture whose objects it was built from.
        for (TfrmNote *n : openNoteWindows())
            delete n;
        form.reset();
        f.reset();
    }

    void idleSaveOnceAfterThirtySecondsWithoutInput()
    {
        f->addRow({ .id = "i", .rect = { 10, 10, 250, 250 } });
        form->ShowNotes("ALL");
        TfrmNote *note = openNoteWindows().value(0);
        QVERIFY(note);
        // The note tells the main form about its edit through its host.
        note->editor()->setPlainText("typed");
        QVERIFY(form->idleTimerActive());

        // The user keeps typing: every tick sees recent input.
        for (int tick = 0; tick < 20; ++tick) {
            // The idle time runs through 0, 5000 and so on up to 25000 and starts again: tick 5
            // gives 25000, tick 6 gives 0. It stays below the limit in all twenty ticks, so the
            // timer must keep waiting.
            m_idleMs = (tick % 6) * 5000;
            form->IdleTimerTimer();
        }
        QVERIFY(!savedText().contains("typed"));
        QVERIFY(form->idleTimerActive());

        m_idleMs = 30999; // 30 s is not more than 30 s
        form->IdleTimerTimer();
        QVERIFY(!savedText().contains("typed"));
        // One millisecond more makes 31 whole seconds, the first value that saves. The timer then
        // stops, as nothing is left to write until the next edit.
        m_idleMs = 31000;
        form->IdleTimerTimer();
        QVERIFY(savedText().contains("typed"));
        QVERIFY(!form->idleTimerActive());
        QVERIFY(!f->data->run().RemindersOnHold());
    }

    void idleSaveWaitsForDialogsAndFiringReminders()
    {
        f->addRow({ .id = "j", .rect = { 10, 10, 250, 250 } });
        form->ShowNotes("ALL");
        openNoteWindows().value(0)->editor()->setPlainText("pending");
        // Far above the limit, so from here on just the firing reminder or the open dialog can
        // hold the save back.
        m_idleMs = 60000;
        f->data->run().TaskFiring = true;
        form->IdleTimerTimer();
        // Cleared before the dialog is registered, so that the second tick is held by the dialog
        // alone. The check below covers both ticks.
        f->data->run().TaskFiring = false;
        auto *reminderDialog = new QWidget;
        form->windows().setWindow(TWindowKind::ReminderDialog, reminderDialog);
        form->IdleTimerTimer();
        QVERIFY(!savedText().contains("pending"));
        // A dialog that leaves the database alone does not hold the save.
        form->windows().setWindow(TWindowKind::About, new QWidget);
        // Deleting the dialog is enough to lift the hold; the test does not unregister it from the
        // window list.
        delete reminderDialog;
        form->IdleTimerTimer();
        QVERIFY(savedText().contains("pending"));
    }

    void doubleClickWhileANoteIsBeingCreatedDoesNothing()
    {
        // With this setting at 0 a double click creates a note, as the counts below show.
        f->data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.TrayIconDblClickAction = 0; });
        // Puts the program into the middle of a creation by hand, so the double click must add no
        // row until that creation is finished.
        f->data->run().beginNoteCreation();
        form->trayIconDoubleClicked();
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 0);
        f->data->run().finishNoteCreation();
        form->trayIconDoubleClicked();
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 1);
        // The new note is still being created until its window is shown.
        QVERIFY(!f->data->run().NoteCreationDone());
        // A quick second double click, before the event loop has run, is dropped: the count stays
        // at 1. Once the creation is reported done, the next one makes the second note.
        form->trayIconDoubleClicked();
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 1);
        QTRY_VERIFY(f->data->run().NoteCreationDone());
        form->trayIconDoubleClicked();
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 2);
    }

    void doubleClickShowsTheCurrentGroupWhenSoSet()
    {
        f->data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.TrayIconDblClickAction = 1; });
        // Here the double click opens the notes of the group that new notes go to. Group 2 is set,
        // so note "a" opens and "b" of group 3 stays closed.
        f->data->settings().applyUnsaved([&](TSettingsSnapshot &s) { s.general.NewNoteGroup = 2; });
        f->addRow({ .id = "a", .group = 2, .rect = { 10, 10, 250, 250 } });
        f->addRow({ .id = "b", .group = 3, .rect = { 300, 10, 250, 250 } });
        form->trayIconDoubleClicked();
        QCOMPARE(NoteRegistry::count(), 1);
        QCOMPARE(openNoteWindows().value(0)->thisNote().NoteID, QStringLiteral("a"));
    }

    void sleepSavesAndHoldsReminders()
    {
        f->addRow({ .id = "s", .rect = { 10, 10, 250, 250 } });
        form->ShowNotes("ALL");
        openNoteWindows().value(0)->editor()->setPlainText("before sleep");
        // True announces the sleep. The text has to be on disk when the call returns, so it is
        // checked without waiting for the event loop.
        form->OnWMPower(true);
        QVERIFY(savedText().contains("before sleep"));
        QVERIFY(f->data->run().RemindersOnHold());
        // Cleared during the sleep, so that the last check proves that waking set it again.
        f->data->run().TasksChanged = false;
        form->OnWMPower(false);
        QVERIFY(!f->data->run().RemindersOnHold());
        QVERIFY(f->data->run().TasksChanged);
    }

    void clockChangeMattersOnlyWithTasks()
    {
        f->data->run().TasksChanged = false;
        form->OnWMTimeChange();
        QVERIFY(!f->data->run().TasksChanged);
        // One task that has not been executed is enough to make the same clock change count.
        f->exec("INSERT INTO Tasks (UniqueID, TaskDateTime, Executed) VALUES ('x', '209901010000', "
                "0)");
        form->OnWMTimeChange();
        QVERIFY(f->data->run().TasksChanged);
    }

    void exitClosesEveryNoteAndSavesIt()
    {
        f->addRow({ .id = "a", .rect = { 10, 10, 250, 250 } });
        f->addRow({ .id = "b", .rect = { 300, 10, 250, 250 } });
        form->ShowNotes("ALL");
        // Set after the notes were opened. A note marked this way must still be closed and saved
        // when the program exits.
        f->exec("UPDATE Notes SET DontHide = 1 WHERE UniqueID = 'b'");
        for (TfrmNote *n : openNoteWindows())
            n->editor()->setPlainText("last words " + n->thisNote().NoteID);
        // The QPointer turns null when the window is destroyed, which shows that the exit removes
        // other windows too and not just the notes.
        QPointer<QWidget> settings =
                form->windows().bringUp(TWindowKind::Settings, [] { return new QWidget; });
        QList<TShutdownReason> ended;
        form->onShutdown = [&](TShutdownReason reason) { ended << reason; };
        form->ExitProgram();
        // The shutdown is announced exactly once, and since both notes could be saved nothing is
        // asked or told.
        QCOMPARE(ended, QList<TShutdownReason> { TShutdownReason::UserExit });
        QCOMPARE(prompt.log.size(), 0);
        QTRY_VERIFY(!settings);
        QTRY_COMPARE(NoteRegistry::count(), 0);
        // A closed note has WHandle 0 in its row, so both rows must be marked closed.
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes WHERE WHandle = 0"), 2);
        QSqlQuery q(f->data->database());
        QVERIFY(q.exec("SELECT UniqueID, RVFData FROM Notes"));
        while (q.next())
            QVERIFY(QString::fromUtf8(q.value(1).toByteArray())
                            .contains("last words " + q.value(0).toString()));
    }

    // Every dialog a note can open, still open when the note is closed from
    // outside: by a hide pass (the hide hotkey, "Hide This Group" of another
    // note) or by the end of the session. The dialog goes as cancelled, the
    // program lives on and the note's text is on disk.
    void noteClosedUnderItsDialog_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("endOfSession");
        // Twelve dialogs with two ways of closing make 24 rows. The names are compared literally
        // in the test below, both to start the dialog and to recognise it, so a name changed here
        // has to change there as well.
        for (const char *dialog : { "lock", "unlock", "reminder", "reminder's program file", "find",
                                    "print", "send e-mail", "send e-mail, sending", "link to file",
                                    "more colours", "font list", "delete question" }) {
            QTest::newRow(qPrintable(QStringLiteral("%1, hide pass").arg(dialog)))
                    << QString::fromLatin1(dialog) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, end of session").arg(dialog)))
                    << QString::fromLatin1(dialog) << true;
        }
    }

    // The order matters here. A command that opens a dialog may not return before the dialog is
    // gone, so the timer that closes the note is started first and does its work while the command
    // is still running. The checks follow once the command has returned.
    void noteClosedUnderItsDialog()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, endOfSession);
        // Just the unlock dialog needs a locked note. No text is typed into that one, so its
        // stored words are what must survive.
        const bool locked = dialog == "unlock";
        const QString lock = QStringLiteral("0123456789abcdef0123456789abcdef");
        f->addRow({ .id = "n",
                    .rect = { 100, 100, 300, 260 },
                    .html = "<p>stored words</p>",
                    .lock = locked ? lock : QStringLiteral("0") });
        // A server that takes the connection and never answers: the message
        // stays on its way.
        QTcpServer smtp;
        // No port is given, so the system picks a free one, and the settings below take it from
        // serverPort().
        QVERIFY(smtp.listen(QHostAddress::LocalHost));
        f->data->settings().applyUnsaved([&](TSettingsSnapshot &s) {
            s.email.SMTPServer = "127.0.0.1";
            s.email.SMTPPort = smtp.serverPort();
            s.email.FromName = "Me";
            s.email.FromAddress = "me@example.org";
        });
        // Without this setting deleting would not bring up the question that the "delete question"
        // rows wait for.
        f->data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.ConfirmDelete = true; });
        QList<TShutdownReason> ended;
        form->onShutdown = [&](TShutdownReason reason) { ended << reason; };

        form->ShowNotes("ALL");
        // Turns null when the note is destroyed, which is how the test sees later that the close
        // went through.
        const QPointer<TfrmNote> note = openNoteWindow("n");
        QVERIFY(note);
        // Typing waits until the note has finished its creation.
        QTRY_VERIFY(note->creationFinished());
        if (!locked)
            note->editor()->setPlainText("typed before the dialog");

        // What stands for the dialog once it is open.
        const auto modal = [](const char *name) -> QWidget * {
            // The object name is compared too, so a different modal window does not pass for the
            // expected one.
            QWidget *w = QApplication::activeModalWidget();
            return w && w->objectName() == QLatin1String(name) ? w : nullptr;
        };
        // Follows the sending thread object without owning it; it turns null once the sender has
        // freed itself.
        QPointer<TSendEMailThread> sender;
        // The check below runs every 20 ms, so these two flags keep it from pressing the same
        // button again on the next tick.
        bool sendClicked = false;
        bool programClicked = false;
        // Tells whether the wanted dialog is up. For the two nested cases it also takes the step
        // that leads there: it presses the button in the first dialog and reports success on a
        // later look, when the file dialog or the sending has begun.
        const auto dialogUp = [&]() -> bool {
            if (dialog == "lock")
                return modal("frmLockDialog");
            if (dialog == "unlock")
                return modal("frmUnLockDialog");
            if (dialog == "reminder")
                return modal("frmReminderDialog");
            if (dialog == "reminder's program file") {
                auto *reminder = qobject_cast<TfrmReminderDialog *>(modal("frmReminderDialog"));
                if (reminder && !programClicked) {
                    programClicked = true;
                    // Queued, so this tick returns before the file dialog opens and a later tick
                    // can find it.
                    QMetaObject::invokeMethod(
                            reminder, [reminder] { reminder->btnSelectClick(); },
                            Qt::QueuedConnection);
                }
                auto *file = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                // The parent has to be the reminder dialog, so a file dialog opened from elsewhere
                // does not count.
                return file && qobject_cast<TfrmReminderDialog *>(file->parentWidget());
            }
            // Looked up through its own accessor and not as the active modal widget, since the
            // test does not rely on it being modal.
            if (dialog == "find")
                return TfrmFindOnNoteDialog::existing()
                        && TfrmFindOnNoteDialog::existing()->isVisible();
            if (dialog == "print")
                return modal("dlgPrint");
            if (dialog == "send e-mail")
                return modal("frmSendEMail");
            if (dialog == "send e-mail, sending") {
                auto *send = qobject_cast<TfrmSendEMail *>(modal("frmSendEMail"));
                if (send && !sendClicked) {
                    sendClicked = true;
                    // Connected before the button is pressed, so the start of the sender cannot be
                    // missed.
                    connect(send, &TfrmSendEMail::senderStarted, this,
                            [&](TSendEMailThread *t) { sender = t; });
                    send->cbEMailTo()->setEditText("you@example.org");
                    send->btnSendClick();
                }
                // An open dialog is not enough for this row: the note must be closed while the
                // message is on its way.
                return send && send->sending();
            }
            if (dialog == "link to file")
                return modal("dlgLinkToFile");
            if (dialog == "more colours")
                return qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            // The font list is a popup of the toolbar, so the visibility of its view is what
            // counts.
            if (dialog == "font list")
                return note->noteMenu()->toolbar()->fontCombo()->view()->isVisible();
            if (dialog == "delete question")
                return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            return false;
        };

        // The note is closed from a timer while its dialog is open, as the
        // hotkey or the session's end would.
        bool closed = false;
        int ticks = 0;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            // At 20 ms a tick, 500 ticks give the dialog about ten seconds. Closing the modal
            // window lets a blocked command return, and the check after it then reports the
            // failure.
            if (++ticks > 500) {
                // Never came up: end it rather than wait for ever.
                poll.stop();
                if (QWidget *w = QApplication::activeModalWidget())
                    w->close();
                return;
            }
            if (!dialogUp())
                return;
            // Stopped before the close, because another tick would use the note, which is about to
            // be destroyed, and close it a second time.
            poll.stop();
            // Set before the close, so it records that the dialog came up whatever the close
            // itself leads to.
            closed = true;
            // Both ways must take the note away under its dialog. The hide pass goes by the note's
            // group, and the end of the session goes through the same shutdown as a termination
            // signal.
            if (endOfSession)
                form->shutdown(TShutdownReason::TerminationSignal);
            else
                form->HideNotes(QString::number(note->thisNote().GroupID), form.get());
        });
        poll.start();

        if (dialog == "lock")
            note->runNoteCommand(TNoteCommand::Lock);
        else if (dialog == "unlock")
            note->unlockFromTitle();
        else if (dialog.startsWith("reminder"))
            note->runNoteCommand(TNoteCommand::Reminder);
        else if (dialog == "find")
            note->runNoteCommand(TNoteCommand::FindText);
        else if (dialog == "print")
            note->runNoteCommand(TNoteCommand::Print);
        else if (dialog.startsWith("send e-mail"))
            note->runNoteCommand(TNoteCommand::SendEMail);
        else if (dialog == "link to file")
            note->runNoteCommand(TNoteCommand::InsertLinkToFile);
        else if (dialog == "more colours" || dialog == "font list") {
            // The palette and the font list belong to the toolbar that comes with the note's menu.
            // The menu is popped up first, and its entries are hidden again once the toolbar is
            // visible.
            note->noteMenu()->popUp(note->mapToGlobal(QPoint(60, 80)));
            QTRY_VERIFY(note->noteMenu()->toolbarVisible());
            note->noteMenu()->menu()->hide();
            if (dialog == "font list") {
                note->noteMenu()->toolbar()->fontCombo()->showPopup();
            } else {
                note->noteMenu()->openPalette(QPoint(300, 200));
                note->noteMenu()->palette()->moreColoursButton()->click();
            }
        } else if (dialog == "delete question") {
            note->deleteNote();
        }

        // Where the command returned at once, this wait runs the event loop in which the timer
        // does its work.
        QTRY_VERIFY2(closed, "the dialog never came up");
        QTRY_VERIFY(!note);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(NoteRegistry::count(), 0);
        // A hide pass must not end the program, so the list stays empty there. At the end of the
        // session it holds exactly one entry.
        QCOMPARE(ended,
                 endOfSession ? QList<TShutdownReason> { TShutdownReason::TerminationSignal }
                              : QList<TShutdownReason> {});
        // The row holds the note's text, closed; a locked note stays locked.
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes WHERE UniqueID = 'n' AND WHandle = 0"), 1);
        const QString stored = savedText("n");
        QVERIFY2(stored.contains(locked ? "stored words" : "typed before the dialog"),
                 qPrintable(stored));
        QSqlQuery q(f->data->database());
        QVERIFY(q.exec("SELECT LockData FROM Notes WHERE UniqueID = 'n'") && q.next());
        // The lock data must come through the forced close unchanged: "0" for the open note, the
        // value from the start for the locked one.
        QCOMPARE(q.value(0).toString().trimmed(), locked ? lock : QStringLiteral("0"));

        // A message on its way ends with the session, or when its server
        // goes; the sender then frees itself.
        if (dialog == "send e-mail, sending") {
            QVERIFY(sendClicked);
            // After a hide pass the program runs on and so does the sender. Dropping its
            // connections and closing the server makes the sending fail. At the end of the session
            // the shutdown has to stop it without this help.
            if (!endOfSession) {
                while (QTcpSocket *connection = smtp.nextPendingConnection())
                    delete connection;
                smtp.close();
            }
            // The longer timeout leaves the sender time to notice and finish. CanClose is true
            // again once no message is on its way.
            QTRY_VERIFY_WITH_TIMEOUT(f->data->run().CanClose, 20000);
            QTRY_VERIFY(!sender);
        }
    }

    void passTellsItsFailuresOnce_data()
    {
        QTest::addColumn<QList<int>>("failures"); // one per failing note
        QTest::newRow("nothing fails") << QList<int> {};
        QTest::newRow("one note, disk full") << QList<int> { int(TStoreError::DiskFull) };
        // Three notes failing for one reason must give one message that names the reason once.
        QTest::newRow("three notes, disk full")
                << QList<int> { int(TStoreError::DiskFull), int(TStoreError::DiskFull),
                                int(TStoreError::DiskFull) };
        // Two different reasons in one pass: both belong in the single message, and Locked appears
        // once although two notes met it.
        QTest::newRow("mixed causes")
                << QList<int> { int(TStoreError::Locked), int(TStoreError::ReadOnly),
                                int(TStoreError::Locked) };
    }

    void passTellsItsFailuresOnce()
    {
        QFETCH(QList<int>, failures);
        // Four notes against at most three failures, so at least one note is saved in every row
        // and shows that a failing neighbour does not stop the pass.
        const QList<TfrmNote *> notes = openEditedNotes({ "a", "b", "c", "d" });
        QCOMPARE(notes.size(), 4);
        // Held by pointer because a QObject cannot be copied or moved when the vector grows. The
        // filters stay alive to the end of the test, so the checks below still see the failing
        // notes.
        std::vector<std::unique_ptr<FailingClose>> filters;
        for (int i = 0; i < failures.size(); ++i) {
            filters.push_back(std::make_unique<FailingClose>(*form, TStoreError(failures[i])));
            notes[i]->installEventFilter(filters.back().get());
        }

        form->HideNotes("ALL", nullptr);

        // The failures are collected during the pass and told together at its end, or not at all
        // when there were none.
        QCOMPARE(prompt.log.size(), failures.isEmpty() ? 0 : 1);
        if (!failures.isEmpty()) {
            QCOMPARE(prompt.log[0].kind, ScriptedPrompt::Kind::Error);
            const QString text = prompt.log[0].text;
            QVERIFY(text.contains("Some notes could not be saved"));
            // With Locked, ReadOnly, Locked the loop looks for Locked twice and finds a count of 1
            // both times.
            for (int failure : failures)
                QCOMPARE(occurrences(text, TSaveFailures::reasonText(TStoreError(failure))), 1);
        }
        // The failing notes are still open with their text; the others were
        // saved and closed.
        for (int i = 0; i < notes.size(); ++i) {
            // Gives "a" for 0 up to "d" for 3, the order in which the notes were opened. The first
            // ones carry the filters, so the index alone tells a failing note from a saved one.
            const QString id = QString(QChar(u'a' + i));
            if (i < failures.size()) {
                QVERIFY(notes[i]->isVisible());
                QCOMPARE(notes[i]->editor()->toPlainText(), "typed " + id);
            } else {
                QVERIFY(savedText(id).contains("typed " + id));
            }
        }
        // The background saves that follow stay quiet while nothing saves.
        if (!failures.isEmpty()) {
            // A single failure after the pass is swallowed, because the user has just been told.
            form->noteSaveFailed(TStoreError(failures[0]));
            QCOMPARE(prompt.log.size(), 1);
        }
    }

    void failureOutsideAPassIsToldOncePerBurst()
    {
        const QList<TfrmNote *> notes = openEditedNotes({ "a" });
        QCOMPARE(notes.size(), 1);
        // A note saving itself every few seconds on a full disk.
        for (int i = 0; i < 4; ++i)
            form->noteSaveFailed(TStoreError::DiskFull);
        // Four failures in a row outside a pass still make one message.
        QCOMPARE(prompt.log.size(), 1);
        QVERIFY(prompt.log[0].text.contains(TSaveFailures::reasonText(TStoreError::DiskFull)));
        // The silence must not simply run out with time: after a second and a half without a
        // successful save it still holds.
        QTest::qWait(1500);
        QVERIFY(form->saveFailures().quiet());

        // Space is back: the note's next save works, and the next failure is
        // worth a message again.
        notes[0]->noteSave();
        QVERIFY(!notes[0]->thisNote().Modified);
        // The successful save ends the silence, though possibly not before the event loop has run,
        // hence the wait.
        QTRY_VERIFY(!form->saveFailures().quiet());
        form->noteSaveFailed(TStoreError::IoError);
        QCOMPARE(prompt.log.size(), 2);
        QVERIFY(prompt.log[1].text.contains(TSaveFailures::reasonText(TStoreError::IoError)));
    }

    void createFailureIsTold()
    {
        // The message has to say both that the note could not be created and why.
        form->noteCreateFailed(TStoreError::ReadOnly);
        QCOMPARE(prompt.count(ScriptedPrompt::Kind::Error), 1);
        QVERIFY(prompt.log[0].text.contains("could not be created"));
        QVERIFY(prompt.log[0].text.contains(TSaveFailures::reasonText(TStoreError::ReadOnly)));
    }

    void failedCreationLetsTheDoubleClickTryAgain()
    {
        f->data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.TrayIconDblClickAction = 0; });
        // The insert fails, so no window may stay behind and the failure is told once.
        f->refuseWrites("Notes", "INSERT");
        form->trayIconDoubleClicked();
        QCOMPARE(NoteRegistry::count(), 0);
        QCOMPARE(prompt.count(ScriptedPrompt::Kind::Error), 1);
        // A failed creation must be marked as done too. Otherwise later double clicks would be
        // dropped, as they are while a note is being created.
        QVERIFY(f->data->run().NoteCreationDone());
        f->allowWrites("Notes", "INSERT");
        form->trayIconDoubleClicked();
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes"), 1);
        QTRY_VERIFY(f->data->run().NoteCreationDone());
    }

    void endingWithUnsavedNotes_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("answer");
        // Whether a question is expected. Just the user's own exit may ask; the end of the session
        // and a termination signal go through although a note is unsaved, and the scripted answer
        // plays no part.
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("ends");
        QTest::newRow("exit, quit anyway")
                << int(TShutdownReason::UserExit) << true << true << true;
        QTest::newRow("exit, keep running")
                << int(TShutdownReason::UserExit) << false << true << false;
        QTest::newRow("end of session")
                << int(TShutdownReason::SessionEnd) << false << false << true;
        QTest::newRow("termination signal")
                << int(TShutdownReason::TerminationSignal) << false << false << true;
    }

    void endingWithUnsavedNotes()
    {
        QFETCH(int, reason);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, ends);
        const QList<TfrmNote *> notes = openEditedNotes({ "a", "b" });
        QCOMPARE(notes.size(), 2);
        // Just note "a" refuses to close. Note "b" has to be saved in all four rows, whatever the
        // answer is.
        FailingClose diskFull(*form, TStoreError::DiskFull);
        notes[0]->installEventFilter(&diskFull);
        QList<TShutdownReason> ended;
        form->onShutdown = [&](TShutdownReason r) { ended << r; };
        prompt.answers = { answer };

        // The return value tells whether the program really ends.
        QCOMPARE(form->shutdown(TShutdownReason(reason)), ends);

        QCOMPARE(prompt.count(ScriptedPrompt::Kind::Question), asked ? 1 : 0);
        // The log holds the question and nothing else: the reason is part of the question, not a
        // separate error message before it.
        QCOMPARE(prompt.log.size(), asked ? 1 : 0);
        if (asked)
            QVERIFY(prompt.log[0].text.contains(TSaveFailures::reasonText(TStoreError::DiskFull)));
        QCOMPARE(ended.size(), ends ? 1 : 0);
        QVERIFY(savedText("b").contains("typed b"));
        if (ends) {
            QCOMPARE(ended[0], TShutdownReason(reason));
            return;
        }
        // Still running, the unsaved note open with its text; once it can be
        // written the exit goes through.
        QVERIFY(!f->data->run().Closing);
        // Reminders held for the shutdown must be released again when the user decides to stay.
        QVERIFY(!f->data->run().RemindersOnHold());
        QVERIFY(notes[0]->isVisible());
        QCOMPARE(notes[0]->editor()->toPlainText(), QStringLiteral("typed a"));
        // From here the note closes and saves as usual, as if the disk had space again.
        notes[0]->removeEventFilter(&diskFull);
        form->ExitProgram();
        // One entry after two attempts, so the refused exit did not announce a shutdown. The log
        // has not grown either, since the second exit had nothing to ask.
        QCOMPARE(ended, QList<TShutdownReason> { TShutdownReason::UserExit });
        QCOMPARE(prompt.log.size(), 1);
        QVERIFY(savedText("a").contains("typed a"));
    }

    void sessionCheckpointSavesAndKeepsRunning()
    {
        const QList<TfrmNote *> notes = openEditedNotes({ "a", "b" });
        QCOMPARE(notes.size(), 2);
        QList<TShutdownReason> ended;
        form->onShutdown = [&](TShutdownReason r) { ended << r; };

        // The session asks for the data to be saved but may still go on, so this must write
        // everything without closing a note or starting a shutdown.
        form->onCommitDataRequest();

        QVERIFY(ended.isEmpty());
        QVERIFY(!form->shutDown());
        QVERIFY(!f->data->run().Closing);
        for (TfrmNote *note : notes) {
            QVERIFY(note->isVisible());
            QVERIFY(!note->thisNote().Modified);
            QVERIFY(savedText(note->thisNote().NoteID)
                            .contains("typed " + note->thisNote().NoteID));
        }
        // The log was written back into the database file.
        QSqlQuery q(f->data->database());
        QVERIFY(q.exec("PRAGMA wal_checkpoint(PASSIVE)") && q.next());
        QCOMPARE(q.value(1).toInt(), q.value(2).toInt());
        QCOMPARE(prompt.log.size(), 0);
        // The program still works as before.
        notes[0]->editor()->setPlainText("after the checkpoint");
        form->SaveNotes();
        QVERIFY(savedText("a").contains("after the checkpoint"));
    }

    void searchNeedsItsWindow()
    {
        QVERIFY(!form->searchAvailable());
        // Without a registered search window the hotkey must simply do nothing.
        form->onHotKey(int(THotKeyCommand::SearchNotes));

        // The window lives on the stack, so closing it further down hides it and does not delete
        // it.
        QWidget search;
        search.resize(300, 200);
        form->windows().setWindow(TWindowKind::Search, &search);
        QVERIFY(form->searchAvailable());
        // Nothing to search without notes.
        form->onHotKey(int(THotKeyCommand::SearchNotes));
        QVERIFY(!search.isVisible());

        f->addRow({ .id = "n", .rect = { 10, 10, 200, 200 } });
        // The same hotkey works as soon as one row exists, even though that note is not open.
        form->onHotKey(int(THotKeyCommand::SearchNotes));
        QVERIFY(search.isVisible());
        const QPoint offCentre = search.frameGeometry().center()
                - QGuiApplication::primaryScreen()->geometry().center();
        // A few pixels are allowed, as halving odd sizes and the window frame can shift the centre
        // slightly.
        QVERIFY2(offCentre.manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
        search.close();
        // A closed search window stays registered and can be shown again.
        QVERIFY(form->searchAvailable());
    }

    void commandShowsAGroupByItsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("name shown to the user") << "Work" << 0;
        // Blanks around the name and the case of its letters do not matter.
        QTest::newRow("other case, blanks around") << "  wORK " << 0;
        QTest::newRow("group ID") << "5" << 0;
        // Unknown names and unknown numbers both answer with exit code 2.
        QTest::newRow("unknown name") << "Holidays" << 2;
        QTest::newRow("unknown ID") << "999" << 2;
    }

    void commandShowsAGroupByItsName()
    {
        QFETCH(QString, name);
        QFETCH(int, exitCode);
        // Gives group 5 the name a user would see, so "Work" and "5" have to lead to the same
        // group.
        f->exec("UPDATE Groups SET CustomName = 'Work' WHERE ID = 5");
        f->addRow({ .id = "inWork", .group = 5, .rect = { 10, 10, 200, 200 } });
        // A note in another group shows that the command opens the named group and not everything.
        f->addRow({ .id = "inYellow", .group = 1, .rect = { 300, 10, 200, 200 } });
        const TInstanceReply reply = form->runCommand({ "show-group", name });
        QCOMPARE(reply.exitCode, exitCode);
        QCOMPARE(openNoteWindow("inWork") != nullptr, exitCode == 0);
        QVERIFY(!openNoteWindow("inYellow"));
        // The message repeats the name, so that whoever typed the command can see what was not
        // found.
        if (exitCode != 0)
            QVERIFY(reply.message.contains(name.trimmed()));
    }

    void commandNewNoteKeepsItsTextAtOnce()
    {
        const QString text = QStringLiteral("first line\nsecond <line> & more");
        // A default reply stands for success, so this checks the exit code and the message
        // together.
        QCOMPARE(form->runCommand({ "new-note", text }), TInstanceReply {});
        QCOMPARE(openNoteWindows().size(), 1);
        // Written without waiting for the delayed save.
        const QString stored = f->storedText();
        // The text is stored as HTML, so "<line> &" has to come back as "&lt;line&gt; &amp;".
        // Unescaped, the word would be read as a tag and lost.
        QVERIFY2(stored.contains("first line") && stored.contains("second &lt;line&gt; &amp; more"),
                 qPrintable(stored));
        QVERIFY(!openNoteWindows().first()->hasUnsavedChanges());

        // A note that cannot be written: the command fails, the note stays open.
        f->refuseWrites("Notes", "UPDATE");
        // Just updates are refused: the new row can still be inserted, but its text cannot be
        // written. That gives exit code 1 and a second open window which still holds the text.
        const TInstanceReply failed = form->runCommand({ "new-note", "lost?" });
        f->allowWrites("Notes", "UPDATE");
        QCOMPARE(failed.exitCode, 1);
        QCOMPARE(openNoteWindows().size(), 2);
    }

    void commandsForOthersAndUnknownOnes()
    {
        // An import answers with its summary, and the note opens; a folder
        // that is not there fails with its name.
        QTemporaryDir texts;
        QFile file(texts.filePath("milk.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("buy milk\n");
        // Closed before the import, so that the text is on disk and not in the file's buffer.
        file.close();
        const TInstanceReply imported = form->runCommand({ "import-text", texts.path() });
        QCOMPARE(imported.exitCode, 0);
        QVERIFY2(imported.message.startsWith("1 notes imported, 0 skipped."),
                 qPrintable(imported.message));
        QCOMPARE(openNoteWindows().size(), 1);
        // Importing the same folder again is no failure: nothing new comes in and the exit code
        // stays 0.
        const TInstanceReply again = form->runCommand({ "import-text", texts.path() });
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.message.contains("0 notes imported"), qPrintable(again.message));
        const TInstanceReply missing = form->runCommand({ "import-text", texts.filePath("gone") });
        QCOMPARE(missing.exitCode, 1);
        QVERIFY(missing.message.contains("gone"));
        // Clears the imported note away, so that the last check can tell whether the refused
        // command opened one.
        for (TfrmNote *note : openNoteWindows())
            delete note;
        // An unknown command gives 2, unlike the 1 of a known command that could not be carried
        // out.
        QCOMPARE(form->runCommand({ "format-disk", "" }).exitCode, 2);

        // While a pass runs, a notes command says so instead of being lost.
        f->data->run().HidingNotes = true;
        // The flag imitates a hide pass in progress. The caller gets exit code 1 and no note is
        // opened.
        QCOMPARE(form->runCommand({ "new-note", "later" }).exitCode, 1);
        f->data->run().HidingNotes = false;
        QVERIFY(openNoteWindows().isEmpty());
    }

    void noTrayNoticeOnlyOnce()
    {
        // A call with true tells nothing and does not use up the one notice: the next call with
        // false still gives it, and the one after that does not.
        QVERIFY(!form->tellOnceHowToReachThePanel(true));
        QVERIFY(form->tellOnceHowToReachThePanel(false));
        QVERIFY(!form->tellOnceHowToReachThePanel(false));
        // Remembered in the settings file, for the next start.
        TSettingsService again(f->data->settings().fileName());
        QCOMPARE(again.text("TDudodiRedurMainForm", "NoTrayNotice_Shown"), QStringLiteral("True"));
        // The notice is a top-level window of its own, so it is closed here and does not stay open
        // for the tests that follow.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == "noTrayNotice")
                w->close();
        }
    }

    void hotKeysWithoutAnXServerFailCleanly()
    {
        f->data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.hotKeys[0].ShortCut = 49230; });
        f->data->settings().applyUnsaved([&](TSettingsSnapshot &s) { s.hotKeys[0].Key = 'N'; });
        f->data->settings().applyUnsaved([&](TSettingsSnapshot &s) { s.hotKeys[0].Modifiers = 3; });
        f->data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.hotKeys[0].ShortCutText = "Ctrl+Alt+N"; });
        form->finishCreation();
        // The hotkeys come once the event loop has drawn the notes.
        QCOMPARE(int(f->data->HotKeys[0].ShortCut), 49230);
        QTRY_COMPARE(int(f->data->HotKeys[0].ShortCut), 0);
        QCOMPARE(f->data->HotKeys[0].ErrorText,
                 QStringLiteral("Unable to assgn hotkey: (Ctrl+Alt+N)"));
        // The second hotkey was not set, so it must not be reported as failed.
        QVERIFY(f->data->HotKeys[1].ErrorText.isEmpty());
        // Told only when asked for, once per failed hotkey.
        QCOMPARE(prompt.log.size(), 0);
        // Asked for the results, the form shows one notice for the one failed hotkey, with the
        // same text that was stored for it.
        form->ShowRegisterGlobalHotKeysResults(nullptr);
        QCOMPARE(prompt.count(ScriptedPrompt::Kind::Notice), 1);
        QCOMPARE(prompt.log[0].caption, QStringLiteral("QZ7 DudodiRedur Information"));
        QCOMPARE(prompt.log[0].text, f->data->HotKeys[0].ErrorText);
    }
};

DD_TEST_MAIN(TestMainForm)
#include "tst_shell_mainform.moc"
