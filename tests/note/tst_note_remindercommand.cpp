/*
 * Runs the reminder command on note windows, with a callback in place of the dialog that records
 * its arguments and rewrites HasTask in the Notes table. The tests open their notes through
 * open(), run the command, then compare m_calls and the note's own state with what they expect.
 * The fixture is built anew before every test function and data row, so rows and windows don't
 * carry over.
 */
#include "NoteFixture.h"
#include "TestMain.h"

#include <QSqlQuery>
#include <QtTest>

// What a note does around its reminder dialog: when it offers the command,
// what it hands the dialog, and its reminder icon afterwards.
class TestNoteReminderCommand : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;

    struct Call
    {
        QString id;
        QString subject;
        // Sampled inside the callback, because the flag is set again by the time runNoteCommand()
        // returns.
        bool onTopDuringDialog = false;
    };
    QList<Call> m_calls;
    // What the dialog leaves in the note's row.
    int m_hasTaskAfter = 0;

    TfrmNote *open(const NoteFixture::Row &row)
    {
        f->addRow(row);
        TfrmNote *note = TfrmNote::CreateRestoredNote(*f->context, row.id);
        // A failed restore is passed on as null, so callers check the result before using it.
        if (note) {
            note->show();
            QCoreApplication::processEvents();
        }
        return note;
    }

private slots:
    void init()
    {
        f = std::make_unique<NoteFixture>();
        m_calls.clear();
        f->context->openReminderDialog = [this](QWidget *note, const QString &id,
                                                const QString &subject) {
            m_calls << Call { id, subject, bool(note->windowFlags() & Qt::WindowStaysOnTopHint) };
            // There is no WHERE clause, so every row in Notes changes. That is enough here, since
            // the tests that reach the callback add a single row.
            f->exec(QStringLiteral("UPDATE Notes SET HasTask = %1").arg(m_hasTaskAfter));
        };
    }
    void cleanup()
    {
        // The windows go before the fixture, because they were created from its context.
        for (TfrmNote *note : openNoteWindows())
            delete note;
        f.reset();
    }

    void offeredUnlessLocked()
    {
        TfrmNote *open1 = open({ .id = "open", .rect = { 10, 10, 250, 250 } });
        TfrmNote *locked = open({ .id = "locked",
                                  .rect = { 300, 10, 250, 250 },
                                  .lock = "5f4dcc3b5aa765d61d8327deb882cf99" });
        QVERIFY(open1 && locked);
        QVERIFY(open1->noteCommandAvailable(TNoteCommand::Reminder));
        QVERIFY(!locked->noteCommandAvailable(TNoteCommand::Reminder));
        // Runs the command despite its being unavailable: the locked note has to refuse by itself,
        // not just hide the entry.
        locked->runNoteCommand(TNoteCommand::Reminder);
        QVERIFY(m_calls.isEmpty());
        // Without a dialog to open the command is not offered at all.
        f->context->openReminderDialog = nullptr;
        QVERIFY(!open1->noteCommandAvailable(TNoteCommand::Reminder));
    }

    void iconFollowsTheRow_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<bool>("hadTask");
        QTest::addColumn<int>("hasTaskAfter");
        QTest::addColumn<QString>("subject");
        QTest::newRow("reminder set")
                << "<p>Buy milk</p><p>and bread</p>" << false << 1 << "Buy milk";
        QTest::newRow("reminder removed") << "<p>Buy milk</p>" << true << 0 << "Buy milk";
        // Non-breaking spaces count as blank, and the second paragraph is not used instead:
        // "later" must not become the subject.
        QTest::newRow("blank first line gives no subject")
                << "<p>&nbsp; &nbsp;</p><p>later</p>" << false << 1 << "no subject";
    }
    void iconFollowsTheRow()
    {
        QFETCH(QString, html);
        QFETCH(bool, hadTask);
        QFETCH(int, hasTaskAfter);
        QFETCH(QString, subject);
        TfrmNote *note =
                open({ .id = "n", .rect = { 10, 10, 250, 250 }, .html = html, .hasTask = hadTask });
        QVERIFY(note);
        QCOMPARE(note->hasReminder(), hadTask);
        // Set before the command runs, as the callback reads it at that moment.
        m_hasTaskAfter = hasTaskAfter;
        note->runNoteCommand(TNoteCommand::Reminder);
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls[0].id, QStringLiteral("n"));
        QCOMPARE(m_calls[0].subject, subject);
        // In the first row this goes from false to true, so the note must pick up the value
        // written during the dialog.
        QCOMPARE(note->hasReminder(), hasTaskAfter == 1);
    }

    void pinnedNoteStepsBackForTheDialog()
    {
        TfrmNote *note = open({ .id = "p", .rect = { 10, 10, 250, 250 } });
        QVERIFY(note);
        note->pin();
        note->runNoteCommand(TNoteCommand::Reminder);
        QCOMPARE(m_calls.size(), 1);
        QVERIFY(!m_calls[0].onTopDuringDialog);
        // Stepping back is temporary: both the window flag and the stored OnTop must still say
        // pinned afterwards.
        QVERIFY(note->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(note->thisNote().OnTop);
    }
};

DD_TEST_MAIN(TestNoteReminderCommand)
#include "tst_note_remindercommand.moc"
