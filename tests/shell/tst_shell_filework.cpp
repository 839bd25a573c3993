#include "NoteFixture.h"
#include "ScriptedPrompt.h"
#include "TestMain.h"
#include "fMain.h"
#include "uFileWork.h"
#include "uFileWorkHost.h"
#include "uNoteEditor.h"

// The store taken down for work on the database file and brought up again,
// with real note windows open.
class TestFileWork : public QObject
{
    Q_OBJECT

    std::unique_ptr<NoteFixture> f;
    std::unique_ptr<TDudodiRedurMainForm> form;
    std::unique_ptr<TFileWorkHost> host;
    std::unique_ptr<TFileWork> work;
    ScriptedPrompt prompt;

    QString text(const QString &id) const
    {
        QSqlQuery q(f->data->database());
        q.prepare("SELECT RVFData FROM Notes WHERE UniqueID = ?");
        q.addBindValue(id);
        return q.exec() && q.next() ? QString::fromUtf8(q.value(0).toByteArray()) : QString();
    }

    // Closed notes are deleted with the next turn of the event loop.
    static bool isOpen(const QString &id)
    {
        TfrmNote *note = openNoteWindow(id);
        return note && note->isVisible();
    }

    int column(const QString &column, const QString &id) const
    {
        return f->scalar(
                QStringLiteral("SELECT %1 FROM Notes WHERE UniqueID = '%2'").arg(column, id));
    }

private slots:
    void init()
    {
        f = std::make_unique<NoteFixture>();
        f->data->FilesAndPaths.LanguagesFolder =
                f->data->FilesAndPaths.DataFolder + QStringLiteral("Languages/");
        form = std::make_unique<TDudodiRedurMainForm>(*f->data, *f->records, *f->skins, f->clock,
                                                      false, prompt);
        host = std::make_unique<TFileWorkHost>(*f->data, *f->records, *f->skins, *form, nullptr);
        work = std::make_unique<TFileWork>(*f->data, *f->records, *host, f->clock);

        f->addRow({ .id = "a", .rect = { 10, 10, 200, 200 } });
        f->addRow({ .id = "b", .rect = { 240, 10, 200, 200 } });
        f->exec("UPDATE Notes SET DontHide = 1 WHERE UniqueID = 'b'");
        form->ShowNotes("ALL");
        QVERIFY(openNoteWindow("a") && openNoteWindow("b"));
        openNoteWindow("a")->editor()->setPlainText("typed a");
        openNoteWindow("b")->editor()->setPlainText("typed b");
    }

    void cleanup()
    {
        for (TfrmNote *n : openNoteWindows())
            delete n;
        work.reset();
        host.reset();
        form.reset();
        f.reset();
    }

    void backupKeepsMarkedNotesOpenAndBoundToTheirRows()
    {
        int stopped = 0;
        int started = 0;
        work->addWorker({ [&] {
                             ++stopped;
                             // Notes are saved and closed before any worker stops.
                             QVERIFY(!isOpen("a"));
                             QVERIFY(f->data->isDatabaseOpen());
                         },
                          [&] {
                              ++started;
                              QVERIFY(f->data->isDatabaseOpen());
                              QVERIFY(!f->data->run().RemindersOnHold());
                          } });

        QVERIFY(work->DisconnectForFileWork(false));
        QVERIFY(!f->data->isDatabaseOpen());
        QVERIFY(f->data->run().RemindersOnHold());
        QVERIFY(!isOpen("a"));
        QVERIFY(isOpen("b"));
        TfrmNote *b = openNoteWindow("b");
        QCOMPARE(stopped, 1);
        QCOMPARE(started, 0);

        QCOMPARE(work->ReconnectAfterFileWork(TFileWork::Mode::SameFile).status,
                 Database::OpenStatus::Opened);
        QCOMPARE(started, 1);
        // Both texts reached the file, the note left open included.
        QVERIFY(text("a").contains("typed a"));
        QVERIFY(text("b").contains("typed b"));
        // The reset of the rows cleared handles and marks; the open note
        // has its own back, so the passes still find it.
        QCOMPARE(column("WHandle", "a"), 0);
        QCOMPARE(quintptr(column("WHandle", "b")), b->handle());
        QCOMPARE(column("DontHide", "b"), 1);
        QCOMPARE(column("DontHide", "a"), 0);
    }

    void restoreClosesEveryNote()
    {
        QVERIFY(work->DisconnectForFileWork(true));
        QVERIFY(!isOpen("a"));
        QVERIFY(!isOpen("b"));
        QCOMPARE(work->ReconnectAfterFileWork(TFileWork::Mode::SameFile).status,
                 Database::OpenStatus::Opened);
        QVERIFY(text("a").contains("typed a"));
        QVERIFY(text("b").contains("typed b"));
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes WHERE WHandle <> 0 OR DontHide <> 0"), 0);
    }
};

DD_TEST_MAIN(TestFileWork)
#include "tst_shell_filework.moc"
