/*
 * Drives the reminder manager through simulated minutes and compares what it fired, when and in
 * which order, with expected lists. The actions handed to it are lambdas that note the clock's
 * minute and the action, so no popup, program or e-mail really starts. In the stepping tests the
 * loop moves the manual clock, applies what is due at that second to the run state, the database
 * or the disk, and polls last, so a poll sees its own step's changes. The fixture's run state is
 * shared by test, dialog and manager. The last test runs the real thread on the system clock
 * instead.
 */
#include "DeniedReads.h"
#include "FaultyVfs.h"
#include "ReminderFixture.h"
#include "core/uRunState.h"
#include "reminders/uReminderRules.h"
#include "reminders/uTaskMgrThr.h"
#include "store/uTasksStore.h"

#include <QElapsedTimer>

// The reminder thread's decisions, driven by a manual clock: every poll moves
// the clock three seconds on, as the thread's wait does.
class TestTaskPass : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs this once before the first test function and, if the install fails, runs none of
    // them.
    void initTestCase() { QVERIFY(FaultyVfs::install()); }
    // Runs after each data row too, even when a failed check has left the test early, so a row
    // that filled the disk cannot make the writes of the next one fail.
    void cleanup() { FaultyVfs::reset(); }
    void passes_data();
    void passes();
    void dialogMeetsAPass_data();
    void dialogMeetsAPass();
    void bodyLines_data();
    void bodyLines();
    void firingClearsTheNotesFlag();
    void threadStopsAtOnce();
};

namespace {
// "yyyyMMddHHmm" of a clock time on 1 January 2026.
QString on1Jan(const char *hhmm)
{
    // Gives the compact digits a task row holds: "12:07" loses its colon and becomes
    // "202601011207".
    return QStringLiteral("20260101") + QLatin1String(hhmm).toString().remove(u':');
}
} // namespace

