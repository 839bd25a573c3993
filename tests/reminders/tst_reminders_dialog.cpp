/*
 * Tests the reminder dialog on two levels. The first tests drive the address rule and the record
 * class directly: open reads a note's reminder into a form, save writes the form back, and the
 * tables, the counter and the change flag are then compared with the expected state. The later
 * tests build the real window on a fixture database, set its widgets by object name and call its
 * button handlers, with a manual clock and, where messages matter, a scripted prompt. Each test
 * makes its own fixture, so no database state passes from one test to the next.
 */
#include "DeniedReads.h"
#include "ReminderFixture.h"
#include "ScriptedPrompt.h"
#include "core/uRunState.h"
#include "files/uSettings.h"
#include "reminders/fReminderDlg.h"
#include "reminders/uReminderRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>

// The reminder dialog: the rules of its rows as tables on a real database,
// and the window itself for what only the window does.
class TestReminderDialog : public QObject
{
    Q_OBJECT

    static constexpr auto Note = "2026010112000000";

    // A note, and with "task" a reminder with every action and old values;
    // with "flagOnly" a note that claims a reminder it does not have.
    static void prepare(ReminderFixture &f, const QString &existing)
    {
        // Any non-empty word sets the flag on the note, but only "task" goes on to add the
        // matching row. That is how "flagOnly" ends up with a flag and no reminder.
        f.addNote(QLatin1String(Note), !existing.isEmpty());
        if (existing == "task") {
            ReminderFixture::Task t { QStringLiteral("202412312359"), QLatin1String(Note) };
            t.mail = t.program = true;
            t.to = QStringLiteral("old@example.org");
            t.subject = QStringLiteral("old subject");
            t.programText = QStringLiteral("/old/prog");
            f.addTask(t);
        }
    }
    // Builds the letters in the fixed order R, M, P, so expected values must use the same order,
    // such as "MP". It reads the first row of the table, so it suits tests that hold a single
    // reminder. With no row it gives an empty text.
    static QString storedFlags(const ReminderFixture &f)
    {
        QString flags;
        if (f.value("SELECT DoRemind FROM Tasks").toInt())
            flags += u'R';
        if (f.value("SELECT DoSendEMail FROM Tasks").toInt())
            flags += u'M';
        if (f.value("SELECT DoExecProgram FROM Tasks").toInt())
            flags += u'P';
        return flags;
    }

private slots:
    // Qt Test runs a slot ending in _data before the slot of the same name, then calls that slot
    // once for each row the table was given. The names must therefore stay in pairs.
    void addressCheck_data();
    void addressCheck();
    void save_data();
    void save();
    void repairsFlagWithoutRow();
    void unreadableReminderIsNeitherRepairedNorDoubled_data();
    void unreadableReminderIsNeitherRepairedNorDoubled();

    void opensStoredMinuteUnderLocale_data();
    void opensStoredMinuteUnderLocale();
    void partsGrowAndShrinkTheWindow();
    void clearingEverythingRemovesTheReminder();
    void lastAddressKeptWithEMailOff();
    void badAddressKeepsTheDialogOpen();
    void firedWhileOpenTellsTheUser();
    void selectPutsTheChosenFile();
};

void TestReminderDialog::addressCheck_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "someone@example.org" << true;
    // The rule looks at the address without its outer blanks, whereas a blank or tab between the
    // characters makes it invalid, as the next two rows show.
    QTest::newRow("blanks around are ignored") << "  someone@example.org \t" << true;
    QTest::newRow("blank inside") << "some one@example.org" << false;
    QTest::newRow("tab inside") << "some\tone@example.org" << false;
    QTest::newRow("two @") << "some@one@example.org" << false;
    QTest::newRow("no @") << "someone.example.org" << false;
    QTest::newRow("starts with .") << ".someone@example.org" << false;
    QTest::newRow("ends with .") << "someone@example.org." << false;
    QTest::newRow("starts with @") << "@example.org" << false;
    QTest::newRow("ends with @") << "someone@" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("only blanks") << "   " << false;
}

void TestReminderDialog::addressCheck()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(ReminderRules::IsValidAddress(address), valid);
}

