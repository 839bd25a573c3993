#include "NoteFixture.h"
#include "TestMain.h"
#include "files/uSettings.h"
#include "reminders/fReminderDlg.h"
#include "reminders/uTaskMgrThr.h"
#include "search/fSearch.h"
#include "shell/fMain.h"
#include "shell/uWindowManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QMutex>
#include <QThread>
#include <QtTest>

namespace {
// A manual clock the reminder thread may read while the test moves it.
class SharedClock : public TClock
{
public:
    explicit SharedClock(const QDateTime &start) : m_now(start) { }
    QDateTime now() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_now;
    }
    qint64 monotonicMs() const override { return 0; }
    void sleepMs(int) override { }
    void setNow(const QDateTime &now)
    {
        QMutexLocker lock(&m_mutex);
        m_now = now;
    }

private:
    mutable QMutex m_mutex;
    QDateTime m_now;
};
} // namespace

// A fired reminder on the user-interface side: the note comes up, with the
// beep when the setting asks for it, also when the reminder thread asks for
// it from its own thread.
class TestShellReminders : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;
    std::unique_ptr<TDudodiRedurMainForm> form;
    ScriptedPrompt prompt;
    int m_beeps = 0;

    void addRemindedNote(const QString &id)
    {
        f->addRow({ .id = id, .rect = { 40, 40, 250, 200 }, .hasTask = true });
    }
    void setBeep(bool on)
    {
        f->data->settings().write(TSettingsChanges().setFlag(TSetting::BeepSound, on));
    }