void TestTaskPass::passes_data()
{
    // tasks: "hh:mm note actions [program]" (actions: R popup, P program, M
    // e-mail; a full 12-character time may stand for hh:mm). events: "second
    // what": hold/release (a dialog that works on the database), showing/
    // shown, clock HH:mm:ss (the clock is set and a pass requested, as the
    // clock-change hook does), unreadable Table|* / readable (SQLite refuses
    // to read that table, or every query), disk full / disk ok (every write
    // fails), request (a pass is asked for, as a saved reminder does).
    // expected: "hh:mm note action", in order.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("tasks");
    QTest::addColumn<QStringList>("events");
    // Length of the run, counted from start in steps of three. With a start of 12:00:30 the step
    // at second 30 is the first one in a new minute, 12:01:00.
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QStringList>("expected");
    // Task rows still in the table at the end; a row that has fired, or whose note is gone, must
    // not be among them.
    QTest::addColumn<int>("rowsLeft");

    // The task is already due when the clock starts, yet the polls from 12:00:33 to 12:00:57 must
    // not fire it.
    QTest::newRow("due now fires at the next minute change")
            << "12:00:30" << QStringList { "12:00 n1 R" } << QStringList {} << 120
            << QStringList { "12:01 n1 popup" } << 0;
    QTest::newRow("a later minute fires within three seconds of it")
            << "12:00:30" << QStringList { "12:04 n1 R" } << QStringList {} << 300
            << QStringList { "12:04 n1 popup" } << 0;
    // A reminder from the day before is made up for, not dropped because its minute has passed.
    QTest::newRow("past task fires at the first minute change after start-up")
            << "12:00:30" << QStringList { "202512311000 n1 R" } << QStringList {} << 120
            << QStringList { "12:01 n1 popup" } << 0;
    // The hold lasts from 12:01:30 to 12:04:30. Its release does not fire the overdue task on the
    // spot; the next minute change, 12:05, does.
    QTest::newRow("dialog open across the due minute delays it until it closes")
            << "12:00:30" << QStringList { "12:02 n1 R" }
            << QStringList { "60 hold", "240 release" } << 400 << QStringList { "12:05 n1 popup" }
            << 0;
    // Second 160 falls between two steps, so "shown" takes effect at step 162, which is 12:03:12,
    // and the popup follows at 12:04.
    QTest::newRow("notes being shown delay it too") << "12:00:30" << QStringList { "12:02 n1 R" }
                                                    << QStringList { "60 showing", "160 shown" }
                                                    << 400 << QStringList { "12:04 n1 popup" } << 0;
    // passes() adds the notes n1 and n2 but none called "gone", so this row has no note. All three
    // actions are set, and none of them may be called.
    QTest::newRow("task of a deleted note disappears without effect")
            << "12:00:30" << QStringList { "12:01 gone RPM" } << QStringList {} << 120
            << QStringList {} << 0;
    // The letters stand in another order than the expected entries, which shows that the manager
    // sets the order. The task text names no program, so /bin/true is what the fixture supplies.
    QTest::newRow("program, then popup, then e-mail")
            << "12:00:30" << QStringList { "12:01 n1 MRP" } << QStringList {} << 120
            << QStringList { "12:01 n1 program /bin/true", "12:01 n1 popup", "12:01 n1 mail" } << 0;
    // The fourth word is a single tab, so P is set but its program text is nothing but white
    // space.
    QTest::newRow("blank program text starts nothing")
            << "12:00:30" << QStringList { "12:01 n1 PR \t" } << QStringList {} << 120
            << QStringList { "12:01 n1 popup" } << 0;
    QTest::newRow("program with blanks and quotes goes as one text")
            << "12:00:30" << QStringList { "12:01 n1 P /tmp/my \"odd\" 'tool'.sh --x" }
            << QStringList {} << 120
            << QStringList { "12:01 n1 program /tmp/my \"odd\" 'tool'.sh --x" } << 0;
    // The later row comes first in the table: the second must not wait for
    // the next ten-minute pass.
    QTest::newRow("two tasks of one hour fire each in its own minute")
            << "12:00:30" << QStringList { "12:23 n1 R", "12:07 n2 R" } << QStringList {} << 1500
            << QStringList { "12:07 n2 popup", "12:23 n1 popup" } << 0;
    QTest::newRow("a task of the next hour fires at its minute")
            << "12:50:30" << QStringList { "13:03 n1 R" } << QStringList {} << 900
            << QStringList { "13:03 n1 popup" } << 0;
    // The jump passes over the due minute, 12:30. The requested pass fires at 12:45:10, without
    // waiting for 12:46.
    QTest::newRow("a clock set forward requests a pass")
            << "12:00:30" << QStringList { "12:30 n1 R" } << QStringList { "90 clock 12:45:10" }
            << 150 << QStringList { "12:45 n1 popup" } << 0;
    // After the jump 480 seconds remain, which end at 11:58:00, so n2 does not come due again and
    // its row is the one left. The row of n1 went when it fired.
    QTest::newRow("moving the clock back fires nothing again")
            << "12:00:30" << QStringList { "12:01 n1 R", "12:40 n2 R" }
            << QStringList { "120 clock 11:50:00" } << 600 << QStringList { "12:01 n1 popup" } << 1;
    // The first time has ten digits, the second ends in a letter, and the third has twelve digits
    // but a month 13. None of them may fire, be deleted or keep the valid n2 from firing.
    QTest::newRow("a due time that is not twelve digits is skipped and kept")
            << "12:00:30"
            << QStringList { "2026010112 n1 R", "20260101120x n1 R", "202613011200 n1 R",
                             "12:02 n2 R" }
            << QStringList {} << 200 << QStringList { "12:02 n2 popup" } << 3;

    // Failed reads and writes: a reminder is neither lost nor fired twice.
    QTest::newRow("a note that cannot be read is no orphan: fired once it reads")
            << "12:00:30" << QStringList { "12:01 n1 RM" }
            << QStringList { "3 unreadable Notes", "60 readable" } << 200
            << QStringList { "12:02 n1 popup", "12:02 n1 mail" } << 0;
    // The table is unreadable from 12:04:33 to 12:05:30, so the pass at 12:05 fails. A failed read
    // must not count as an hour without tasks, or 12:06 would pass unused.
    QTest::newRow("unreadable task table: tried again the next minute, not the next hour")
            << "12:04:30" << QStringList { "12:05 n1 R" }
            << QStringList { "3 unreadable *", "60 readable" } << 200
            << QStringList { "12:06 n1 popup" } << 0;
    // While the disk is full, the database cannot record that the row has fired, so the manager
    // itself has to know it. The requests at 150 and 270 force passes that may meet the leftover
    // row once writes work again; they may remove it but not fire it.
    QTest::newRow("delete and mark fail: fired once, removed when writes pass again")
            << "12:00:30" << QStringList { "12:01 n1 RM" }
            << QStringList { "3 disk full", "80 disk ok", "150 request", "270 request" } << 330
            << QStringList { "12:01 n1 popup", "12:01 n1 mail" } << 0;
    // Two rows fire while nothing can be written, and the requests at 90 and 150 make the manager
    // look at them again. No request follows "disk ok", so both rows must go in the course of
    // ordinary passes.
    QTest::newRow("a full disk for minutes: fired once all the same")
            << "12:00:30" << QStringList { "12:01 n1 R", "12:03 n2 R" }
            << QStringList { "3 disk full", "90 request", "150 request", "260 disk ok" } << 400
            << QStringList { "12:01 n1 popup", "12:03 n2 popup" } << 0;
}