void TestReminderDialog::save_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("actions"); // R popup, M e-mail, P program
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("countBefore");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("hasTask");
    QTest::addColumn<QString>("flags"); // of the stored row; "-" when there is none
    QTest::addColumn<QString>("storedTo");
    QTest::addColumn<QString>("storedProgram");
    QTest::addColumn<int>("countAfter");

    // The results travel through the table as plain numbers, and save() converts the real result
    // the same way before comparing.
    const int saved = int(TReminderRecords::SaveResult::Saved);
    const int badAddress = int(TReminderRecords::SaveResult::BadAddress);
    QTest::newRow("a new reminder appends its row") << ""
                                                    << "R"
                                                    << ""
                                                    << "" << 0 << saved << true << "R"
                                                    << ""
                                                    << "" << 1;
    QTest::newRow("editing keeps one row and the values of actions switched off")
            << "task"
            << "R"
            << "new@example.org"
            << "" << 1 << saved << true << "R"
            << "old@example.org"
            << "/old/prog" << 1;
    // Removing the last action is a successful save, not an error: the row goes, the note loses
    // its flag and the count drops from 1 to 0.
    QTest::newRow("clearing all three deletes the row") << "task"
                                                        << ""
                                                        << ""
                                                        << "" << 1 << saved << false << "-"
                                                        << ""
                                                        << "" << 0;
    // Three blanks trim to nothing, so P is dropped although it was ticked. No action is left
    // then, and the save ends like the row above, with the reminder deleted.
    QTest::newRow("a blank program switches its action off") << "task"
                                                             << "P"
                                                             << ""
                                                             << "   " << 1 << saved << false << "-"
                                                             << ""
                                                             << "" << 0;
    // The two texts are treated differently: the address passes the check but is stored with its
    // outer blanks, while the program loses them and keeps the blank inside "my tool".
    QTest::newRow("address as typed, program trimmed")
            << ""
            << "MP"
            << " me@example.org "
            << "  /usr/bin/my tool  " << 0 << saved << true << "MP"
            << " me@example.org "
            << "/usr/bin/my tool" << 1;
    // One bad address stops the whole save, including the popup that would have been fine by
    // itself. No row, no flag and no count may appear.
    QTest::newRow("a bad address with e-mail on saves nothing")
            << ""
            << "RM"
            << "me@exa mple.org"
            << "" << 0 << badAddress << false << "-"
            << ""
            << "" << 0;
    // The address is checked only when e-mail is on. With it off the save goes through, and the
    // bad text is not stored either.
    QTest::newRow("a bad address with e-mail off does not matter")
            << ""
            << "R"
            << "me@exa mple.org"
            << "" << 0 << saved << true << "R"
            << ""
            << "" << 1;
    // The database holds one note and the count already says 1. Adding a reminder would make it 2,
    // so the expected 1 shows that the number of notes is the upper limit.
    QTest::newRow("the count never passes the number of notes") << ""
                                                                << "R"
                                                                << ""
                                                                << "" << 1 << saved << true << "R"
                                                                << ""
                                                                << "" << 1;
}

