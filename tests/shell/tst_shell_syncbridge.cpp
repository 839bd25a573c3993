// The sync thread's way to the note windows: its saves run on the
// user-interface thread and are waited for; while the user-interface thread
// itself waits for the sync thread (the end of the program), they return at
// once instead of waiting for each other. And what a run's changes do to
// an open note window: typing not yet saved is never lost to them.

#include "NoteFixture.h"
#include "TestMain.h"

#include "note/uNoteEditor.h"
#include "shell/fMain.h"
#include "shell/uSyncNoteWindows.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTextCursor>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

class TestShellSyncBridge : public QObject
{
    Q_OBJECT

    struct Counts
    {
        int saves = 0;
        QStringList saved;
        QList<TSyncNoteChange> changes;
    };
    static std::unique_ptr<TSyncLocalNotesBridge> bridgeFor(QObject *receiver, Counts &counts)
    {
        return std::make_unique<TSyncLocalNotesBridge>(
                receiver,
                TSyncLocalNotesBridge::THandlers {
                        [&counts] { ++counts.saves; },
                        [&counts](const QString &id) { counts.saved << id; },
                        [&counts](const TSyncNoteChange &change) { counts.changes << change; } });
    }

    // A real note window on a real database; the rows change as a sync run
    // changes them, and then the run's message reaches the windows.
    static constexpr auto Id = "20270104093000";
    std::unique_ptr<NoteFixture> f;
    std::unique_ptr<TDudodiRedurMainForm> form;
    std::unique_ptr<TSyncNoteWindows> windows;
    void openWindows()
    {
        f = std::make_unique<NoteFixture>();
        form = std::make_unique<TDudodiRedurMainForm>(*f->data, f->data->run(), f->data->session(),
                                                      f->data->events(), *f->records, *f->skins,
                                                      f->clock, false, f->prompt);
        windows = std::make_unique<TSyncNoteWindows>(*f->records, *f->skins, *form);
    }

    QString textOf(const QString &uniqueId) const
    {
        const std::optional<TNoteRow> row = f->records->readNoteRow(uniqueId);
        return row ? QString::fromUtf8(row->RVFData) : QString();
    }
    QStringList noteIds() const
    {
        QStringList ids;
        for (const TNotePassRow &row : f->records->passRows())
            ids << row.id;
        return ids;
    }

private slots:
    void cleanup()
    {
        for (TfrmNote *n : openNoteWindows())
            delete n;
        windows.reset();
        form.reset();
        f.reset();
    }

    void savesRunOnTheWindowsThreadAndAreWaitedFor()
    {
        QObject receiver;
        Counts counts;
        const auto bridge = bridgeFor(&receiver, counts);
        std::atomic<int> savesSeenAfterReturn { -1 };
        std::unique_ptr<QThread> sync(QThread::create([&] {
            bridge->saveOpenNotes();
            bridge->saveNote(QStringLiteral("20270104093000"));
            savesSeenAfterReturn = counts.saves + int(counts.saved.size());
            bridge->noteChanged({ TSyncNoteChange::Kind::Added, QStringLiteral("x") });
        }));
        sync->start();
        QVERIFY(QTest::qWaitFor([&] { return sync->isFinished(); }, 5000));
        // Each call returned once its save had run here.
        QCOMPARE(savesSeenAfterReturn.load(), 2);
        QCOMPARE(counts.saved, QStringList { QStringLiteral("20270104093000") });
        QTRY_COMPARE(counts.changes.size(), 1);
    }

    void theEndOfTheProgramDoesNotWaitForTheWindows()
    {
        // The user-interface thread waits for the sync thread without running
        // its events: the saves return at once, and none runs later.
        QObject receiver;
        Counts counts;
        const auto bridge = bridgeFor(&receiver, counts);
        std::atomic<bool> waiting { false };
        std::unique_ptr<QThread> sync(QThread::create([&] {
            waiting = true;
            bridge->saveOpenNotes(); // posted before the end began: given up
            bridge->saveNote(QStringLiteral("a")); // after: not posted at all
        }));
        sync->start();
        // Without running this thread's events, as the end of the program.
        QElapsedTimer started;
        started.start();
        while (!waiting && started.elapsed() < 5000)
            QThread::msleep(1);
        QVERIFY(waiting);
        QThread::msleep(100); // the first save is posted and waited for
        QElapsedTimer clock;
        clock.start();
        {
            const TSyncHoldOff holdOff(bridge.get());
            QVERIFY(sync->wait(3000));
        }
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCoreApplication::processEvents();
        QCOMPARE(counts.saves, 0);
        QVERIFY(counts.saved.isEmpty());
    }

    void detachedWindowsGetNothing()
    {
        QObject receiver;
        Counts counts;
        const auto bridge = bridgeFor(&receiver, counts);
        bridge->detach();
        bridge->allowWaits(); // a detached bridge stays held off
        std::unique_ptr<QThread> sync(QThread::create([&] {
            bridge->saveOpenNotes();
            bridge->noteChanged({ TSyncNoteChange::Kind::Removed, QStringLiteral("x") });
        }));
        sync->start();
        QVERIFY(sync->wait(3000));
        QCoreApplication::processEvents();
        QCOMPARE(counts.saves, 0);
        QVERIFY(counts.changes.isEmpty());
    }