void TestTaskPass::passes()
{
    QFETCH(QString, start);
    QFETCH(QStringList, tasks);
    QFETCH(QStringList, events);
    QFETCH(int, seconds);
    QFETCH(QStringList, expected);
    QFETCH(int, rowsLeft);

    ReminderFixture f;
    f.addNote(QStringLiteral("n1"), true);
    f.addNote(QStringLiteral("n2"), true);
    for (const QString &taskText : tasks) {
        const QStringList parts = taskText.split(u' ');
        ReminderFixture::Task t;
        // Only a five-character time gets the date put before it. Text of another length goes into
        // the row unchanged, which is how the malformed due times reach the table.
        t.time = parts[0].size() == 12 || parts[0].size() != 5 ? parts[0]
                                                               : on1Jan(qPrintable(parts[0]));
        t.note = parts[1];
        t.remind = parts[2].contains(u'R');
        t.mail = parts[2].contains(u'M');
        t.program = parts[2].contains(u'P');
        // Takes all from the fourth word on with its blanks, where parts would have cut it up.
        // Without a fourth word the fixture's own program text stays.
        if (parts.size() > 3)
            t.programText = taskText.section(u' ', 3);
        f.addTask(t);
    }

    TManualClock clock(QDateTime(QDate(2026, 1, 1), QTime::fromString(start, "HH:mm:ss")));
    // The manager gets this same object, so a field set by an event below is what its next poll
    // reads.
    TRunState &run = f.data->run();
    QStringList fired;
    const auto at = [&clock] { return clock.now().toString(QStringLiteral("HH:mm")); };
    TTaskActions actions;
    actions.execProgram = [&](const QString &program) {
        fired << at() + QStringLiteral(" ? program ") + program;
    };
    actions.popupNote = [&](const QString &id) { fired << at() + u' ' + id + " popup"; };
    // A failed comparison leaves only this lambda, before the entry is added. Qt still marks the
    // test as failed.
    actions.sendEMail = [&](const QString &to, const QString &subject, const QString &body) {
        QCOMPARE(to, QStringLiteral("someone@example.org"));
        QCOMPARE(subject, QStringLiteral("subject"));
        QCOMPARE(body, QStringLiteral("hello"));
        fired << at() + QStringLiteral(" ? mail");
    };
    // The program and the e-mail carry no note identity: name it after the
    // popup or, without one, after the only note with such a task.
    TTaskManager manager(f.data->connection(), run, clock, actions);
    manager.start();

    // Optionals let an event of one step begin a hold or a read denial and a later event end it.
    // They are declared after the fixture and the manager, so on an early return they are
    // destroyed first.
    std::optional<TRemindersHold> hold;
    std::optional<DeniedReads> denied;
    for (int second = 3; second <= seconds; second += 3) {
        clock.advanceMs(3000);
        for (const QString &event : events) {
            const int when = event.section(u' ', 0, 0).toInt();
            // A step takes the events after the last step and up to its own second, so each runs
            // once: 80 is passed over at 78 and runs at 81. An event at second 0 would not run.
            if (when > second || when <= second - 3)
                continue;
            const QString what = event.section(u' ', 1);
            if (what == "hold")
                hold.emplace(run.holdReminders());
            else if (what == "release")
                hold.reset();
            else if (what == "showing")
                run.ShowingNotes = true;
            else if (what == "shown")
                run.ShowingNotes = false;
            else if (what.startsWith("unreadable ")) {
                // Eleven characters are "unreadable " with its blank; what remains is a table name
                // or the star.
                denied.emplace(f.data->database(), what.mid(11));
                QVERIFY(denied->active());
            } else if (what == "readable")
                denied.reset();
            else if (what == "disk full")
                FaultyVfs::failAllWrites(SQLITE_FULL);
            else if (what == "disk ok")
                FaultyVfs::reset();
            else if (what == "request")
                run.TasksChanged = true;
            else if (what.startsWith("clock ")) {
                // The jump changes the clock but not the step counter, so later events still come
                // at their second of the run.
                clock.setNow(
                        QDateTime(QDate(2026, 1, 1), QTime::fromString(what.mid(6), "HH:mm:ss")));
                run.TasksChanged = true;
            }
        }
        // Polling comes after the events, so a hold and a due minute that share a step meet in the
        // right order.
        manager.poll();
    }
    // The checks below read the same database, so denied reads and failing writes must end first.
    denied.reset();
    FaultyVfs::reset();

    // Fill in the note of the program and e-mail steps from the task list.
    for (QString &entry : fired) {
        if (!entry.contains(" ? "))
            continue;
        for (const QString &taskText : tasks) {
            const QStringList parts = taskText.split(u' ');
            const QChar action = entry.contains(" program ") ? u'P' : u'M';
            // Looks for the letter in the action word only, and the first task that has it gives
            // the name: "12:01 ? mail" with the task "12:01 n1 MRP" becomes "12:01 n1 mail". Two
            // notes with the same kind of action in one data row would both be named after the
            // first.
            if (parts[2].contains(action)) {
                entry.replace(" ? ", u' ' + parts[1] + u' ');
                break;
            }
        }
    }
    QCOMPARE(fired, expected);
    QCOMPARE(f.taskRows(), rowsLeft);
    // A note whose reminder fired and went no longer claims one.
    for (const QString &entry : std::as_const(expected)) {
        const QString note = entry.section(u' ', 1, 1);
        // The flag is checked only when no task row of the note is left, since another waiting
        // task would rightly keep it set.
        if (f.value("SELECT count(*) FROM Tasks WHERE UniqueID = ?", { note }).toInt() == 0)
            QCOMPARE(f.value("SELECT HasTask FROM Notes WHERE UniqueID = ?", { note }).toInt(), 0);
    }
}