void TestReminderDialog::save()
{
    QFETCH(QString, existing);
    QFETCH(QString, actions);
    QFETCH(QString, to);
    QFETCH(QString, program);
    QFETCH(int, countBefore);
    QFETCH(int, result);
    QFETCH(bool, hasTask);
    QFETCH(QString, flags);
    QFETCH(QString, storedTo);
    QFETCH(QString, storedProgram);
    QFETCH(int, countAfter);
    const int saved = int(TReminderRecords::SaveResult::Saved);

    ReminderFixture f;
    prepare(f, existing);
    // The rows were inserted by plain SQL, so the counter is set by hand to the value the table
    // row starts from.
    f.data->run().TaskNoteCount = countBefore;
    // Cleared first, so that the last check sees only what this save did to it.
    f.data->run().TasksChanged = false;
    TReminderRecords records(f.data->connection(), f.data->run());
    // The moment passed in is what a note without a reminder starts with. It differs from the
    // minute set below, so a save that ignored the form's date and time would be noticed.
    TReminderForm form = records.open(QLatin1String(Note),
                                      QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), QString());
    QCOMPARE(records.taskFound(), existing == "task");
    form.remind = actions.contains(u'R');
    form.sendEMail = actions.contains(u'M');
    form.execProgram = actions.contains(u'P');
    form.emailTo = to;
    form.program = program;
    form.date = QDate(2024, 12, 31);
    form.time = QTime(23, 59);

    QCOMPARE(int(records.save(form)), result);
    QCOMPARE(records.hasTask(), hasTask);
    // A refused save must leave the flag as it was prepared, so a note that had a reminder is
    // expected to keep it even when hasTask is false.
    QCOMPARE(f.value("SELECT HasTask FROM Notes").toBool(),
             hasTask || (existing == "task" && result != saved));
    // For "-" the check ends with the row count, because there is no row whose columns could be
    // compared.
    QCOMPARE(f.taskRows(), flags == "-" ? 0 : 1);
    if (flags != "-") {
        QCOMPARE(storedFlags(f), flags);
        QCOMPARE(f.value("SELECT TaskDateTime FROM Tasks").toString(),
                 QStringLiteral("202412312359"));
        QCOMPARE(f.value("SELECT Executed FROM Tasks").toInt(), 0);
        // coalesce makes a NULL column and an empty text equal, so the test does not depend on
        // which of the two is written for an unused value.
        QCOMPARE(f.value("SELECT coalesce(EMailTo, '') FROM Tasks").toString(), storedTo);
        QCOMPARE(f.value("SELECT coalesce(ExecProgram, '') FROM Tasks").toString(), storedProgram);
    }
    QCOMPARE(f.data->run().TaskNoteCount.load(), countAfter);
    // A refused save must not announce a change, since the table is the same as before.
    QCOMPARE(f.data->run().TasksChanged.load(), result == saved);
}

// Calls open without any save, so the cleared flag is the work of open itself. The form then holds
// the values of a new reminder: no popup or e-mail ticked, and the last used address filled in.
void TestReminderDialog::repairsFlagWithoutRow()
{
    ReminderFixture f;
    prepare(f, QStringLiteral("flagOnly"));
    TReminderRecords records(f.data->connection(), f.data->run());
    const TReminderForm form =
            records.open(QLatin1String(Note), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)),
                         QStringLiteral("last@example.org"));
    QCOMPARE(f.value("SELECT HasTask FROM Notes").toInt(), 0);
    QVERIFY(!records.taskFound());
    QVERIFY(!form.remind);
    QVERIFY(!form.sendEMail);
    QCOMPARE(form.emailTo, QStringLiteral("last@example.org"));
    QCOMPARE(form.date, QDate(2026, 3, 4));
    // The seconds are dropped: 05:06:07 goes in and 05:06 comes out, as reminders are stored by
    // the minute.
    QCOMPARE(form.time, QTime(5, 6));
}

// Either table alone is enough to make the reminder unreadable, so each one is blocked in a run of
// its own.
void TestReminderDialog::unreadableReminderIsNeitherRepairedNorDoubled_data()
{
    QTest::addColumn<QString>("unreadable");
    QTest::newRow("reminder row") << QStringLiteral("Tasks");
    QTest::newRow("note row") << QStringLiteral("Notes");
}

// A reminder that cannot be read is no missing one: the flag stays, and a
// save (which would add a second reminder beside the first) is refused.
void TestReminderDialog::unreadableReminderIsNeitherRepairedNorDoubled()
{
    QFETCH(QString, unreadable);
    ReminderFixture f;
    prepare(f, QStringLiteral("task"));
    TReminderRecords records(f.data->connection(), f.data->run());
    TReminderForm form;
    {
        // The block limits the denial to the call of open. The checks after it read the same
        // tables and need them readable again.
        const DeniedReads denied(f.data->database(), unreadable);
        // Without this check, a denial that did not take hold would let open read normally, and
        // the test would no longer be about an unreadable reminder.
        QVERIFY(denied.active());
        form = records.open(QLatin1String(Note), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)),
                            QStringLiteral("last@example.org"));
    }
    QCOMPARE(f.value("SELECT HasTask FROM Notes").toInt(), 1);
    // With an action ticked the form asks for a reminder to be stored, which is the case where a
    // second row could appear.
    form.remind = true;
    // The tables can be read again by now, so the refusal comes from the earlier failed open,
    // which the records object still has to know about.
    QCOMPARE(records.save(form), TReminderRecords::SaveResult::StoreFailed);
    QCOMPARE(f.value("SELECT count(*) FROM Tasks").toInt(), 1);
    QCOMPARE(f.value("SELECT TaskDateTime FROM Tasks").toString(), QStringLiteral("202412312359"));
    QCOMPARE(f.value("SELECT HasTask FROM Notes").toInt(), 1);
}

