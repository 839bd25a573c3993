/*
 * Tests the recycle bin from both sides: the records class that moves notes into, out of and
 * through the bin table, and the window that lists, previews, restores and deletes them. A fixture
 * builds a complete profile with settings, database, records and skins, and its recycle helper
 * creates a note and deletes it straight away under a manual clock. The tests then work the window
 * and compare its list, focus and preview with the table read by separate SQL. Several of them
 * also check that an open window holds the reminders back and a closed one lets them go.
 */
#include "ProgramData.h"
#include "HostileImages.h"
#include "ManualClock.h"
#include "ScriptedPrompt.h"
#include "TestMain.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "note/uNoteRegistry.h"
#include "search/fRecycleBin.h"
#include "shell/fMain.h"
#include "store/uNoteRecords.h"

#include <QApplication>
#include <QFile>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

// A profile with a settings file, a real database and the shipped skins.
class BinFixture
{
public:
    // A settings text has to be passed here, because the file must be written before readSettings
    // runs. With an empty text no file is created, so the profile starts without stored settings.
    explicit BinFixture(const QByteArray &settingsText = {})
    {
        static int run = 0;
        TFilesAndPaths paths;
        paths.DataFolder = m_env.root() + QStringLiteral("/bin%1/").arg(++run);
        QDir().mkpath(paths.DataFolder);
        paths.DatabaseFile = paths.DataFolder + QStringLiteral("notes.data");
        paths.SettingsFile = paths.DataFolder + QStringLiteral("settings.ini");
        paths.SkinsFolder = QStringLiteral(DD_BIN_DIR "/skins/");
        paths.ProgramFolder = QStringLiteral(DD_BIN_DIR "/");
        if (!settingsText.isEmpty()) {
            QFile file(paths.SettingsFile);
            if (file.open(QIODevice::WriteOnly))
                file.write(settingsText);
        }
        data = std::make_unique<TProgramData>(paths);
        data->OpenDatabase();
        data->readSettings();
        // The records and the skins are built on *data, so data must exist and have its database
        // open before them.
        records = std::make_unique<TNoteRecords>(*data, data->run(), clock);
        skins = std::make_unique<TSkinsAndGroupsData>(*data);
        skins->ScanSkinFolders();
    }

    // Gives -1 when the query fails or finds no row, which keeps an error apart from a real count
    // of 0.
    int scalar(const QString &sql) const
    {
        QSqlQuery q(data->database());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }
    void exec(const QString &sql) const
    {
        QSqlQuery q(data->database());
        if (!q.exec(sql))
            qWarning() << "failed:" << sql;
    }

    // A note made and deleted into the bin; its text names it.
    void recycle(const QString &text, int group = 1, const QRect &rect = QRect(40, 50, 200, 150))
    {
        QString id;
        QVERIFY(records->appendNewNote(&id, nullptr, group, 0));
        // Raised before the deletion, so the group's stored count includes the note while it
        // exists.
        records->AdjustGroupMemberCount(group, +1);
        // One second passes between creating and deleting a note. As the IDs are made from the
        // clock's time, the next note gets another ID: the first is created at 07:08:09.500, the
        // second at 07:08:10.500.
        clock.advanceMs(1000);
        QVERIFY(records->deleteNote(id, TNoteRecords::RecycleCopy { group, rect, text.toUtf8() }));
    }
    // Lists the texts with the highest ID first, which means the last deleted note leads. Expected
    // lists in the tests are written in that order.
    QStringList binTexts() const
    {
        QStringList texts;
        QSqlQuery q(data->database());
        q.exec(QStringLiteral("SELECT RVFData FROM Recycled ORDER BY ID DESC"));
        while (q.next())
            texts << QString::fromUtf8(q.value(0).toByteArray());
        return texts;
    }
    // Reads the settings file itself and not the settings object, so it shows what was really
    // stored and not a value held in memory. A missing file and a missing entry both give a null
    // text.
    QString storedKeep() const
    {
        QFile file(data->FilesAndPaths.SettingsFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("general_lblNotesToKeepInRecycleBin_Caption="))
                return QString::fromUtf8(line.mid(line.indexOf('=') + 1)).trimmed();
        }
        return {};
    }
    // Everything a failed restore must leave as it was.
    QString snapshot() const
    {
        // The rows are read in a fixed order, so equal contents give equal texts. The bar after
        // each table keeps them apart: a note that moved from Recycled to Notes changes the
        // result.
        QStringList parts;
        QSqlQuery q(data->database());
        for (const char *sql :
             { "SELECT * FROM Notes ORDER BY UniqueID", "SELECT * FROM Recycled ORDER BY ID",
               "SELECT ID, GroupMembersCount FROM Groups ORDER BY ID" }) {
            q.exec(QLatin1String(sql));
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
                parts << row.join(u',');
            }
            parts << QStringLiteral("|");
        }
        return parts.join(u';');
    }

    // Members are destroyed in reverse order, so the skins and records go before the data they
    // were built on, and the environment with its folder goes last. Keep this order when adding
    // members.
    TestEnvironment m_env;
    TManualClock clock { QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 500)) };
    ScriptedPrompt prompt;
    std::unique_ptr<TProgramData> data;
    std::unique_ptr<TNoteRecords> records;
    std::unique_ptr<TSkinsAndGroupsData> skins;
};