void TestTaskPass::dialogMeetsAPass_data()
{
    // Two reminders due at 12:01 (n1 first). The reminder dialog of
    // dialogNote opens at second opensAt (0: while n1's popup waits), holding
    // the reminders as the window does when holds is set, and closes at
    // closesAt (0: at once) with OK for newTime or with Cancel when it is
    // empty. saves: what each OK got.
    QTest::addColumn<QString>("dialogNote");
    QTest::addColumn<int>("opensAt");
    QTest::addColumn<bool>("holds");
    QTest::addColumn<int>("closesAt");
    QTest::addColumn<QString>("newTime");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("saves");

    // Closing with Cancel at second 99, a little after 12:02, leaves the row of n2 as it was, so
    // it fires at the next minute change.
    QTest::newRow("a dialog opened while a popup waits keeps its row until it closes")
            << "n2" << 0 << true << 99 << "" << QStringList { "12:01 n1 popup", "12:03 n2 popup" }
            << QStringList {};
    // The dialog opens and closes inside the popup call of n1, so the time of n2 changes while the
    // poll that fires n1 is still running. That poll must not fire n2 at its old time.
    QTest::newRow("a reminder changed while a popup waits fires as saved")
            << "n2" << 0 << true << 0 << "12:04"
            << QStringList { "12:01 n1 popup", "12:04 n2 popup" } << QStringList { "saved" };
    // The dialog reads the row at 12:00:57 and takes no hold, so the pass at 12:01 fires it under
    // the open dialog. The first OK reports this and the second creates the reminder for 12:05.
    QTest::newRow("the firing took the row first: the dialog is told, OK again sets it anew")
            << "n1" << 27 << false << 60 << "12:05"
            << QStringList { "12:01 n1 popup", "12:01 n2 popup", "12:05 n1 popup" }
            << QStringList { "fired", "saved" };
}