// One stored minute, 202412312359, is shown under three locales. 31 can only be a day, so a swap
// of day and month cannot go unnoticed.
void TestReminderDialog::opensStoredMinuteUnderLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("dateText");
    QTest::addColumn<QString>("timeText");
    QTest::newRow("month first, 12-hour") << "en_US"
                                          << "12/31/2024"
                                          << "11:59 PM";
    QTest::newRow("day first, 24-hour") << "de_DE"
                                        << "31.12.2024"
                                        << "23:59";
    QTest::newRow("day first with slashes") << "en_GB"
                                            << "31/12/2024"
                                            << "23:59";
}

void TestReminderDialog::opensStoredMinuteUnderLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, dateText);
    QFETCH(QString, timeText);
    // A default-constructed QLocale is a copy of the current default. It is kept here and put back
    // at the end, because the default holds for the whole process and would otherwise reach the
    // tests that follow.
    const QLocale before;
    // Set before the dialog is built, so that its date and time fields are created under this
    // locale.
    QLocale::setDefault(QLocale(locale));
    ReminderFixture f;
    prepare(f, QStringLiteral("task"));
    TManualClock clock;
    TfrmReminderDialog dialog(f.data->dialogContext(), clock, QLatin1String(Note),
                              QStringLiteral("first line"));
    dialog.show();
    auto *date = dialog.findChild<QDateEdit *>("edtDate");
    auto *time = dialog.findChild<QTimeEdit *>("edtTime");
    // The values are checked apart from the texts: the date and time must be right whatever the
    // locale, and only their display may differ.
    QCOMPARE(date->date(), QDate(2024, 12, 31));
    QCOMPARE(time->time(), QTime(23, 59));
    QCOMPARE(date->text(), dateText);
    QCOMPARE(time->text(), timeText);
    // The subject is the note's first line now, not the stored one.
    QCOMPARE(dialog.findChild<QLineEdit *>("edtSubject")->text(), QStringLiteral("first line"));
    QLocale::setDefault(before);
}

void TestReminderDialog::partsGrowAndShrinkTheWindow()
{
    ReminderFixture f;
    prepare(f, QString());
    TManualClock clock;
    TfrmReminderDialog dialog(f.data->dialogContext(), clock, QLatin1String(Note), QString());
    // The hold on reminders begins when the dialog is constructed, before it is shown.
    QVERIFY(f.data->run().RemindersOnHold());
    dialog.show();
    // The starting height is measured only after the window is really on screen, so that the
    // comparisons below do not start from a size that is still changing.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *program = dialog.findChild<QWidget *>("programPart");
    auto *email = dialog.findChild<QWidget *>("emailPart");
    QVERIFY(!program->isVisible());
    QVERIFY(!email->isVisible());
    const int h0 = dialog.height();

    dialog.findChild<QCheckBox *>("chkExecProgram")->setChecked(true);
    // The new height may come with a later event, so the check repeats with the event loop running
    // instead of looking once.
    QTRY_VERIFY(dialog.height() > h0);
    const int h1 = dialog.height();
    QVERIFY(program->isVisible() && program->isEnabled());
    // The window must grow by at least the height of the new part; otherwise the part would take
    // its room from the widgets already there.
    QVERIFY(h1 - h0 >= program->height());
    // Ticking the box also moves the keyboard focus to the field that now needs a value.
    QCOMPARE(QApplication::focusWidget(), dialog.findChild<QLineEdit *>("edtExecProgram"));

    dialog.findChild<QCheckBox *>("chkSendEmail")->setChecked(true);
    QTRY_VERIFY(dialog.height() > h1);
    // The e-mail part sits under the program part.
    QVERIFY(email->geometry().top() > program->geometry().bottom());

    dialog.findChild<QCheckBox *>("chkExecProgram")->setChecked(false);
    dialog.findChild<QCheckBox *>("chkSendEmail")->setChecked(false);
    // With both parts hidden again the window must return to exactly its first height, so no
    // leftover space may add up over repeated ticking.
    QTRY_COMPARE(dialog.height(), h0);
    // The dialog object lives on after reject, so the next check shows that closing the window
    // ends the hold, not its destruction.
    dialog.reject();
    QVERIFY(!f.data->run().RemindersOnHold());
}