    void holdOffsNest()
    {
        // A restore's hold-off inside another ends only with the outer one.
        QObject receiver;
        Counts counts;
        const auto bridge = bridgeFor(&receiver, counts);
        std::unique_ptr<QThread> sync;
        {
            const TSyncHoldOff outer(bridge.get());
            {
                const TSyncHoldOff inner(bridge.get());
            }
            sync.reset(QThread::create([&] { bridge->saveOpenNotes(); }));
            sync->start();
            QVERIFY(sync->wait(3000));
        }
        QCoreApplication::processEvents();
        QCOMPARE(counts.saves, 0);
    }
    void typingSurvivesTheRun_data()
    {
        QTest::addColumn<TSyncNoteChange::Kind>("kind");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("insertRefused");
        QTest::newRow("changed, untouched: reloaded")
                << TSyncNoteChange::Kind::Changed << false << false;
        QTest::newRow("changed, typed: kept") << TSyncNoteChange::Kind::Changed << true << false;
        QTest::newRow("removed, untouched: closed")
                << TSyncNoteChange::Kind::Removed << false << false;
        QTest::newRow("removed, typed: a new note")
                << TSyncNoteChange::Kind::Removed << true << false;
        QTest::newRow("removed, typed, no row made: stays open")
                << TSyncNoteChange::Kind::Removed << true << true;
    }
    void typingSurvivesTheRun()
    {
        QFETCH(TSyncNoteChange::Kind, kind);
        QFETCH(bool, typed);
        QFETCH(bool, insertRefused);
        openWindows();
        const QRect place(60, 70, 250, 200);
        f->addRow({ .id = Id, .group = 2, .rect = place, .html = QStringLiteral("saved") });
        f->exec("UPDATE Groups SET GroupMembersCount = 1 WHERE ID = 2");
        QVERIFY(TfrmNote::CreateRestoredNote(*f->context, Id));
        TfrmNote *note = openNoteWindow(Id);
        QVERIFY(note);
        QTRY_VERIFY(note->isVisible());
        const QPointer<TfrmNote> shown(note);
        if (typed) {
            note->editor()->moveCursor(QTextCursor::End);
            note->editor()->insertPlainText(QStringLiteral(" typed since"));
            QVERIFY(note->hasUnsavedChanges());
        }

        // The run's write, as the engine makes it, then its message.
        if (kind == TSyncNoteChange::Kind::Changed) {
            f->exec(QStringLiteral("UPDATE Notes SET RVFData = 'from the server' "
                                   "WHERE UniqueID = '%1'")
                            .arg(Id));
        } else {
            const TRecycleCopy copy { 2, place, QByteArrayLiteral("saved"), false };
            QVERIFY(f->records->deleteNote(Id, copy).ok());
            QCOMPARE(f->records->recycledEntries().size(), 1);
        }
        if (insertRefused)
            f->refuseWrites(QStringLiteral("Notes"), QStringLiteral("INSERT"));
        windows->noteChanged({ kind, Id });
        QCoreApplication::processEvents();

        TfrmNote *after = openNoteWindow(Id);
        if (kind == TSyncNoteChange::Kind::Changed) {
            // Either way the note stays open under its own identity.
            QVERIFY(after);
            QCOMPARE(!shown.isNull(), typed);
            QCOMPARE(after->editor()->toPlainText(),
                     typed ? QStringLiteral("saved typed since")
                           : QStringLiteral("from the server"));
            after->close();
            QTRY_VERIFY(!openNoteWindow(Id));
            // The typing is in the row: the next run finds the note changed
            // on both sides and keeps both.
            QVERIFY(textOf(Id).contains(typed ? "saved typed since" : "from the server"));
            return;
        }

        if (!typed) {
            QTRY_VERIFY(openNoteWindows().isEmpty());
            QVERIFY(noteIds().isEmpty());
            return;
        }
        // The window is still there with its text.
        QCOMPARE(openNoteWindows(), QList<TfrmNote *> { note });
        QVERIFY(note->isVisible());
        QCOMPARE(note->editor()->toPlainText(), QStringLiteral("saved typed since"));
        if (insertRefused) {
            QCOMPARE(note->uniqueId(), QString::fromLatin1(Id));
            QVERIFY(note->hasUnsavedChanges());
            QCOMPARE(f->host.saveFailures.size(), 1);
            // Once the disk takes writes again, the user's next step saves it.
            f->allowWrites(QStringLiteral("Notes"), QStringLiteral("INSERT"));
            windows->noteChanged({ kind, Id });
            QCoreApplication::processEvents();
        }
        QVERIFY(!openNoteWindow(Id));
        const QString newId = note->uniqueId();
        QVERIFY(newId != QLatin1String(Id));
        QCOMPARE(noteIds(), QStringList { newId });
        // Saved at once, in its group and at its place, and counted there.
        QVERIFY(!note->hasUnsavedChanges());
        QVERIFY(textOf(newId).contains("saved typed since"));
        const std::optional<TNoteRow> row = f->records->readNoteRow(newId);
        QVERIFY(row);
        QCOMPARE(int(row->SkinID), 2);
        QCOMPARE(QRect(QPoint(row->WP_L, row->WP_T), QPoint(row->WP_R - 1, row->WP_B - 1)), place);
        QVERIFY(row->WHandle != 0);
        QCOMPARE(f->scalar("SELECT GroupMembersCount FROM Groups WHERE ID = 2"), 1);
        // Typing on and closing write into the new row.
        note->editor()->moveCursor(QTextCursor::End);
        note->editor()->insertPlainText(QStringLiteral(" and more"));
        note->close();
        QTRY_VERIFY(openNoteWindows().isEmpty());
        QVERIFY(textOf(newId).contains("saved typed since and more"));
        // The deleted note is in the recycle bin as the run put it there.
        QCOMPARE(f->records->recycledEntries().size(), 1);
    }
};

DD_TEST_MAIN(TestShellSyncBridge)
#include "tst_shell_syncbridge.moc"