class TestRecycleBin : public QObject
{
    Q_OBJECT

private slots:
    void binKeepsTheNewest_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<QStringList>("expected");
        // Four notes are deleted in the order one to four. With room for three, the fourth
        // deletion drops "one", and the rest are listed newest first.
        QTest::newRow("3 kept, the fourth pushes the oldest out")
                << 3 << QStringList { "four", "three", "two" };
        QTest::newRow("0 keeps nothing") << 0 << QStringList {};
        QTest::newRow("more room than notes")
                << 15 << QStringList { "four", "three", "two", "one" };
    }
    void binKeepsTheNewest()
    {
        QFETCH(int, keep);
        QFETCH(QStringList, expected);
        BinFixture f;
        // Changes the setting in memory without writing the file, which is enough for the
        // deletions that follow.
        f.data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.NotesToKeepInRecycleBin = quint16(keep); });
        for (const char *text : { "one", "two", "three", "four" })
            f.recycle(QLatin1String(text));
        QCOMPARE(f.binTexts(), expected);
    }

    void storedNumberIsClamped_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("shown");
        // The box takes at most 30, so 45 is cut to that. Text that is no number gives 15 instead,
        // and -3 ends at the upper limit rather than at 0. A stored 0 is a valid choice and stays.
        QTest::newRow("45") << QByteArray("45") << 30;
        QTest::newRow("abc") << QByteArray("abc") << 15;
        QTest::newRow("negative") << QByteArray("-3") << 30;
        QTest::newRow("0") << QByteArray("0") << 0;
    }
    void storedNumberIsClamped()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, shown);
        BinFixture f("[frmSettings]\ngeneral_lblNotesToKeepInRecycleBin_Caption=" + stored + "\n");
        TfrmRecycleBin bin(f.data->dialogContext(), *f.records, *f.skins, f.prompt);
        bin.show();
        QCOMPARE(bin.notesToKeepBox()->value(), shown);
    }

    void numberAppliesAtOnceAndCloseStoresIt()
    {
        BinFixture f;
        for (const char *text : { "one", "two", "three", "four" })
            f.recycle(QLatin1String(text));
        auto *bin = new TfrmRecycleBin(f.data->dialogContext(), *f.records, *f.skins, f.prompt);
        // The window deletes itself when closed, which is why it is made with new. The QPointer
        // turns null at that moment, and the test waits for this because the deletion comes with a
        // later event.
        bin->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TfrmRecycleBin> guard(bin);
        bin->show();
        QVERIFY(f.data->run().RemindersOnHold());
        QCOMPARE(bin->rowCount(), 4);

        // Lowering the number keeps the bin as it is until a note is deleted.
        bin->notesToKeepBox()->setValue(2);
        // The setting in memory follows the box at once, without waiting for the window to close.
        QCOMPARE(f.data->GeneralSettings.NotesToKeepInRecycleBin, 2);
        QCOMPARE(f.binTexts().size(), 4);
        // This deletion applies the new limit of 2: of the five entries only "five" and "four"
        // stay, so three go at once.
        f.recycle(QStringLiteral("five"));
        QCOMPARE(f.binTexts(), (QStringList { "five", "four" }));

        // Esc keeps the entries and stores nothing.
        bin->notesToKeepBox()->setValue(0);
        QTest::keyClick(bin, Qt::Key_Escape);
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(f.binTexts().size(), 2);
        // A null text means that the entry is not in the file: Esc left the number in memory but
        // did not store it.
        QCOMPARE(f.storedKeep(), QString());
        QVERIFY(!f.data->run().RemindersOnHold());

        // 0 and Close: stored, and the bin emptied without a question.
        bin = new TfrmRecycleBin(f.data->dialogContext(), *f.records, *f.skins, f.prompt);
        bin->setAttribute(Qt::WA_DeleteOnClose);
        guard = bin;
        bin->show();
        // The new window starts with 0, the number entered before Esc, since the setting in memory
        // still holds it.
        QCOMPARE(bin->notesToKeepBox()->value(), 0);
        bin->btnCloseClick();
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(f.binTexts().size(), 0);
        QCOMPARE(f.storedKeep(), QStringLiteral("0"));
        // Counts over both windows: neither Esc nor Close with 0 may ask anything, unlike the
        // button for emptying the bin.
        QCOMPARE(f.prompt.count(ScriptedPrompt::Kind::Question), 0);
    }

    // The list shows what the table holds, however the table changed.
    void listFollowsTheTable()
    {
        BinFixture f;
        // Room for two notes, so that the third deletion below has to push one out while the
        // window is open.
        f.data->settings().applyUnsaved(
                [&](TSettingsSnapshot &s) { s.general.NotesToKeepInRecycleBin = 2; });
        f.recycle(QStringLiteral("one"));
        TfrmRecycleBin bin(f.data->dialogContext(), *f.records, *f.skins, f.prompt);
        bin.show();
        QCOMPARE(bin.rowCount(), 1);
        QVERIFY(!bin.preview()->isHidden());
        // The ID of "one", which is the only entry and therefore has the focus. The checks below
        // follow this ID and not a row position.
        const qint64 first = bin.focusedId();

        // Deleted while the window is open: listed at once, focus kept.
        f.recycle(QStringLiteral("two"));
        QCOMPARE(bin.rowCount(), 2);
        // The new entry must not take the focus, even though a freshly opened window starts on the
        // newest note.
        QCOMPARE(bin.focusedId(), first);
        // The trim of a third deletion pushes "one" out of list and table.
        f.recycle(QStringLiteral("three"));
        QCOMPARE(f.binTexts(), (QStringList { "three", "two" }));
        QCOMPARE(bin.rowCount(), 2);
        // The focused note was the one trimmed away, so the focus cannot stay on its ID.
        QVERIFY(bin.focusedId() != first);

        // Emptied elsewhere: the list empties and the buttons go off.
        QVERIFY(f.records->emptyRecycleBin());
        QCOMPARE(bin.rowCount(), 0);
        QVERIFY(bin.preview()->isHidden());
        f.recycle(QStringLiteral("four"));
        QCOMPARE(bin.rowCount(), 1);
        QVERIFY(!bin.preview()->isHidden());
    }

    // Keeping none empties the table itself, also of rows the list never
    // showed (written by another connection, or before a failed reload).
    void keepingNoneEmptiesTheTable()
    {
        BinFixture f;
        auto *bin = new TfrmRecycleBin(f.data->dialogContext(), *f.records, *f.skins, f.prompt);
        bin->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TfrmRecycleBin> guard(bin);
        bin->show();
        QCOMPARE(bin->rowCount(), 0);
        // Written by plain SQL past the records class, so the window is not told and its list
        // stays empty, as the next check confirms.
        f.exec("INSERT INTO Recycled (UniqueID, RVFData, Deleted, SkinID) VALUES "
               "('2026010100000001', '<p>unseen</p>', '2026-01-01T00:00:00', 1)");
        QCOMPARE(bin->rowCount(), 0);
        bin->notesToKeepBox()->setValue(0);
        // Closing with 0 has to clear the table as a whole. Deleting just the listed entries would
        // leave this row behind, because the list has none.
        bin->btnCloseClick();
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(f.scalar("SELECT count(*) FROM Recycled"), 0);
    }

    // Minimised (or on another desktop) the bin lets the reminders run;
    // back on screen it holds them again, with its list, focus and preview
    // as the user left them.
    void minimisingAndShowingAgain()
    {
        BinFixture f;
        // The two notes belong to different groups, so the group number of the preview tells which
        // note it shows: 2 for the newer, 3 for the older.
        f.recycle(QStringLiteral("older"), 3);
        f.recycle(QStringLiteral("newer"), 2);
        TfrmRecycleBin bin(f.data->dialogContext(), *f.records, *f.skins, f.prompt);
        bin.show();
        QTRY_COMPARE(bin.previewGroup(), 2);
        // Moves the focus off the entry the window starts with. Otherwise a window that simply
        // started afresh when shown again would pass the checks below.
        QTest::keyClick(bin.findChild<QTreeWidget *>(QStringLiteral("Grid")), Qt::Key_Down);
        QTRY_COMPARE(bin.previewGroup(), 3);
        const qint64 focused = bin.focusedId();
        QVERIFY(f.data->run().RemindersOnHold());

        // The hold follows what is on screen: it ends with minimising and returns with showNormal,
        // while the window stays open throughout.
        bin.showMinimized();
        QVERIFY(!f.data->run().RemindersOnHold());
        bin.showNormal();
        QVERIFY(f.data->run().RemindersOnHold());
        QCOMPARE(bin.focusedId(), focused);
        QVERIFY(!bin.previewPicture().isNull());
        QVERIFY(bin.preview()->toPlainText().contains(QStringLiteral("older")));

        // Minimised before the preview was filled: it is filled once shown.
        TfrmRecycleBin early(f.data->dialogContext(), *f.records, *f.skins, f.prompt);
        early.show();
        early.showMinimized();
        // Waits until the preview delay has surely passed while the window is minimised, so the
        // filling cannot happen just by a timer that is still running when the window returns.
        QTest::qWait(TfrmRecycleBin::PreviewDelayMs + 100);
        early.showNormal();
        QTRY_VERIFY(early.preview()->toPlainText().contains(QStringLiteral("newer")));

        bin.close();
        early.close();
        // Two windows were open at once, and the hold must be gone after both have closed.
        QVERIFY(!f.data->run().RemindersOnHold());
    }

    void emptyAsksFirst()
    {
        BinFixture f;
        f.recycle(QStringLiteral("one"));
        f.recycle(QStringLiteral("two"));
        TfrmRecycleBin bin(f.data->dialogContext(), *f.records, *f.skins, f.prompt);
        bin.show();
        // The answers are used up in order: the first click is refused and must leave both notes,
        // the second is confirmed and empties the bin.
        f.prompt.answers = { false, true };
        bin.btnEmptyClick();
        QCOMPARE(f.binTexts().size(), 2);
        bin.btnEmptyClick();
        QCOMPARE(f.binTexts().size(), 0);
        QCOMPARE(bin.rowCount(), 0);
        QCOMPARE(f.prompt.log.last().caption, QStringLiteral("Confirm"));
        QCOMPARE(f.prompt.log.last().text,
                 QStringLiteral("Are you sure you want to empty Recycle Bin?"));
        QVERIFY(!bin.preview()->isVisible());
    }

    void deleteRemovesTheFocusedOne()
    {
        BinFixture f;
        f.recycle(QStringLiteral("one"));
        f.recycle(QStringLiteral("two"));
        TfrmRecycleBin bin(f.data->dialogContext(), *f.records, *f.skins, f.prompt);
        bin.show();
        bin.btnDeleteClick(); // the newest is focused first
        QCOMPARE(f.binTexts(), QStringList { "one" });
        QCOMPARE(bin.rowCount(), 1);
    }

    // The preview shows a deleted note's text without reading any file or
    // URL its pictures or style sheets name; embedded pictures show.
    void previewReadsNoReferencedFile_data() { HostileImages::addRows(); }
    // Each row names a way of referring to a picture, a kind of source, and whether the picture
    // may appear. The note is deleted into the bin with that text, and the preview is judged by
    // what it paints.
    void previewReadsNoReferencedFile()
    {
        QFETCH(QString, how);
        QFETCH(QString, kind);
        QFETCH(bool, shown);
        BinFixture f;
        HostileImages images(f.m_env.root() + QStringLiteral("/refs"));
        f.recycle(images.html(how, kind));
        TfrmRecycleBin bin(f.data->dialogContext(), *f.records, *f.skins, f.prompt);
        bin.show();
        // The preview is filled some time after the window is shown, so the picture is taken only
        // once there is text in it.
        QTRY_VERIFY(!bin.preview()->toPlainText().isEmpty());
        // Counts red pixels in the preview as painted. A picture that shows must give at least 600
        // and one that is held back fewer than 100; the gap keeps a few stray red pixels from
        // deciding the result.
        const int red = HostileImages::redPixels(bin.preview()->viewport()->grab().toImage());
        if (shown)
            QVERIFY2(red >= 600, qPrintable(QString::number(red)));
        else
            QVERIFY2(red < 100, qPrintable(QString::number(red)));
        // A request to the web address would count as a failure even if no picture came of it.
        QVERIFY(!images.httpAsked());
        // The bin keeps the text as it was.
        QVERIFY(f.binTexts().value(0).contains(images.source(kind).toHtmlEscaped()));
    }

    void restoreBringsTheNoteBack_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("skin");
        QTest::newRow("group of its own") << 2 << "orange";
        // No group 77 exists, so the preview falls back to the yellow skin, yet the preview group
        // and the restored note keep the number 77.
        QTest::newRow("group that is gone") << 77 << "yellow";
    }
    void restoreBringsTheNoteBack()
    {
        QFETCH(int, group);
        QFETCH(QString, skin);
        BinFixture f;
        // The rectangle lies off every screen: the note opens on screen.
        f.recycle(QStringLiteral("<p>back again</p>"), group, QRect(-5000, 9000, 210, 160));
        // Read after the note went into the bin, so a restore into group 2 must raise exactly this
        // number by one.
        const int membersBefore =
                f.scalar(QStringLiteral("SELECT GroupMembersCount FROM Groups WHERE ID = 2"));
        QSqlQuery old(f.data->database());
        old.exec(QStringLiteral("SELECT UniqueID, Created FROM Recycled"));
        QVERIFY(old.next());
        const QString recycledId = old.value(0).toString();
        const QDateTime created = old.value(1).toDateTime();
        // Ends the read on Recycled, so this query holds no open cursor while the restore changes
        // the same table.
        old.finish();

        TfrmRecycleBin bin(f.data->dialogContext(), *f.records, *f.skins, f.prompt);
        bin.show();
        // The preview shows the note on its group's body picture.
        QTRY_COMPARE(bin.previewGroup(), group);
        QVERIFY(bin.preview()->toPlainText().contains(QStringLiteral("back again")));
        // The background picture is recognised by its size, compared with the body picture of the
        // expected skin. The check after it makes sure that it is not a null picture.
        QCOMPARE(bin.previewPicture().size(),
                 QPixmap(QStringLiteral(DD_BIN_DIR "/skins/") + skin + "/body.bmp").size());
        QVERIFY(!bin.previewPicture().isNull());

        // The restored note gets its ID from the clock's current time. Moving the clock on makes
        // sure that this differs from the ID the note had before.
        f.clock.advanceMs(5000);
        bin.btnRestoreClick();
        QCOMPARE(bin.rowCount(), 0);
        QCOMPARE(f.scalar("SELECT count(*) FROM Recycled"), 0);

        QSqlQuery q(f.data->database());
        QVERIFY(q.exec("SELECT UniqueID, LockData, HasTask, SkinID, RVFData, WP_L, WP_T, WP_R, "
                       "WP_B, WHandle, Created FROM Notes"));
        QVERIFY(q.next());
        QVERIFY(q.value(0).toString() != recycledId);
        QCOMPARE(q.value(0).toString(), TNoteRecords::formatUniqueID(f.clock.now()));
        // The restored note starts unlocked and without a reminder, under its new ID.
        QCOMPARE(q.value(1).toString(), QStringLiteral("0"));
        QCOMPARE(q.value(2).toInt(), 0);
        QCOMPARE(q.value(3).toInt(), group);
        QCOMPARE(q.value(4).toByteArray(), QByteArray("<p>back again</p>"));
        // The stored rectangle is not corrected and stays off screen. Right and bottom are left
        // plus width and top plus height: -5000 + 210 = -4790 and 9000 + 160 = 9160, one more than
        // QRect::right() and bottom() would give.
        QCOMPARE(q.value(5).toInt(), -5000);
        QCOMPARE(q.value(6).toInt(), 9000);
        QCOMPARE(q.value(7).toInt(), -5000 + 210);
        QCOMPARE(q.value(8).toInt(), 9000 + 160);
        QCOMPARE(q.value(9).toInt(), 0);
        // Unlike the ID, the creation time is the old one, carried through the bin.
        QCOMPARE(q.value(10).toDateTime(), created);
        QVERIFY(!q.next());
        // Not opened: it comes with the next showing of the notes.
        QCOMPARE(NoteRegistry::count(), 0);
        // The member count is checked only for group 2, as group 77 has no row that could count
        // the note.
        if (group == 2)
            QCOMPARE(f.scalar("SELECT GroupMembersCount FROM Groups WHERE ID = 2"),
                     membersBefore + 1);
    }

    void failedRestoreChangesNothing()
    {
        BinFixture f;
        f.recycle(QStringLiteral("kept in the bin"), 3);
        // The member count cannot be written: the note must not end up
        // both restored and in the bin.
        f.exec("CREATE TRIGGER refuse BEFORE UPDATE ON Groups BEGIN SELECT RAISE(ABORT, "
               "'refused'); END");
        // Taken before the window opens and compared after the click, so neither the notes, the
        // bin nor the counts may differ, even if some steps of the restore succeeded before the
        // refusal.
        const QString before = f.snapshot();
        TfrmRecycleBin bin(f.data->dialogContext(), *f.records, *f.skins, f.prompt);
        bin.show();
        bin.btnRestoreClick();
        QCOMPARE(f.snapshot(), before);
        QCOMPARE(bin.rowCount(), 1);
        // The same restore reports the refusal.
        const TStoreResult<void> again =
                f.records->restoreRecycledNote(f.scalar("SELECT ID FROM Recycled"));
        QVERIFY(!again);
        QVERIFY(again.errorText().contains(QStringLiteral("refused")));
        QCOMPARE(f.snapshot(), before);
    }

    void openingTwiceGivesOneWindow()
    {
        BinFixture f;
        // Uses the real main form, since it is the form that decides between opening a window and
        // reusing the open one.
        TDudodiRedurMainForm form(*f.data, f.data->run(), f.data->session(), f.data->events(),
                                  *f.records, *f.skins, f.clock, false, f.prompt);
        form.RecycleBin();
        QWidget *first = form.windows().window(TWindowKind::RecycleBin);
        QVERIFY(first);
        form.RecycleBin();
        QCOMPARE(form.windows().window(TWindowKind::RecycleBin), first);
        // Counts the bin windows among all top-level widgets. A second window that the form does
        // not keep track of would pass the pointer comparison above, but not this count.
        int bins = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            bins += qobject_cast<TfrmRecycleBin *>(w) != nullptr;
        QCOMPARE(bins, 1);
        first->close();
        // Closing must also clear the form's own record of the window. That may take a later
        // event, so the check waits for it.
        QTRY_VERIFY(!form.windows().isOpen(TWindowKind::RecycleBin));
        QVERIFY(!f.data->run().RemindersOnHold());
    }
};

DD_TEST_MAIN(TestRecycleBin)
#include "tst_search_recyclebin.moc"