void TestReminderDialog::clearingEverythingRemovesTheReminder()
{
    ReminderFixture f;
    prepare(f, QStringLiteral("task"));
    f.data->run().TaskNoteCount = 1;
    TManualClock clock;
    TfrmReminderDialog dialog(f.data->dialogContext(), clock, QLatin1String(Note), QString());
    // The prepared reminder has all three actions, so each box must start ticked. This proves that
    // the dialog read the row before the test clears it.
    for (const char *box : { "chkRemind", "chkSendEmail", "chkExecProgram" }) {
        QVERIFY(dialog.findChild<QCheckBox *>(box)->isChecked());
        dialog.findChild<QCheckBox *>(box)->setChecked(false);
    }
    // The handler is called directly and the window is never shown, so the outcome is read from
    // the dialog result and the tables.
    dialog.btnOKClick();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.hasTask());
    QCOMPARE(f.taskRows(), 0);
    QCOMPARE(f.value("SELECT HasTask FROM Notes").toInt(), 0);
    QCOMPARE(f.data->run().TaskNoteCount.load(), 0);
}

void TestReminderDialog::lastAddressKeptWithEMailOff()
{
    ReminderFixture f;
    prepare(f, QString());
    TManualClock clock;
    {
        TfrmReminderDialog dialog(f.data->dialogContext(), clock, QLatin1String(Note), QString());
        QVERIFY(!dialog.findChild<QCheckBox *>("chkSendEmail")->isChecked());
        // No action needs this address, yet it must be remembered. The blanks around it are
        // trimmed for the setting, unlike the address in a reminder row, which is stored as typed.
        dialog.findChild<QComboBox *>("cbEMailTo")->setCurrentText(" kept@example.org ");
        dialog.btnOKClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(f.data->settings().text(TSetting::ReminderLastAddress),
             QStringLiteral("kept@example.org"));
    // Stored under the dialog's own section, as its stored property.
    QCOMPARE(f.data->settings().text("frmReminderDialog", "lblLastAddress_Caption"),
             QStringLiteral("kept@example.org"));
    // Puts the note back to having no reminder, whatever the first OK stored. The second dialog
    // then has no row to take an address from and must fall back on the remembered one.
    f.exec("DELETE FROM Tasks");
    f.exec("UPDATE Notes SET HasTask = 0");
    TfrmReminderDialog again(f.data->dialogContext(), clock, QLatin1String(Note), QString());
    QCOMPARE(again.findChild<QComboBox *>("cbEMailTo")->currentText(),
             QStringLiteral("kept@example.org"));
}

void TestReminderDialog::badAddressKeepsTheDialogOpen()
{
    ReminderFixture f;
    prepare(f, QString());
    // The address book fills the drop-down list: this one row must give one entry showing the
    // address, not the name.
    f.exec("INSERT INTO Addressbook (Name, Address) VALUES ('a', 'book@example.org')");
    TManualClock clock;
    // Takes the dialog's messages and logs them, so the test can read their text and caption and
    // no real message box waits for a click.
    ScriptedPrompt prompt;
    TfrmReminderDialog dialog(f.data->dialogContext(), clock, QLatin1String(Note), QString(),
                              nullptr, &prompt);
    auto *to = dialog.findChild<QComboBox *>("cbEMailTo");
    QCOMPARE(to->count(), 1);
    QCOMPARE(to->itemText(0), QStringLiteral("book@example.org"));
    dialog.show();
    dialog.findChild<QCheckBox *>("chkSendEmail")->setChecked(true);
    to->setCurrentText("two@at@example.org");
    dialog.btnOKClick();
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Notice), 1);
    QCOMPARE(prompt.log.first().text, QStringLiteral("Please enter correct recipient address!"));
    QCOMPARE(prompt.log.first().caption, QStringLiteral("Information"));
    // After the message the user can correct the address: the window stays, nothing was stored and
    // the reminders are still held. Only reject lets them run again.
    QVERIFY(dialog.isVisible());
    QCOMPARE(f.taskRows(), 0);
    QVERIFY(f.data->run().RemindersOnHold());
    dialog.reject();
    QVERIFY(!f.data->run().RemindersOnHold());
}

