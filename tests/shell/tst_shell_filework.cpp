#include "NoteFixture.h"
#include "QuietSettingsHost.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedPrompt.h"
#include "TestMain.h"
#include "files/uMailPassword.h"
#include "note/uNoteEditor.h"
#include "panel/fProgramSettings.h"
#include "panel/uBackupCommands.h"
#include "reminders/fReminderDlg.h"
#include "search/fRecycleBin.h"
#include "search/fSearch.h"
#include "shell/fMain.h"
#include "shell/uFileWorkHost.h"
#include "store/uBackupArchive.h"
#include "store/uFileWork.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QToolButton>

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

    QString archivePath(const QString &name) const
    {
        return f->m_env.root() + QStringLiteral("/%1.zip").arg(name);
    }

    // The note's text as an archive holds it.
    QString textInArchive(const QString &archive, const QString &id) const
    {
        const QString folder = f->m_env.root() + QStringLiteral("/unpacked/");
        QDir().mkpath(folder);
        TBackupReader reader(archive, folder);
        if (reader.extractAndCheck() != TRestoreCheck::Extracted)
            return QStringLiteral("not a sound archive");
        QString text;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "archived");
            db.setDatabaseName(reader.extractedFile());
            if (db.open()) {
                QSqlQuery q(db);
                q.prepare("SELECT RVFData FROM Notes WHERE UniqueID = ?");
                q.addBindValue(id);
                if (q.exec() && q.next())
                    text = QString::fromUtf8(q.value(0).toByteArray());
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("archived"));
        return text;
    }

    // The backup and restore commands of the settings' Advanced page.
    std::unique_ptr<TBackupCommands> commands(ScriptedFileDialogs &dialogs)
    {
        return std::make_unique<TBackupCommands>(*work, prompt, dialogs, f->clock);
    }

    void restore(const QString &archive)
    {
        ScriptedFileDialogs dialogs;
        dialogs.openAnswer = archive;
        prompt.answers = { true };
        commands(dialogs)->restoreBackup(nullptr);
        QCOMPARE(prompt.log.last().text, QStringLiteral("Notes successfully restored"));
    }