private slots:
    void init()
    {
        f = std::make_unique<NoteFixture>();
        form = std::make_unique<TDudodiRedurMainForm>(*f->data, f->data->run(), f->data->session(),
                                                      f->data->events(), *f->records, *f->skins,
                                                      f->clock, false, prompt);
        m_beeps = 0;
        form->reminders().setSound([this] { ++m_beeps; });
    }
    void cleanup()
    {
        for (TfrmNote *n : openNoteWindows())
            delete n;
        form.reset();
        f.reset();
    }

    void popup_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("beep");
        QTest::newRow("open note, no beep") << true << false;
        QTest::newRow("open note, beep") << true << true;
        QTest::newRow("closed note is opened, beep") << false << true;
    }
    void popup()
    {
        QFETCH(bool, open);
        QFETCH(bool, beep);
        setBeep(beep);
        addRemindedNote("r");
        if (open) {
            QVERIFY(TfrmNote::CreateRestoredNote(*f->context, "r"));
            QVERIFY(openNoteWindow("r")->hasReminder());
        }
        // The firing has cleared the row's flag before the popup.
        f->exec("UPDATE Notes SET HasTask = 0");
        form->reminders().popupNote("r");
        TfrmNote *note = openNoteWindow("r");
        QVERIFY(note);
        QVERIFY(note->isVisible());
        QVERIFY(!note->hasReminder());
        QCOMPARE(m_beeps, beep ? 1 : 0);
        QTRY_VERIFY(f->scalar("SELECT WHandle FROM Notes WHERE UniqueID = 'r'") != 0);
    }

    // A reminder that fires without a popup still takes the bell off its open
    // note, through the thread as the program wires it.
    void firingWithoutPopupDropsTheIcon()
    {
        addRemindedNote("q");
        f->exec("INSERT INTO Tasks (UniqueID, TaskDateTime, DoRemind, DoSendEMail, DoExecProgram, "
                "Executed, ExecProgram) VALUES ('q', '202601011200', 0, 0, 1, 0, '/bin/true')");
        QVERIFY(TfrmNote::CreateRestoredNote(*f->context, "q"));
        QVERIFY(openNoteWindow("q")->hasReminder());
        SharedClock clock(QDateTime(QDate(2026, 1, 1), QTime(12, 0, 50)));
        QStringList started;
        QMutex startedLock;
        TTaskActions actions;
        actions.execProgram = [&](const QString &program) {
            QMutexLocker lock(&startedLock);
            started << program;
        };
        actions.reminderFired = [this](const QString &id) { form->reminders().fired(id); };
        TTaskManagerThread thread(f->data->FilesAndPaths.DatabaseFile, f->data->run(), clock,
                                  actions);
        thread.start();
        QTest::qWait(300);
        clock.setNow(QDateTime(QDate(2026, 1, 1), QTime(12, 1, 0)));
        QTRY_COMPARE_WITH_TIMEOUT(f->scalar("SELECT count(*) FROM Tasks"), 0, 8000);
        QTRY_VERIFY(!openNoteWindow("q")->hasReminder());
        QVERIFY(thread.stop(TTaskManagerThread::StopWaitMs));
        QMutexLocker lock(&startedLock);
        QCOMPARE(started, QStringList { "/bin/true" });
    }

    // "With reminder (n)" of an open search window follows a saved reminder.
    void savedReminderCountsInTheOpenSearchWindow()
    {
        f->addRow({ .id = "s", .rect = { 40, 40, 250, 200 } });
        QVERIFY(TfrmNote::CreateRestoredNote(*f->context, "s"));
        auto *search =
                new TfrmSearch(f->data->dialogContext(), *f->context, prompt, [] { return 1; });
        form->windows().setWindow(TWindowKind::Search, search);
        search->show();
        const auto reminderCaption = [search] {
            return search->scopeList().size() > 1 ? search->scopeList()[1].caption : QString();
        };
        QCOMPARE(reminderCaption(), QStringLiteral("With reminder (0)"));
        const int picked = search->scopeList().last().value;
        QVERIFY(search->selectScope(picked));

        QTimer ok;
        ok.setInterval(20);
        connect(&ok, &QTimer::timeout, this, [&ok] {
            if (auto *dialog =
                        qobject_cast<TfrmReminderDialog *>(QApplication::activeModalWidget())) {
                ok.stop();
                dialog->btnOKClick();
            }
        });
        ok.start();
        form->reminders().openDialog(openNoteWindow("s"), "s", "subject");
        QCOMPARE(f->scalar("SELECT count(*) FROM Tasks"), 1);
        QCOMPARE(reminderCaption(), QStringLiteral("With reminder (1)"));
        // The scope the user picked stays picked.
        QCOMPARE(search->selectedScope().value, picked);
        form->windows().setWindow(TWindowKind::Search, nullptr);
        delete search;
    }

    // The thread's popup runs on this thread while the thread waits for it;
    // a stop meanwhile neither deadlocks nor opens the note afterwards.
    void reminderThreadPopsUpAndStops()
    {
        addRemindedNote("t1");
        addRemindedNote("t2");
        f->exec("INSERT INTO Tasks (UniqueID, TaskDateTime, DoRemind, DoSendEMail, DoExecProgram, "
                "Executed) VALUES ('t1', '202601011200', 1, 0, 0, 0),"
                " ('t2', '202601011202', 1, 0, 0, 0)");
        SharedClock clock(QDateTime(QDate(2026, 1, 1), QTime(12, 0, 50)));
        TTaskActions actions;
        actions.popupNote = [this](const QString &id) {
            Q_ASSERT(QThread::currentThread() == qApp->thread());
            form->reminders().popupNote(id);
        };
        TTaskManagerThread thread(f->data->FilesAndPaths.DatabaseFile, f->data->run(), clock,
                                  actions);
        thread.start();
        QTest::qWait(300);
        clock.setNow(QDateTime(QDate(2026, 1, 1), QTime(12, 1, 0)));
        QTRY_VERIFY_WITH_TIMEOUT(openNoteWindow("t1"), 8000);
        QTRY_COMPARE(f->scalar("SELECT count(*) FROM Tasks WHERE UniqueID = 't1'"), 0);

        // The next minute: the thread asks for t2's popup, but this thread
        // does not look at its events until it stops the reminder thread.
        clock.setNow(QDateTime(QDate(2026, 1, 1), QTime(12, 2, 0)));
        QThread::msleep(3500);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(thread.stop(TTaskManagerThread::StopWaitMs));
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QCoreApplication::processEvents();
        QVERIFY(!openNoteWindow("t2"));
    }
};

DD_TEST_MAIN(TestShellReminders)
#include "tst_shell_reminders.moc"