void TestReminderDialog::firedWhileOpenTellsTheUser()
{
    ReminderFixture f;
    prepare(f, QStringLiteral("task"));
    TManualClock clock;
    ScriptedPrompt prompt;
    TfrmReminderDialog dialog(f.data->dialogContext(), clock, QLatin1String(Note), QString(),
                              nullptr, &prompt);
    dialog.show();
    // The reminder thread takes the row and fires it while the window is open.
    QVERIFY(f.exec("UPDATE Tasks SET Executed = 1"));
    // A date unlike the stored one marks the user's edit, so the row written at the end can be
    // told from the one that fired.
    dialog.findChild<QDateEdit *>("edtDate")->setDate(QDate(2030, 5, 6));
    dialog.btnOKClick();
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Notice), 1);
    QVERIFY(prompt.log.first().text.startsWith(
            "This reminder went off while this window was open"));
    QVERIFY(dialog.isVisible());
    // The first OK must neither set the fired row back to waiting nor add a new one beside it, as
    // the user has only been told so far.
    QCOMPARE(f.value("SELECT count(*) FROM Tasks WHERE Executed = 0").toInt(), 0);
    // Now the fired row is gone from the table, and the next OK finds no reminder for the note.
    QVERIFY(f.exec("DELETE FROM Tasks"));

    // OK again: the user's values become a new reminder.
    dialog.btnOKClick();
    QVERIFY(!dialog.isVisible());
    // Still the one message from before: the second OK must not repeat the notice.
    QCOMPARE(prompt.log.size(), 1);
    QCOMPARE(f.taskRows(), 1);
    // Only the eight date digits are compared, 20300506. The time part is left out, as the test
    // did not set it.
    QCOMPARE(f.value("SELECT TaskDateTime FROM Tasks").toString().left(8),
             QStringLiteral("20300506"));
    QCOMPARE(f.value("SELECT HasTask FROM Notes").toInt(), 1);
}

void TestReminderDialog::selectPutsTheChosenFile()
{
    ReminderFixture f;
    prepare(f, QString());
    TManualClock clock;
    TfrmReminderDialog dialog(f.data->dialogContext(), clock, QLatin1String(Note), QString());
    QString startedIn;
    // Takes the place of the file selection window. It runs inside btnSelectClick, notes the
    // folder it was offered and returns a path with blanks in a folder and in the file name.
    dialog.setFileChooser([&](QWidget *, const QString &folder) {
        startedIn = folder;
        return QStringLiteral("/opt/some tool/run it");
    });
    dialog.findChild<QCheckBox *>("chkExecProgram")->setChecked(true);
    dialog.btnSelectClick();
    QCOMPARE(startedIn, TfrmReminderDialog::programFolder());
    // The path must reach the field, and then the table, with its blanks and without added quotes.
    QCOMPARE(dialog.findChild<QLineEdit *>("edtExecProgram")->text(),
             QStringLiteral("/opt/some tool/run it"));
    dialog.btnOKClick();
    QCOMPARE(f.value("SELECT ExecProgram FROM Tasks").toString(),
             QStringLiteral("/opt/some tool/run it"));
}

// The test class is declared in this source file, so the moc output is included at the end, where
// the class is already known.
DD_TEST_MAIN(TestReminderDialog)
#include "tst_reminders_dialog.moc"