void TestTaskPass::dialogMeetsAPass()
{
    QFETCH(QString, dialogNote);
    QFETCH(int, opensAt);
    QFETCH(bool, holds);
    QFETCH(int, closesAt);
    QFETCH(QString, newTime);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, saves);

    ReminderFixture f;
    for (const char *id : { "n1", "n2" }) {
        f.addNote(QLatin1String(id), true);
        f.addTask({ on1Jan("12:01"), QLatin1String(id) });
    }
    TManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(12, 0, 30)));
    TRunState &run = f.data->run();
    std::optional<TRemindersHold> hold;
    std::optional<TReminderRecords> dialog;
    TReminderForm form;
    bool opened = false;
    QStringList fired, results;
    // The hold, when wanted, is taken before the row is read, and close() gives it up only after
    // the dialog object is gone, so it covers the dialog's whole life.
    const auto open = [&] {
        opened = true;
        if (holds)
            hold.emplace(run.holdReminders());
        dialog.emplace(f.data->connection(), run);
        form = dialog->open(dialogNote, clock.now(), QString());
    };
    const auto close = [&] {
        if (!newTime.isEmpty()) {
            form.date = QDate(2026, 1, 1);
            form.time = QTime::fromString(newTime, QStringLiteral("HH:mm"));
            // Only FiredMeanwhile leads to a second OK, with the same form; a saved or failed
            // result ends the loop at once.
            for (int attempt = 0; attempt < 2; ++attempt) {
                const TReminderRecords::SaveResult result = dialog->save(form);
                results << (result == TReminderRecords::SaveResult::Saved ? "saved"
                                    : result == TReminderRecords::SaveResult::FiredMeanwhile
                                    ? "fired"
                                    : "failed");
                if (result != TReminderRecords::SaveResult::FiredMeanwhile)
                    break;
            }
        }
        dialog.reset();
        hold.reset();
    };
    TTaskActions actions;
    actions.popupNote = [&](const QString &id) {
        fired << clock.now().toString(QStringLiteral("HH:mm")) + u' ' + id + " popup";
        // Without the opened flag the popup of n2 would open the dialog once more.
        if (opensAt == 0 && !opened) {
            open();
            if (closesAt == 0)
                close();
        }
    };
    TTaskManager manager(f.data->connection(), run, clock, actions);
    manager.start();
    for (int second = 3; second <= 400; second += 3) {
        clock.advanceMs(3000);
        // This asks for the exact second, so opensAt and closesAt must be multiples of three, such
        // as 27, 60 and 99. Zero matches no step, which leaves that case to the popup call.
        if (second == opensAt)
            open();
        if (second == closesAt && dialog)
            close();
        manager.poll();
    }
    QCOMPARE(fired, expected);
    QCOMPARE(results, saves);
    // A reminder set anew in the dialog must have fired and gone as well.
    QCOMPARE(f.taskRows(), 0);
}