private slots:
    void init()
    {
        prompt.log.clear();
        prompt.answers.clear();
        f = std::make_unique<NoteFixture>();
        f->data->FilesAndPaths.LanguagesFolder =
                f->data->FilesAndPaths.DataFolder + QStringLiteral("Languages/");
        form = std::make_unique<TDudodiRedurMainForm>(*f->data, f->data->run(), f->data->session(),
                                                      f->data->events(), *f->records, *f->skins,
                                                      f->clock, false, prompt);
        host = std::make_unique<TFileWorkHost>(*f->data, *f->records, *f->skins, *form, nullptr);
        work = std::make_unique<TFileWork>(*f->data, f->data->run(), f->data->events(), *f->records,
                                           *host, f->clock);

        f->addRow({ .id = "a", .rect = { 10, 10, 200, 200 } });
        f->addRow({ .id = "b", .rect = { 240, 10, 200, 200 } });
        f->exec("UPDATE Notes SET DontHide = 1 WHERE UniqueID = 'b'");
        form->ShowNotes("ALL");
        QVERIFY(openNoteWindow("a") && openNoteWindow("b"));
        QTRY_VERIFY(openNoteWindow("a")->creationFinished()
                    && openNoteWindow("b")->creationFinished());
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

    void workKeepsMarkedNotesOpenAndReopensTheOthers()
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
        // The reset of the rows cleared handles and marks; the note left
        // open has its own back, so the passes still find it, and the note
        // closed for the work is open again.
        QCOMPARE(openNoteWindow("b"), b);
        QCOMPARE(quintptr(column("WHandle", "b")), b->handle());
        QCOMPARE(column("DontHide", "b"), 1);
        QTRY_VERIFY(isOpen("a"));
        QCOMPARE(quintptr(column("WHandle", "a")), openNoteWindow("a")->handle());
        QCOMPARE(column("DontHide", "a"), 0);
    }

    void restoreClosesEveryNoteWhileItWorks()
    {
        QVERIFY(work->DisconnectForFileWork(true));
        QVERIFY(!isOpen("a"));
        QVERIFY(!isOpen("b"));
        QCOMPARE(NoteRegistry::count(), 0);
        QCOMPARE(work->ReconnectAfterFileWork(TFileWork::Mode::SameFile).status,
                 Database::OpenStatus::Opened);
        QVERIFY(text("a").contains("typed a"));
        QVERIFY(text("b").contains("typed b"));
        // Back on the screen, no longer marked to stay: a start clears the
        // mark too.
        QTRY_VERIFY(isOpen("a") && isOpen("b"));
        QCOMPARE(f->scalar("SELECT count(*) FROM Notes WHERE WHandle = 0 OR DontHide <> 0"), 0);
    }

    void backupKeepsNotesOpenAndNamesUnsavedOnes_data()
    {
        QTest::addColumn<bool>("saveFails");
        QTest::newRow("every note saved") << false;
        QTest::newRow("a note cannot be saved") << true;
    }

    void backupKeepsNotesOpenAndNamesUnsavedOnes()
    {
        QFETCH(bool, saveFails);
        if (saveFails)
            f->refuseWrites("Notes", "UPDATE");
        ScriptedFileDialogs dialogs;
        dialogs.saveAnswer = archivePath(QStringLiteral("open-notes"));
        commands(dialogs)->createBackup(nullptr);

        // Nothing closed, and the store never went down.
        QVERIFY(isOpen("a"));
        QVERIFY(isOpen("b"));
        QVERIFY(f->data->isDatabaseOpen());
        QVERIFY(!f->data->run().RemindersOnHold());
        QCOMPARE(openNoteWindow("a")->editor()->toPlainText(), QStringLiteral("typed a"));
        const QString archived = textInArchive(dialogs.saveAnswer, "a");
        QCOMPARE(archived.contains("typed a"), !saveFails);
        QVERIFY(!archived.isEmpty());

        const ScriptedPrompt::Entry &last = prompt.log.last();
        if (!saveFails) {
            QCOMPARE(prompt.log.size(), 1);
            QCOMPARE(last.text, QStringLiteral("Backup successfully created"));
            return;
        }
        // The failed save was told, and the backup does not claim success:
        // it names the notes whose latest text it lacks.
        QCOMPARE(prompt.count(ScriptedPrompt::Kind::Notice), 0);
        QCOMPARE(last.kind, ScriptedPrompt::Kind::Warning);
        QVERIFY2(last.text.contains("are not in it"), qPrintable(last.text));
        QVERIFY2(last.text.contains("typed a"), qPrintable(last.text));
        QVERIFY2(last.text.contains("typed b"), qPrintable(last.text));
    }

    // What was on the screen comes back after a restore: the notes open when
    // the backup was made, the notes open before the restore, and the notes
    // of the groups shown at start-up, each with its restored text.
    void restoreReopensTheNotes()
    {
        f->addRow({ .id = "c", .rect = { 10, 240, 200, 200 } });
        f->addRow({ .id = "d", .group = 2, .rect = { 240, 240, 200, 200 } });
        f->addRow({ .id = "e", .rect = { 470, 240, 200, 200 } });
        f->exec("UPDATE Groups SET ShowOnStartup = CASE WHEN ID = 2 THEN 1 ELSE 0 END");
        ScriptedFileDialogs dialogs;
        dialogs.saveAnswer = archivePath(QStringLiteral("screen"));
        commands(dialogs)->createBackup(nullptr);
        QCOMPARE(prompt.log.last().text, QStringLiteral("Backup successfully created"));

        // After the backup: a closed, c opened, b typed on.
        QVERIFY(openNoteWindow("a")->noteHide() == 1);
        QVERIFY(NoteWindows::openRestored(form->noteContext(), "c"));
        openNoteWindow("b")->editor()->setPlainText("typed b after the backup");
        QTRY_VERIFY(isOpen("c") && !isOpen("a"));

        restore(dialogs.saveAnswer);

        QTRY_VERIFY(isOpen("a")); // open in the backup
        QTRY_VERIFY(isOpen("b")); // open in both
        QTRY_VERIFY(isOpen("c")); // open before the restore
        QTRY_VERIFY(isOpen("d")); // its group shows at start-up
        QVERIFY(!isOpen("e"));
        QCOMPARE(NoteRegistry::count(), 4);
        QCOMPARE(openNoteWindow("a")->editor()->toPlainText(), QStringLiteral("typed a"));
        QCOMPARE(openNoteWindow("b")->editor()->toPlainText(), QStringLiteral("typed b"));
        // Each open note's row names its window again.
        for (const char *id : { "a", "b", "c", "d" })
            QCOMPARE(quintptr(column("WHandle", id)), openNoteWindow(id)->handle());
        QCOMPARE(column("WHandle", "e"), 0);
    }

    void restoreRefreshesWindowsThatShowRows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("recycle bin") << "bin";
        QTest::newRow("groups page of the settings") << "groups";
        QTest::newRow("search window") << "search";
        QTest::newRow("reminder dialog") << "reminder";
    }

    // A window opened before a restore shows rows of the database that the
    // restore replaces; afterwards it shows the restored rows, and nothing it
    // does writes what it read before over them.
    void restoreRefreshesWindowsThatShowRows()
    {
        QFETCH(QString, window);

        // In the backup: two recycled notes, group 1 as named and sized then.
        QVERIFY(f->records->addToRecycleBin("p", 1, { 0, 0, 200, 200 },
                                            "<p>first in the backup</p>"));
        QVERIFY(f->records->addToRecycleBin("q", 1, { 0, 0, 200, 200 },
                                            "<p>second in the backup</p>"));
        f->exec("UPDATE Groups SET CustomName = 'Backup name', Height = 321 WHERE ID = 1");
        const QList<int> orderInBackup = groupOrder();
        const QString archive = archivePath(QStringLiteral("rows-") + window);
        QVERIFY(TBackupWriter::createBackup(f->data->FilesAndPaths.DatabaseFile, archive));

        // Afterwards: another recycled note under the first one's row ID,
        // group 1 renamed, resized and moved down, and two notes more.
        f->exec("DELETE FROM Recycled");
        f->exec("DELETE FROM sqlite_sequence WHERE name = 'Recycled'");
        QVERIFY(f->records->addToRecycleBin("x", 1, { 0, 0, 200, 200 }, "<p>after the backup</p>"));
        f->exec("UPDATE Groups SET CustomName = 'Later name', Height = 123 WHERE ID = 1");
        f->exec("UPDATE Groups SET OrderNumber = OrderNumber + 1000 WHERE ID = 1");
        QVERIFY(groupOrder() != orderInBackup);
        f->addRow({ .id = "c", .rect = { 10, 240, 200, 200 } });
        f->addRow({ .id = "d", .rect = { 240, 240, 200, 200 } });

        NoKeyring keyring;
        QuietSettingsHost settingsHost(prompt);
        std::unique_ptr<TfrmRecycleBin> bin;
        QPointer<TfrmProgramSettings> settings;
        std::unique_ptr<TfrmSearch> search;
        QPointer<TfrmReminderDialog> reminder;
        auto cleanUp = qScopeGuard([&] {
            delete settings.data();
            delete reminder.data();
        });
        const auto selectGroup = [&](int id) {
            QListWidget *list = settings->NoteGroupsListView;
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->data(Qt::UserRole).toInt() == id)
                    list->setCurrentRow(i);
            }
        };
        if (window == "bin") {
            bin = std::make_unique<TfrmRecycleBin>(f->data->dialogContext(), *f->records, *f->skins,
                                                   prompt);
            bin->show();
            QCOMPARE(bin->rowCount(), 1);
        } else if (window == "groups") {
            settings = new TfrmProgramSettings(f->data->dialogContext(), f->data->FilesAndPaths,
                                               *f->skins, settingsHost, &keyring);
            settings->show();
            settings->pageButton(TfrmProgramSettings::Groups)->click();
            selectGroup(1);
            QCOMPARE(settings->edtGroupName->text(), QStringLiteral("Later name"));
            settings->pageButton(TfrmProgramSettings::Advanced)->click();
        } else if (window == "search") {
            search = std::make_unique<TfrmSearch>(f->data->dialogContext(), form->noteContext(),
                                                  prompt, std::function<int()>());
            search->show();
            QVERIFY(search->scopeList().value(0).caption.endsWith("(4)"));
        } else {
            reminder = new TfrmReminderDialog(f->data->dialogContext(), f->clock, "a", "subject",
                                              nullptr, &prompt);
            reminder->show();
        }

        restore(archive);

        if (window == "bin") {
            QCOMPARE(bin->rowCount(), 2);
            QTRY_VERIFY(bin->preview()->toPlainText().contains("second in the backup"));
            // Delete takes the note the bin shows, not the row of the old ID.
            bin->btnDeleteClick();
            QCOMPARE(f->scalar("SELECT count(*) FROM Recycled"), 1);
            QCOMPARE(f->scalar("SELECT count(*) FROM Recycled WHERE UniqueID = 'p'"), 1);
            QCOMPARE(bin->rowCount(), 1);
        } else if (window == "groups") {
            settings->pageButton(TfrmProgramSettings::Groups)->click();
            selectGroup(1);
            QCOMPARE(settings->edtGroupName->text(), QStringLiteral("Backup name"));
            QCOMPARE(settings->edtHeight->text(), QStringLiteral("321"));
            // An edit writes the restored group's values with it, and Close
            // keeps the restored order.
            settings->chkStayOnTop->toggle();
            settings->closeClick();
            QTRY_VERIFY(settings.isNull());
            QCOMPARE(f->scalar("SELECT Height FROM Groups WHERE ID = 1"), 321);
            QCOMPARE(groupOrder(), orderInBackup);
            QCOMPARE(f->scalar("SELECT count(*) FROM Groups WHERE CustomName = 'Later name'"), 0);
        } else if (window == "search") {
            QVERIFY2(search->scopeList().value(0).caption.endsWith("(2)"),
                     qPrintable(search->scopeList().value(0).caption));
            QVERIFY(std::any_of(search->scopeList().cbegin(), search->scopeList().cend(),
                                [](const TSearchScope &scope) {
                                    return scope.caption.startsWith("Backup name");
                                }));
        } else {
            // Closed unsaved: its reminder was read from the other database.
            QTRY_VERIFY(reminder.isNull() || !reminder->isVisible());
            QVERIFY(reminder.isNull() || reminder->result() == QDialog::Rejected);
            QCOMPARE(f->scalar("SELECT count(*) FROM Tasks"), 0);
        }
    }

private:
    QList<int> groupOrder() const
    {
        QList<int> ids;
        QSqlQuery q(f->data->database());
        q.exec("SELECT ID FROM Groups ORDER BY OrderNumber, ID");
        while (q.next())
            ids << q.value(0).toInt();
        return ids;
    }
};

DD_TEST_MAIN(TestFileWork)
#include "tst_shell_filework.moc"
