/*
 * Drives TWindowManager with real widgets to pin down one window per kind, which kinds count as
 * database dialogs, the order in which closeAll closes, and which windows the manager frees.
 * Windows reach it in two ways: bringUp makes one on request through a callback, setWindow hands
 * over one the test made. Each test builds its own manager, so no window carries over to the next.
 */
#include "TestMain.h"
#include "shell/uWindowManager.h"

#include <QCloseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A dialog that writes down when it is asked to close.
class RecordingWindow : public QWidget
{
public:
    // Windows sharing one log append to the same list, so its order is the order of closing. The
    // list is held by reference and must outlive the windows that use it.
    RecordingWindow(QStringList &log, const QString &name) : m_log(log), m_name(name) { }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        m_log << m_name;
        QWidget::closeEvent(event);
    }

private:
    QStringList &m_log;
    QString m_name;
};
} // namespace

class TestWindowManager : public QObject
{
    Q_OBJECT
    const TestEnvironment &m_env = TestMain::environment();

private slots:
    void oneWindowPerKind()
    {
        TWindowManager windows;
        int made = 0;
        auto create = [&] {
            ++made;
            return new QWidget;
        };
        QPointer<QWidget> first = windows.bringUp(TWindowKind::Settings, create);
        QVERIFY(first && first->isVisible());
        QCOMPARE(windows.bringUp(TWindowKind::Settings, create), first.data());
        QCOMPARE(made, 1);
        // Another kind is another window.
        QVERIFY(windows.bringUp(TWindowKind::About, create) != first.data());
        QCOMPARE(made, 2);

        // Closed, the dialog frees itself and the next request makes a new one.
        QSignalSpy changes(&windows, &TWindowManager::windowChanged);
        // The widget may die only once events run, hence the QTRY below. The spy was set up after
        // the earlier bringUp calls, so the one signal it counts comes from this close.
        first->close();
        QTRY_VERIFY(!first);
        QVERIFY(!windows.isOpen(TWindowKind::Settings));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes[0][0].value<TWindowKind>(), TWindowKind::Settings);
        QVERIFY(windows.bringUp(TWindowKind::Settings, create));
        QCOMPARE(made, 3);
    }

    void searchWindowOutlivesItsClose()
    {
        TWindowManager windows;
        QWidget *search = windows.bringUp(TWindowKind::Search, [] { return new QWidget; });
        search->close();
        // Delivers pending deferred deletes by hand. Without it a search window marked for
        // deletion would still be alive here and the checks below could pass wrongly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(windows.window(TWindowKind::Search), search);
        QVERIFY(!search->isVisible());
    }

    void databaseDialogs_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("worksOnDatabase");
        QTest::newRow("settings") << int(TWindowKind::Settings) << false;
        QTest::newRow("recycle bin") << int(TWindowKind::RecycleBin) << true;
        QTest::newRow("about") << int(TWindowKind::About) << false;
        QTest::newRow("quick start") << int(TWindowKind::QuickStartGuide) << false;
        QTest::newRow("search") << int(TWindowKind::Search) << false;
        QTest::newRow("translate") << int(TWindowKind::Translate) << false;
        QTest::newRow("lock") << int(TWindowKind::LockDialog) << true;
        QTest::newRow("reminder") << int(TWindowKind::ReminderDialog) << true;
        QTest::newRow("send mail") << int(TWindowKind::SendMailDialog) << true;
    }

    void databaseDialogs()
    {
        QFETCH(int, kind);
        QFETCH(bool, worksOnDatabase);
        TWindowManager windows;
        QVERIFY(!windows.databaseDialogOpen());
        auto *dialog = new QWidget;
        windows.setWindow(TWindowKind(kind), dialog);
        QCOMPARE(windows.databaseDialogOpen(), worksOnDatabase);
        // Deleted directly, without a close, so the manager has to notice the destruction itself.
        delete dialog;
        QVERIFY(!windows.isOpen(TWindowKind(kind)));
        QVERIFY(!windows.databaseDialogOpen());
    }

    void closeAllClosesTheTranslationEditorFirst()
    {
        // Declared before the manager and the reminder, so it is destroyed after them and a late
        // close event still finds its list.
        QStringList closed;
        TWindowManager windows;
        auto *settings = new RecordingWindow(closed, "settings");
        auto *translate = new RecordingWindow(closed, "translate");
        RecordingWindow reminder(closed, "reminder");
        settings->setAttribute(Qt::WA_DeleteOnClose);
        windows.setWindow(TWindowKind::Settings, settings);
        windows.setWindow(TWindowKind::Translate, translate);
        windows.setWindow(TWindowKind::ReminderDialog, &reminder);
        for (QWidget *w : { static_cast<QWidget *>(settings), static_cast<QWidget *>(translate),
                            static_cast<QWidget *>(&reminder) })
            w->show();

        windows.closeAll();

        // Settings was registered first, yet translate must lead; the other two follow in the
        // order they were registered.
        QCOMPARE(closed, (QStringList { "translate", "settings", "reminder" }));
        QVERIFY(!reminder.isVisible());
        QTRY_VERIFY(!windows.isOpen(TWindowKind::Settings));
    }

    void ownsOnlyTheProgramWideDialogs()
    {
        QPointer<QWidget> about = new QWidget;
        QWidget lock; // belongs to its note
        {
            // The block ends the manager while the lock dialog outside it lives on. The About
            // window must be gone at once, as no event loop runs before the check.
            TWindowManager windows;
            windows.setWindow(TWindowKind::About, about);
            windows.setWindow(TWindowKind::LockDialog, &lock);
        }
        QVERIFY(!about);
        // The note's dialog is the note's to free; it must not be freed twice.
    }
};

DD_TEST_MAIN(TestWindowManager)
#include "tst_shell_windowmanager.moc"