void TestTaskPass::bodyLines_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one run") << "<p>hello</p>" << QStringList { "hello" };
    // The change to bold ends a line although the paragraph goes on, and the blank before it stays
    // in "plain ".
    QTest::newRow("a paragraph of two formats gives two lines")
            << "<p>plain <b>bold</b></p>" << QStringList { "plain ", "bold" };
    QTest::newRow("an empty paragraph gives an empty line")
            << "<p>one</p><p style=\"-qt-paragraph-type:empty;\"><br /></p><p>two</p>"
            << QStringList { "one", "", "two" };
    QTest::newRow("non-Latin text stays") << QString::fromUtf8("<p>Grüße Привет 日本</p>")
                                          << QStringList { QString::fromUtf8("Grüße Привет 日本") };
}

void TestTaskPass::bodyLines()
{
    QFETCH(QString, html);
    QFETCH(QStringList, lines);
    QCOMPARE(NoteBodyLines(html.toUtf8()), lines);
}

void TestTaskPass::firingClearsTheNotesFlag()
{
    ReminderFixture f;
    f.addNote(QStringLiteral("n1"), true);
    f.addTask({ on1Jan("12:00"), QStringLiteral("n1") });
    // Set by hand to match the one flagged note, so that the firing has a count to bring down to
    // 0.
    f.data->run().TaskNoteCount = 1;
    TManualClock clock(QDateTime(QDate(2026, 1, 1), QTime(12, 0, 50)));
    int popups = 0;
    TTaskActions actions;
    actions.popupNote = [&](const QString &) {
        // The flag is already down when the note comes up, so the note shows
        // no reminder icon.
        QCOMPARE(f.value("SELECT HasTask FROM Notes WHERE UniqueID = 'n1'").toInt(), 0);
        // A failed flag check returns before this, so popups being 1 also shows that the flag was
        // down in time.
        ++popups;
    };
    TTaskManager manager(f.data->connection(), f.data->run(), clock, actions);
    manager.start();
    // From 12:00:50 this leads to 12:01:02, so a single poll sees the minute change.
    clock.advanceMs(12000);
    QVERIFY(manager.poll());
    QCOMPARE(popups, 1);
    QCOMPARE(f.data->run().TaskNoteCount.load(), 0);
    QCOMPARE(f.taskRows(), 0);
    // The firing waits for its popup and after its row, through the clock.
    QVERIFY(clock.sleptMs() >= TTaskManager::FiredPauseMs + TTaskManager::PopupPauseMs);
}

void TestTaskPass::threadStopsAtOnce()
{
    ReminderFixture f;
    f.addNote(QStringLiteral("n1"), true);
    // The actions are empty because no task row is added, so the thread has nothing to fire.
    TTaskManagerThread thread(f.data->FilesAndPaths.DatabaseFile, f.data->run(), TClock::system(),
                              {});
    thread.start();
    QTRY_VERIFY(thread.isRunning());
    // isRunning() is true as soon as the thread has started; the pause gives it time to reach its
    // wait, which is what stop must interrupt.
    QTest::qWait(200);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(thread.stop(TTaskManagerThread::StopWaitMs));
    // It waits three seconds between readings, but a stop wakes it.
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(thread.isFinished());
    // The stop must leave nothing available here once it has returned.
    QCOMPARE(f.data->run().TaskThreadDone.available(), 0);
}

DD_TEST_MAIN(TestTaskPass)
#include "tst_reminders_taskpass.moc"
