/*
 * Tests the sync engine with two profiles, alpha and beta, that share one fake WebDAV server held
 * in memory. A test changes notes in a profile, or files on the server as a phone would, runs the
 * sync and then compares notes, server files, request counts and results. Hooks and failure
 * settings of the fake server place another writer's change or an error at a chosen point inside a
 * run. init() gives each test its own server, folder and profiles, and most tests end with
 * syncBoth(), which also checks that both databases are sound and equal.
 */
#include "FakeWebDav.h"
#include "SyncProfile.h"
#include "TestMain.h"

#include "store/uTasksStore.h"
#include "sync/uSyncNoteFile.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QtTest>

// A synced note has two files on the server: readable Markdown named after its first line, in the
// folder of its group, and a note file .dudodiredur/ID.json with the rest. Groups 1, 2 and 3 are
// the folders Work, Home and Ideas; create() without a group lands in Work. Counts of server files
// in the tests follow from this: two for each note.
class TestSyncEngine : public QObject
{
    Q_OBJECT
    const TestEnvironment &m_env = TestMain::environment();
    // Declared before the profiles, which are given its path, so that it is destroyed after them.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeWebDav> m_dav;
    std::unique_ptr<Profile> m_a, m_b;

    // Both files sound and holding the same notes.
    void checkInStep()
    {
        QCOMPARE(m_a->integrity(), QStringLiteral("ok"));
        QCOMPARE(m_b->integrity(), QStringLiteral("ok"));
        QCOMPARE(m_a->notes(), m_b->notes());
    }
    // Three runs carry changes both ways: alpha sends its own, beta takes them and sends its own,
    // and alpha takes those. A failed check here returns only from this helper; the test is marked
    // as failed but its next line still runs.
    void syncBoth()
    {
        for (Profile *p : { m_a.get(), m_b.get(), m_a.get() }) {
            const TSyncResult r = p->sync(*m_dav);
            QVERIFY2(r.ok(), qPrintable(p->name + QStringLiteral(": ") + r.message));
        }
        checkInStep();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>(m_env.home() + QStringLiteral("/syncXXXXXX"));
        m_dav = std::make_unique<FakeWebDav>();
        m_a = std::make_unique<Profile>(QStringLiteral("alpha"), m_dir->path());
        m_b = std::make_unique<Profile>(QStringLiteral("beta"), m_dir->path());
    }
    void cleanup()
    {
        // The profiles end before init() replaces the folder they were made in. The fake server
        // stays until then, with the hooks a test has set.
        m_a.reset();
        m_b.reset();
    }

    void aChangeArrives_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("text") << "text";
        QTest::newRow("place") << "place";
        QTest::newRow("group") << "group";
        QTest::newRow("lock") << "lock";
        QTest::newRow("reminder") << "reminder";
        QTest::newRow("title") << "title";
    }
    // Each kind of change made on alpha has to reach beta as exactly one Changed notice for its
    // windows. The first round sets up the note on both sides; the row then picks the change.
    void aChangeArrives()
    {
        QFETCH(QString, change);
        const QString id = "2027010409300012";
        // The first line gives the file its name, as plain text: "Buy <b>bread</b>" becomes "Buy
        // bread.md", while the bold stays in the body as **bread**.
        m_a->create(id, "<p>Buy <b>bread</b></p><p>and milk</p>");
        syncBoth();
        QCOMPARE(m_b->notes().size(), 1);
        QVERIFY(m_dav->files.contains("Work/Buy bread.md"));
        QVERIFY(m_dav->files.contains(".dudodiredur/" + id + ".json"));
        QVERIFY(m_dav->files["Work/Buy bread.md"].body.contains("**bread**"));

        if (change == "text")
            m_a->edit(id, "<p>Buy <i>bread</i></p><p>and honey</p>");
        else if (change == "place")
            m_a->move(id, QRect(700, 400, 300, 90));
        else if (change == "group")
            QVERIFY(TNotesStore(m_a->connection()).setGroup(id, 2));
        else if (change == "lock")
            QVERIFY(TNotesStore(m_a->connection())
                            .setLockData(id, "0123456789ABCDEF0123456789ABCDEF"));
        else if (change == "reminder") {
            TTaskRow task;
            task.UniqueID = id;
            task.TaskDateTime = "202701051200";
            task.DoRemind = true;
            task.DoExecProgram = true;
            // A harmless marker: the checks at the end look for it on beta and for the word
            // "planted" in the note file.
            task.ExecProgram = "/usr/bin/touch /tmp/planted";
            QVERIFY(TTasksStore(m_a->connection()).append(task));
            QVERIFY(TNotesStore(m_a->connection()).setHasTask(id, true));
        } else if (change == "title")
            m_a->edit(id, "<p>Buy cheese</p>");
        // The first round already reported the note's arrival; without this, the count of one
        // below would include it.
        m_b->windows.changes.clear();
        syncBoth();
        QCOMPARE(m_b->windows.changes.size(), 1);
        QCOMPARE(m_b->windows.changes.first().kind, TSyncNoteChange::Kind::Changed);
        QVERIFY(m_b->windows.savedNotes.contains(id));

        if (change == "group") {
            QVERIFY(!m_dav->files.contains("Work/Buy bread.md"));
            QVERIFY(m_dav->files.contains("Home/Buy bread.md"));
        }
        if (change == "title") {
            // Comparing the whole list, and not just looking for the new name, also proves that
            // the file under the old title is gone.
            QCOMPARE(m_dav->filesUnder("Work/"), QStringList { "Work/Buy cheese.md" });
        }
        if (change == "lock") {
            // The text travels for the other copy, not into the readable file.
            const QStringList md = m_dav->filesUnder("Work/");
            // The file's name must not give the text away either, so a locked note loses its title
            // on the server.
            QCOMPARE(md, QStringList { "Work/Locked note.md" });
            QVERIFY(!m_dav->files[md.first()].body.contains("bread"));
            QCOMPARE(m_b->plainText(id), QStringLiteral("Buy bread\nand milk"));
        }
        if (change == "reminder") {
            const QList<TTaskRow> tasks = *TTasksStore(m_b->connection()).unfiredOfNote(id);
            QCOMPARE(tasks.size(), 1);
            QCOMPARE(tasks.first().TaskDateTime, QStringLiteral("202701051200"));
            QVERIFY(tasks.first().DoRemind);
            // A program to start never comes from the server.
            QVERIFY(!tasks.first().DoExecProgram);
            QVERIFY(tasks.first().ExecProgram.isEmpty());
            QVERIFY(!m_dav->files[".dudodiredur/" + id + ".json"].body.contains("planted"));
        }
    }

    // Guards the cost of a run and not just its result. An idle run makes one request, and one
    // edited note costs one listing and two uploads, however many other notes there are.
    void nothingChangedIsOneRequest()
    {
        m_a->create("2027010409300012", "<p>One</p>");
        m_a->create("2027010409300013", "<p>Two</p>", 2);
        syncBoth();
        // A run after one that wrote may list the folders it wrote into once.
        QVERIFY(m_a->sync(*m_dav).ok());
        const TSyncResult quiet = m_a->sync(*m_dav);
        QCOMPARE(quiet.outcome, TSyncResult::Outcome::Unchanged);
        QCOMPARE(quiet.requests, 1);

        m_a->edit("2027010409300013", "<p>Two, edited</p>");
        // Sets the fake server's counters back, so that the numbers below belong to the next run
        // alone.
        m_dav->resetCounts();
        const TSyncResult one = m_a->sync(*m_dav);
        QCOMPARE(one.uploaded, 1);
        QCOMPARE(m_dav->puts, 2); // its Markdown and its note file
        QCOMPARE(m_dav->lists, 1);
    }

    // What one run sends for one changed note: its Markdown only when the
    // Markdown it would write is not the one on the server already.
    void whatAChangeSends_data()
    {
        // One upload means the note file alone, two the Markdown as well, and a removal is the
        // Markdown at its old place. Colour has no form in Markdown, so that row renders the same
        // text as before. The row "place, then text" checks that a run which sent only the note
        // file does not spoil what is remembered about the Markdown.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("puts");
        QTest::addColumn<int>("removes");
        QTest::newRow("moved and resized on screen") << "place" << 1 << 0;
        QTest::newRow("formatting Markdown does not hold") << "colour" << 1 << 0;
        QTest::newRow("text of a locked note") << "locked text" << 1 << 0;
        QTest::newRow("text") << "text" << 2 << 0;
        QTest::newRow("moved, then its text") << "place, then text" << 2 << 0;
        QTest::newRow("another group") << "group" << 2 << 1;
    }
    // After the change, alpha's run is measured against the row, then beta takes the note and the
    // server's files are checked against each other.
    void whatAChangeSends()
    {
        QFETCH(QString, change);
        QFETCH(int, puts);
        QFETCH(int, removes);
        const QString id = "2027010409300012";
        m_a->create(id, "<p>Buy <b>bread</b></p><p>and milk</p>");
        // A note in group 2 means that Home is in use on the server before the group row moves a
        // note there.
        m_a->create("2027010409300013", "<p>Other</p>", 2);
        // Locked before the first sync, so the server has the "Locked note" Markdown from the
        // start and the later edit cannot alter it.
        if (change == "locked text")
            QVERIFY(TNotesStore(m_a->connection())
                            .setLockData(id, "0123456789ABCDEF0123456789ABCDEF"));
        syncBoth();
        if (change == "place, then text") {
            m_a->move(id, QRect(300, 200, 250, 120));
            syncBoth();
        }
        // The run after one that wrote lists the folders it wrote into.
        QVERIFY(m_a->sync(*m_dav).ok());

        if (change == "place")
            m_a->move(id, QRect(700, 400, 320, 90));
        else if (change == "colour")
            m_a->edit(
                    id,
                    "<p>Buy <b>bread</b></p><p><span style=\"color:#ff0000\">and milk</span></p>");
        else if (change == "group")
            QVERIFY(TNotesStore(m_a->connection()).setGroup(id, 2));
        else
            m_a->edit(id, "<p>Buy <b>bread</b></p><p>and honey</p>");
        m_dav->resetCounts();
        const TSyncResult r = m_a->sync(*m_dav);
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.uploaded, 1);
        QCOMPARE(m_dav->lists, 1);
        QCOMPARE(m_dav->puts, puts);
        QCOMPARE(m_dav->removes, removes);
        QCOMPARE(m_dav->gets, 0);
        // The 1 is the single listing. Moving to another group gives 1 + 2 + 1 = 4 requests: the
        // listing, two uploads and the removal of the old Markdown.
        QCOMPARE(r.requests, 1 + puts + removes);

        // The other computer takes the note exactly, rich text and all.
        syncBoth();
        QCOMPARE(m_b->notes().size(), 2);
        const QString md = change == "group" ? "Home/Buy bread.md"
                : change == "locked text"    ? "Work/Locked note.md"
                                             : "Work/Buy bread.md";
        const std::optional<TSyncSidecar> sidecar =
                SyncNoteFile::parseSidecar(m_dav->files[".dudodiredur/" + id + ".json"].body, id);
        QVERIFY(sidecar);
        // The note file names its Markdown and the hash of its bytes. Both must also be right when
        // only the note file was sent, so they have to be carried over from the earlier run.
        QCOMPARE(sidecar->mdPath, md);
        QCOMPARE(sidecar->mdHash, SyncNoteFile::sha256(m_dav->files[md].body));
        // Two notes with two files each; a fifth would be a leftover at an old path.
        QCOMPARE(m_dav->files.size(), 4);
    }

    // A database whose sync tables an earlier version made, without the
    // Markdown's hash: its rows send the Markdown once, then have it.
    void stateTableOfAnEarlierVersion()
    {
        const QString id = "2027010409300012";
        m_a->create(id, "<p>Old table</p>");
        syncBoth();
        QSqlQuery q(m_a->db());
        // The present table is set aside, one without MdHash is made under its name and the rows
        // are copied column by column. The next run thus meets known notes whose Markdown hash is
        // missing.
        QVERIFY(q.exec("ALTER TABLE SyncState RENAME TO SyncStateNow"));
        QVERIFY(q.exec("CREATE TABLE SyncState (ServerKey TEXT NOT NULL, UniqueID VARCHAR(16) NOT "
                       "NULL COLLATE NOCASE, MdPath TEXT, MdEtag TEXT, SidecarEtag TEXT, "
                       "ContentHash TEXT, OldMdPath TEXT, OldMdEtag TEXT, PRIMARY KEY "
                       "(ServerKey, UniqueID))"));
        QVERIFY(q.exec("INSERT INTO SyncState SELECT ServerKey, UniqueID, MdPath, MdEtag, "
                       "SidecarEtag, ContentHash, OldMdPath, OldMdEtag FROM SyncStateNow"));
        QVERIFY(q.exec("DROP TABLE SyncStateNow"));

        // The first pass has no hash to compare with and sends both files; the second has it and
        // sends only the note file. The number also sets the position, 200 and then 100, so that
        // each pass has a change to send.
        for (const int expectedPuts : { 2, 1 }) {
            m_a->move(id, QRect(100 * expectedPuts, 80, 200, 150));
            m_dav->resetCounts();
            const TSyncResult r = m_a->sync(*m_dav);
            QVERIFY2(r.ok(), qPrintable(r.message));
            QCOMPARE(m_dav->puts, expectedPuts);
            // This query fails unless the run has added the missing column to the old table.
            QVERIFY(q.exec("SELECT MdHash FROM SyncState"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(),
                     SyncNoteFile::sha256(m_dav->files["Work/Old table.md"].body));
            QVERIFY(m_b->sync(*m_dav).ok());
            QCOMPARE(m_b->notes(), m_a->notes());
        }
        QCOMPARE(m_a->integrity(), QStringLiteral("ok"));
    }

    // Another computer writes between two listings of one run of beta: the
    // note files are listed (or known unchanged) before a group folder, or
    // after it.
    void writtenBetweenTheListings_data()
    {
        // "after" is the folder whose listing sets off alpha's change, with the empty name for the
        // root. lastFirst is true in the rows where the group folder has to be listed before the
        // note files.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("lastFirst");
        QTest::newRow("new note, note files listed first") << "new"
                                                           << ".dudodiredur/" << false;
        QTest::newRow("new note, note files unchanged") << "new"
                                                        << "" << false;
        QTest::newRow("new note, group folder listed first") << "new"
                                                             << "Work/" << true;
        QTest::newRow("renamed, note files listed first") << "title"
                                                          << ".dudodiredur/" << false;
        QTest::newRow("renamed, group folder listed first") << "title"
                                                            << "Work/" << true;
        QTest::newRow("moved, note files listed first") << "group"
                                                        << ".dudodiredur/" << false;
        QTest::newRow("moved, group folder listed first") << "group"
                                                          << "Work/" << true;
        QTest::newRow("deleted, note files listed first") << "delete"
                                                          << ".dudodiredur/" << false;
        QTest::newRow("deleted, group folder listed first") << "delete"
                                                            << "Work/" << true;
    }
    // Beta sees the server in two states within one run: one folder as it was before alpha's
    // change, the other after it. A note file without its Markdown, or the reverse, must then not
    // be taken for a deletion or a second note.
    void writtenBetweenTheListings()
    {
        QFETCH(QString, change);
        QFETCH(QString, after);
        QFETCH(bool, lastFirst);
        const QString id = "2027010409300012";
        m_a->create("2027010409300011", "<p>Already there</p>");
        // Group 3 puts a note into Ideas beforehand, the folder the "group" rows move the other
        // note to.
        m_a->create("2027010409300013", "<p>An idea</p>", 3);
        if (change != "new")
            m_a->create(id, "<p>Buy <b>bread</b></p><p>and milk</p>");
        syncBoth();
        // Beta is brought up to date with the folders, so that its next run lists only what
        // changes from here on.
        QVERIFY(m_b->sync(*m_dav).ok());
        m_dav->lastFirst = lastFirst;
        // Something to list in the group folder and, but for one row, in the
        // note files too.
        if (after.isEmpty())
            m_dav->write("Work/Already there.md", "Already there\n\nfrom the phone\n");
        else {
            m_a->edit("2027010409300011", "<p>Already there, edited</p>");
            QVERIFY(m_a->sync(*m_dav).ok());
        }
        // Set inside the hook and checked after the run. Without it the test would pass even if
        // the hook had never fired and nothing had happened between the listings.
        bool interleaved = false;
        // Returns false for folders it is not waiting for, and true once alpha has made its change
        // and synced in the middle of beta's run.
        m_dav->afterList = [&](const QString &folder) {
            if (folder != after)
                return false;
            bool changed = true;
            if (change == "new")
                m_a->create(id, "<p>Buy <b>bread</b></p><p>and milk</p>");
            else if (change == "title")
                m_a->edit(id, "<p>Buy <b>cheese</b></p><p>and milk</p>");
            else if (change == "group")
                changed = bool(TNotesStore(m_a->connection()).setGroup(id, 3));
            else
                m_a->remove(id);
            interleaved = changed && m_a->sync(*m_dav).ok();
            return true;
        };
        const TSyncResult r = m_b->sync(*m_dav);
        QVERIFY(interleaved);
        QVERIFY2(r.ok(), qPrintable(r.message));
        syncBoth();
        // Two notes stand from the start and the disputed one makes three, unless it was deleted.
        const int notes = change == "delete" ? 2 : 3;
        QCOMPARE(m_b->notes().size(), notes);
        QCOMPARE(m_b->recycled(), change == "delete" ? 1 : 0);
        QCOMPARE(m_a->recycled(), change == "delete" ? 1 : 0);
        QCOMPARE(m_dav->filesUnder(".dudodiredur/").size(), notes);
        // As many Markdown files as notes over both folders: the old path of a moved or renamed
        // note is empty and nothing is there twice.
        QCOMPARE(m_dav->filesUnder("Work/").size() + m_dav->filesUnder("Ideas/").size(), notes);
    }

    // Measures and prints three times but sets no limit on them. What it checks are the counts,
    // and that an idle run still takes one request with a thousand notes.
    void thousandNotes()
    {
        {
            // One transaction saves a commit to disk for each note. The inner block ends it before
            // the first sync reads the notes.
            TTransaction transaction(m_a->connection());
            for (int i = 0; i < 1000; ++i)
                m_a->create(QString("2027%1").arg(i, 12, 10, QChar('0')),
                            QString("<p>Note %1</p><p>text</p>").arg(i), 1 + i % 3);
            QVERIFY(transaction.commit());
        }
        QElapsedTimer timer;
        timer.start();
        const TSyncResult first = m_a->sync(*m_dav);
        const qint64 upMs = timer.restart();
        QVERIFY2(first.ok(), qPrintable(first.message));
        QCOMPARE(first.uploaded, 1000);
        const TSyncResult down = m_b->sync(*m_dav);
        const qint64 downMs = timer.restart();
        QCOMPARE(down.downloaded, 1000);
        // These two runs let both sides settle after their writes, as the one-request run below
        // has to start from a state that is already known.
        QVERIFY(m_a->sync(*m_dav).ok());
        QVERIFY(m_b->sync(*m_dav).ok());
        timer.restart();
        const TSyncResult quiet = m_a->sync(*m_dav);
        const qint64 quietMs = timer.elapsed();
        QCOMPARE(quiet.outcome, TSyncResult::Outcome::Unchanged);
        QCOMPARE(quiet.requests, 1);
        checkInStep();
        qInfo("1000 notes: up %lld ms, down %lld ms, unchanged run %lld ms", upMs, downMs, quietMs);
    }

    void folderEtagThatMissesEdits()
    {
        const QString id = "2027010409300012";
        m_a->create(id, "<p>Before</p>");
        syncBoth();
        // From here on, replacing a file leaves the ETag of its folder as it was.
        m_dav->folderEtagMissesReplacements = true;
        m_dav->write("Work/Before.md", "Before, edited on the phone\n");
        // Trusting the folder's ETag, the runs in between miss the edit; the
        // next full listing finds it.
        bool seen = false;
        // The engine has to make a full listing at least once in twelve runs. Spacing those
        // listings further apart breaks this test.
        for (int run = 0; run < 12 && !seen; ++run) {
            QVERIFY(m_b->sync(*m_dav).ok());
            seen = m_b->plainText(id) == QStringLiteral("Before, edited on the phone");
        }
        QVERIFY(seen);
    }

    void deleteAndRestore()
    {
        const QString id = "2027010409300012";
        m_a->create(id, "<p>Keep me</p>");
        m_a->create("2027010409300013", "<p>Other</p>");
        syncBoth();
        m_a->remove(id);
        syncBoth();
        QCOMPARE(m_b->notes().size(), 1);
        // The deletion arrives as a move to beta's recycled notes, so the text is still there to
        // be restored.
        QCOMPARE(m_b->recycled(), 1);
        QVERIFY(!m_dav->files.contains("Work/Keep me.md"));
        QVERIFY(!m_dav->files.contains(".dudodiredur/" + id + ".json"));
        // The list also holds earlier notices, such as the arrival of the notes, so the removal is
        // searched for and not expected first.
        QVERIFY(std::any_of(m_b->windows.changes.cbegin(), m_b->windows.changes.cend(),
                            [&](const TSyncNoteChange &c) {
                                return c.kind == TSyncNoteChange::Kind::Removed && c.uniqueId == id;
                            }));

        // Restored on the other computer: back on both.
        m_b->restoreNewest("2027010410000000");
        syncBoth();
        QCOMPARE(m_a->notes().size(), 2);
        QVERIFY(m_a->plainTexts().contains("Keep me"));
        QVERIFY(m_dav->files.contains("Work/Keep me.md"));
    }

    void editBeatsDeletion_data()
    {
        QTest::addColumn<bool>("deleterFirst");
        QTest::newRow("the deletion reaches the server first") << true;
        QTest::newRow("the edit reaches the server first") << false;
    }
    // The edit has to win in either order. When the deletion is first, beta finds its note's files
    // gone but keeps the note because it was edited; when the edit is first, alpha finds a newer
    // note than the one it deleted.
    void editBeatsDeletion()
    {
        QFETCH(bool, deleterFirst);
        const QString id = "2027010409300012";
        m_a->create(id, "<p>Disputed</p>");
        syncBoth();
        m_a->remove(id);
        m_b->edit(id, "<p>Disputed</p><p>but still needed</p>");
        Profile *first = deleterFirst ? m_a.get() : m_b.get();
        Profile *second = deleterFirst ? m_b.get() : m_a.get();
        QVERIFY(first->sync(*m_dav).ok());
        QVERIFY(second->sync(*m_dav).ok());
        syncBoth();
        for (Profile *p : { m_a.get(), m_b.get() })
            QVERIFY2(p->plainTexts().contains("Disputed\nbut still needed"), qPrintable(p->name));
        // Beta must not even have recycled its note for a while. Alpha's count is not checked, as
        // alpha did delete a copy.
        QCOMPARE(m_b->recycled(), 0);
    }

    // A third computer moves the note while alpha deletes it, its note file
    // landing between alpha's deletion of the Markdown and that of the note
    // file: the move wins, as an edit does, and the note comes back whole.
    void movedWhileDeletedElsewhere()
    {
        const QString id = "2027010409300012";
        m_a->create(id, "<p>Buy <b>bread</b></p><p>and milk</p>");
        m_a->create("2027010409300013", "<p>Other</p>");
        syncBoth();
        m_a->remove(id);
        const QString sidecarPath = ".dudodiredur/" + id + ".json";
        // Runs just before the note file is removed. It rewrites that file with a moved position,
        // under another machine's name, so what alpha is about to remove is no longer what it
        // listed.
        m_dav->beforeRemove = [&](const QString &path) {
            if (path != sidecarPath)
                return false;
            std::optional<TSyncSidecar> moved =
                    SyncNoteFile::parseSidecar(m_dav->files[sidecarPath].body, id);
            if (moved) {
                // Both edges shift by the same amount, so the note moves and keeps its width.
                moved->content.left += 500;
                moved->content.right += 500;
                moved->machine = "gamma";
                m_dav->write(sidecarPath, SyncNoteFile::sidecarJson(*moved));
            }
            return true;
        };
        const TSyncResult r = m_a->sync(*m_dav);
        QVERIFY2(r.ok(), qPrintable(r.message));
        syncBoth();
        QCOMPARE(m_a->notes().size(), 2);
        QCOMPARE(m_a->plainText(id), QStringLiteral("Buy bread\nand milk"));
        const TNoteRow row = **TNotesStore(m_b->connection()).readRow(id);
        // The left edge was at 40 and the third computer moved it by 500.
        QCOMPARE(row.WP_L, 540);
        // Alpha had already deleted this note's Markdown, so a count of two shows that it was
        // written again.
        QCOMPARE(m_dav->filesUnder("Work/").size(), 2);
        QCOMPARE(m_dav->filesUnder(".dudodiredur/").size(), 2);
    }

    // The Markdown of a locked note is only a placeholder, so text typed into it cannot be an edit
    // of the note. It becomes a note of its own, while the locked text and its lock data stay as
    // they were.
    void lockedNoteEditedElsewhere()
    {
        const QString id = "2027010409300012";
        m_a->create(id, "<p>PIN 1234</p>");
        QVERIFY(TNotesStore(m_a->connection()).setLockData(id, "0123456789ABCDEF0123456789ABCDEF"));
        syncBoth();
        QCOMPARE(m_dav->files["Work/Locked note.md"].body, QByteArray("Locked note\n"));
        m_dav->write("Work/Locked note.md", "Locked note\n\nwhat is this?\n");
        syncBoth();
        for (Profile *p : { m_a.get(), m_b.get() }) {
            QCOMPARE(p->plainText(id), QStringLiteral("PIN 1234"));
            QCOMPARE((*TNotesStore(p->connection()).readRow(id))->LockData,
                     QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
            QVERIFY(p->plainTexts().contains(
                    "Locked note (conflicted copy, edited elsewhere)\nwhat is this?"));
        }
        // The edited placeholder has been put back as well, so the next change there is noticed
        // against a known text.
        QCOMPARE(m_dav->files["Work/Locked note.md"].body, QByteArray("Locked note\n"));
    }

    // Alpha syncs first, so its text is on the server when beta runs. Beta keeps its own text in
    // the note and turns the one from the server into a second note, whose first line names the
    // machine it came from.
    void bothChangedKeepsBoth()
    {
        const QString id = "2027010409300012";
        m_a->create(id, "<p>Meeting</p>");
        syncBoth();
        m_a->edit(id, "<p>Meeting at ten</p>");
        m_b->edit(id, "<p>Meeting at noon</p>");
        syncBoth();
        QCOMPARE(m_a->notes().size(), 2);
        for (Profile *p : { m_a.get(), m_b.get() }) {
            const QStringList texts = p->plainTexts();
            QVERIFY2(texts.contains("Meeting at noon"), qPrintable(texts.join(" / ")));
            QVERIFY2(texts.contains("Meeting at ten (conflicted copy, alpha)"),
                     qPrintable(texts.join(" / ")));
        }
        QCOMPARE(m_dav->filesUnder("Work/").size(), 2);
    }

    // Markdown holds neither position nor group, so an edit of the file must change the text and
    // leave the rest of the note's row alone.
    void markdownEditedElsewhere()
    {
        const QString id = "2027010409300012";
        m_a->create(id, "<p><b>Plan</b></p><p>step one</p>", 3, QRect(10, 20, 300, 200));
        syncBoth();
        m_dav->write("Ideas/Plan.md", "**Plan**\n\nstep one\n\n- step two\n");
        syncBoth();
        QCOMPARE(m_a->plainText(id), QStringLiteral("Plan\nstep one\nstep two"));
        // readRow() can fail or find no row; valueOr() folds both into an empty optional, which
        // the next check catches.
        const std::optional<TNoteRow> stored =
                TNotesStore(m_b->connection()).readRow(id).valueOr(std::nullopt);
        QVERIFY(stored);
        const TNoteRow &row = *stored;
        QCOMPARE(row.SkinID, 3);
        // WP_R and WP_B lie one past the edge, while a QRect built from two points includes both.
        // Here WP_R is 10 + 300 = 310, the corner is 309, and the width comes back as 309 - 10 + 1
        // = 300.
        QCOMPARE(QRect(QPoint(row.WP_L, row.WP_T), QPoint(row.WP_R - 1, row.WP_B - 1)),
                 QRect(10, 20, 300, 200));
        QCOMPARE(m_a->notes().size(), 1);
    }

    void markdownMadeElsewhere_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("group");
        QTest::newRow("in a group folder") << "Home/From the phone.md" << 2;
        QTest::newRow("at the top") << "From the phone.md" << 1;
        QTest::newRow("unknown folder") << "Garden/From the phone.md" << 1;
    }
    // A Markdown file without a note file becomes a new note. A known folder gives it its group;
    // at the top or in an unknown folder it falls back to group 1.
    void markdownMadeElsewhere()
    {
        QFETCH(QString, path);
        QFETCH(int, group);
        m_a->create("2027010409300012", "<p>Here first</p>");
        syncBoth();
        // For "Garden/From the phone.md" this makes "Garden/" before the file is put into it.
        if (path.contains('/'))
            m_dav->makeFolder(path.section('/', 0, 0) + '/');
        m_dav->write(path, "# From the phone\n\nwritten *on the bus*\n");
        syncBoth();
        QCOMPARE(m_b->notes().size(), 2);
        QVERIFY(m_b->plainTexts().contains("From the phone\nwritten on the bus"));
        QSqlQuery q(m_b->db());
        // The new note's ID is not known here, so it is found as the one that is not the first
        // note.
        q.exec("SELECT SkinID FROM Notes WHERE UniqueID <> '2027010409300012'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), group);
        // The file stays where it was made, now with its note file.
        QVERIFY(m_dav->files.contains(path));
        QCOMPARE(m_dav->filesUnder(".dudodiredur/").size(), 2);
        // Another round must find nothing new; a file taken in twice would show up as a third
        // note.
        syncBoth();
        QCOMPARE(m_a->notes().size(), 2);
    }

    void serverErrorLosesNothing_data()
    {
        QTest::addColumn<int>("failingPut");
        QTest::addColumn<int>("status");
        // Six new notes take twelve uploads, so each row stops the run before it is done, the
        // first one at its very first upload.
        QTest::newRow("5th PUT, storage full") << 5 << int(TWebDavStatus::InsufficientStorage);
        QTest::newRow("1st PUT, server error") << 1 << int(TWebDavStatus::ServerError);
        QTest::newRow("6th PUT, locked") << 6 << int(TWebDavStatus::Locked);
    }
    void serverErrorLosesNothing()
    {
        QFETCH(int, failingPut);
        QFETCH(int, status);
        for (int i = 0; i < 6; ++i)
            m_a->create(QString("20270104093000%1").arg(10 + i), QString("<p>Note %1</p>").arg(i));
        const QMap<QString, QString> before = m_a->notes();
        m_dav->failPutAt = failingPut;
        m_dav->failPutWith = TWebDavStatus(status);
        const TSyncResult failed = m_a->sync(*m_dav);
        QCOMPARE(failed.outcome, TSyncResult::Outcome::Failed);
        QCOMPARE(int(failed.status), status);
        QVERIFY(!failed.message.isEmpty());
        // A failed run may leave the server incomplete, but it must not touch the notes of the
        // computer it runs on.
        QCOMPARE(m_a->notes(), before);
        // B syncs what is there meanwhile; nothing half written becomes a note.
        QVERIFY(m_b->sync(*m_dav).ok());
        QVERIFY(m_b->notes().size() < 6);
        syncBoth();
        QCOMPARE(m_b->notes(), before);
        // The repeated run goes on from what had arrived; six of each kind means that no note was
        // uploaded a second time under another name.
        QCOMPARE(m_dav->filesUnder("Work/").size(), 6);
        QCOMPARE(m_dav->filesUnder(".dudodiredur/").size(), 6);
    }

    // The server dies after a file of a note is written and before it
    // answers, so the run never learns that the file is there.
    void cutBetweenTheTwoFiles_data()
    {
        // lostPut counts the uploads of the cut run. As the row names show, a new, moved or
        // renamed note sends its note file first and its Markdown second, while an edit under the
        // same name starts with the Markdown.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("lostPut");
        QTest::newRow("new note, its note file") << "new" << 1;
        QTest::newRow("new note, its Markdown") << "new" << 2;
        QTest::newRow("moved note, its note file") << "group" << 1;
        QTest::newRow("renamed note, its note file") << "title" << 1;
        QTest::newRow("moved note, its new Markdown") << "group" << 2;
        QTest::newRow("edited note, its Markdown") << "text" << 1;
        QTest::newRow("new note edited after the cut") << "new, edited" << 1;
        QTest::newRow("moved note edited after the cut, its new Markdown") << "group, edited" << 2;
        QTest::newRow("moved note edited after the cut, its note file") << "group, edited" << 1;
        QTest::newRow("moved note retitled after the cut") << "group, retitled" << 2;
        QTest::newRow("renamed note edited after the cut") << "title, edited" << 2;
    }
    // One run is cut at the chosen upload, beta syncs against what is left, and alpha may edit the
    // note once more. After that a normal round has to bring everything together without loss or
    // doubles.
    void cutBetweenTheTwoFiles()
    {
        QFETCH(QString, change);
        QFETCH(int, lostPut);
        const QString id = "2027010409300012";
        m_a->create("2027010409300011", "<p>Already there</p>");
        if (!change.startsWith("new"))
            m_a->create(id, "<p>Buy <b>bread</b></p><p>and milk</p>");
        syncBoth();
        // A "new" note is made only after the first round, so neither the server nor beta has
        // heard of it before the cut run.
        if (change.startsWith("new"))
            m_a->create(id, "<p>Buy <b>bread</b></p><p>and milk</p>");
        else if (change.startsWith("group"))
            QVERIFY(TNotesStore(m_a->connection()).setGroup(id, 2));
        else if (change.startsWith("title"))
            m_a->edit(id, "<p>Buy <b>cheese</b></p><p>and milk</p>");
        else
            m_a->edit(id, "<p>Buy <i>bread</i></p><p>and honey</p>");
        QMap<QString, QString> before = m_a->notes();
        // The upload is stored but its answer is lost, and the server is offline from then on,
        // until the test sets it back. The run therefore ends in a network error.
        m_dav->losePutAnswerAt = lostPut;
        const TSyncResult failed = m_a->sync(*m_dav);
        QCOMPARE(failed.outcome, TSyncResult::Outcome::Failed);
        QCOMPARE(failed.status, TWebDavStatus::NetworkError);
        QCOMPARE(m_a->notes(), before);
        m_dav->offline = false;
        // B first, while the note is still cut on the server: it takes
        // nothing half written for a note, and deletes nothing.
        QVERIFY(m_b->sync(*m_dav).ok());
        // Beta may hold one or two notes here, depending on how much of the note has arrived; a
        // third would be half of a note taken for a whole one.
        QVERIFY(m_b->notes().size() <= 2);
        if (change == "new, edited") {
            // What the cut run sent stays, as a copy beside the note.
            m_a->edit(id, "<p>Buy <b>bread</b></p><p>and butter</p>");
            syncBoth();
            // The note that was there, the edited note and the copy of what the cut run had sent.
            // The checks at the end expect two notes, so this row returns before them.
            QCOMPARE(m_b->plainTexts().size(), 3);
            QVERIFY(m_b->plainTexts().contains("Buy bread\nand butter"));
            QVERIFY(m_b->plainTexts().contains("Buy bread (conflicted copy, alpha)\nand milk"));
            return;
        }
        // Edited again before the next run: that run finishes the move with
        // the new text, and the note stays one note.
        if (change.endsWith(", edited"))
            m_a->edit(id,
                      change.startsWith("title") ? "<p>Buy <b>cheese</b></p><p>and butter</p>"
                                                 : "<p>Buy <b>bread</b></p><p>and butter</p>");
        else if (change.endsWith(", retitled"))
            m_a->edit(id, "<p>Buy <b>rolls</b></p><p>and milk</p>");
        // Taken again because some rows have just edited the note; beta has to end up with this
        // later state.
        before = m_a->notes();
        syncBoth();
        QCOMPARE(m_b->notes(), before);
        QCOMPARE(m_b->notes().value(id), before.value(id));
        QCOMPARE(m_dav->filesUnder(".dudodiredur/").size(), 2);
        // Work and Home are added up because the row decides where the note ends. Two in all means
        // that its old file is gone.
        QCOMPARE(m_dav->filesUnder("Work/").size() + m_dav->filesUnder("Home/").size(), 2);
    }

    // A download that fails must leave the old note whole, and must not be remembered as done: the
    // next round has to fetch the same version again.
    void failedDownloadLeavesTheNote()
    {
        const QString id = "2027010409300012";
        m_a->create(id, "<p>Old</p>");
        syncBoth();
        m_a->edit(id, "<p>New</p>");
        QVERIFY(m_a->sync(*m_dav).ok());
        m_dav->failGetOf = ".md";
        const TSyncResult failed = m_b->sync(*m_dav);
        QCOMPARE(failed.outcome, TSyncResult::Outcome::Failed);
        QCOMPARE(failed.status, TWebDavStatus::ServerError);
        QCOMPARE(m_b->plainText(id), QStringLiteral("Old"));
        m_dav->failGetOf.clear();
        syncBoth();
        QCOMPARE(m_b->plainText(id), QStringLiteral("New"));
    }

    // Several runs fail in a row while alpha goes on changing notes. No failure may lose or settle
    // a pending change; once the server is back, one round has to bring over the final state.
    void offlineForDays()
    {
        m_a->create("2027010409300012", "<p>Stays</p>");
        m_a->create("2027010409300013", "<p>Goes</p>");
        m_a->create("2027010409300014", "<p>Changes</p>", 2);
        syncBoth();
        m_dav->offline = true;
        m_a->edit("2027010409300014", "<p>Changes, day one</p>");
        QCOMPARE(m_a->sync(*m_dav).status, TWebDavStatus::NetworkError);
        m_a->remove("2027010409300013");
        m_a->create("2027010409300015", "<p>New on day two</p>", 3);
        QVERIFY(!m_a->sync(*m_dav).ok());
        m_a->edit("2027010409300014", "<p>Changes, day three</p>");
        // By now the note has new text, a new title and a new group, none of which has reached the
        // server.
        QVERIFY(TNotesStore(m_a->connection()).setGroup("2027010409300014", 3));
        m_a->restoreNewest("2027010409300016");
        QVERIFY(!m_a->sync(*m_dav).ok());
        m_dav->offline = false;
        syncBoth();
        // The order counts in this comparison: the restored "Goes" is last, after the note made on
        // day two, because it returns as another note than the one deleted.
        QCOMPARE(m_b->plainTexts(),
                 QStringList({ "Stays", "Changes, day three", "New on day two", "Goes" }));
        // Beta still recycles its old copy of "Goes", as the original note is gone.
        QCOMPARE(m_b->recycled(), 1);
        QVERIFY(m_dav->files.contains("Ideas/Changes, day three.md"));
        // The file to remove is the one from the last run that worked, under a title and a group
        // the note no longer has.
        QVERIFY(!m_dav->files.contains("Home/Changes.md"));
    }

    // The listing beta works from is out of date by the time it uploads. The run must neither
    // overwrite the phone's text nor fail: beta's text stays the note and the phone's becomes a
    // copy.
    void changedJustBeforeTheUpload()
    {
        const QString id = "2027010409300012";
        m_a->create(id, "<p>Meeting</p>");
        syncBoth();
        m_b->edit(id, "<p>Meeting</p><p>from beta</p>");
        // Between beta's listing and its upload the phone edits the file.
        m_dav->beforePut = [&](const QString &path) {
            if (!path.endsWith(".md"))
                return false;
            m_dav->write(path, "Meeting\n\nfrom the phone\n");
            return true;
        };
        QVERIFY(m_b->sync(*m_dav).ok());
        syncBoth();
        for (Profile *p : { m_a.get(), m_b.get() }) {
            const QStringList texts = p->plainTexts();
            QVERIFY2(texts.contains("Meeting\nfrom beta"), qPrintable(texts.join(" / ")));
            QVERIFY2(texts.contains("Meeting (conflicted copy, edited elsewhere)\nfrom the phone"),
                     qPrintable(texts.join(" / ")));
        }
    }

    // Someone deletes the folder of note files while the Markdown stays. That is not a deletion of
    // notes: each Markdown file is matched to the note already known for it and the note files are
    // written again.
    void noteFilesTidiedAway()
    {
        m_a->create("2027010409300012", "<p>One</p>");
        m_a->create("2027010409300013", "<p>Two</p>", 2);
        syncBoth();
        m_dav->removeFolder(".dudodiredur/");
        // An edit made at the same time, without a note file beside it, still has to reach its own
        // note and not start a new one.
        m_dav->write("Home/Two.md", "Two, edited on the phone\n");
        syncBoth();
        QCOMPARE(m_b->notes().size(), 2);
        QCOMPARE(m_b->recycled(), 0);
        QCOMPARE(m_b->plainText("2027010409300013"), QStringLiteral("Two, edited on the phone"));
        QCOMPARE(m_dav->filesUnder(".dudodiredur/").size(), 2);
    }

    void damagedNoteFile()
    {
        const QString id = "2027010409300012";
        m_a->create(id, "<p>Sound</p>");
        m_a->create("2027010409300013", "<p>Other</p>");
        syncBoth();
        // Does not parse as JSON. Alpha's edit of the same note must replace it with a sound note
        // file.
        m_dav->write(".dudodiredur/" + id + ".json", "{ not json");
        m_a->edit(id, "<p>Sound</p><p>and edited</p>");
        syncBoth();
        QCOMPARE(m_b->plainText(id), QStringLiteral("Sound\nand edited"));
        QVERIFY(SyncNoteFile::parseSidecar(m_dav->files[".dudodiredur/" + id + ".json"].body, id));
        // One from a later program, and a new Markdown file: neither stops the sync.
        m_dav->write(".dudodiredur/2027010409300099.json", "{\"format\": 2}");
        m_dav->write("Work/Phone.md", "Phone\n");
        syncBoth();
        // Two notes from the start and the phone's one. The file with format 2 has not become a
        // note.
        QCOMPARE(m_b->notes().size(), 3);
    }

    // Every file missing at once is taken for a loss on the server and not for eight deletions.
    // The run deletes nothing here and says so in its message, and the notes are uploaded again.
    void serverLostEverything()
    {
        for (int i = 0; i < 8; ++i)
            m_a->create(QString("20270104093000%1").arg(10 + i), QString("<p>Note %1</p>").arg(i));
        syncBoth();
        m_dav->files.clear();
        // Only the root folder is left, as on an empty server.
        m_dav->folders = { { QString(), 1 } };
        const TSyncResult r = m_b->sync(*m_dav);
        QVERIFY(r.ok());
        QCOMPARE(r.deletedHere, 0);
        QVERIFY(!r.message.isEmpty());
        QCOMPARE(m_b->notes().size(), 8);
        QCOMPARE(m_b->recycled(), 0);
        syncBoth();
        QCOMPARE(m_dav->filesUnder("Work/").size(), 8);
        // One note deleted elsewhere is still a deletion.
        m_a->remove("2027010409300010");
        syncBoth();
        QCOMPARE(m_b->notes().size(), 7);
        QCOMPARE(m_b->recycled(), 1);
    }

    void namesOfFiles_data()
    {
        // The name comes from the first line that is not blank. Characters that file systems
        // refuse become dashes, leading dots go, and a text with nothing usable is called Note.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Shopping\nbread"
                               << "Work/Shopping.md";
        QTest::newRow("slashes") << "a/b\\c: d?"
                                 << "Work/a-b-c- d-.md";
        QTest::newRow("leading dots") << "..hidden"
                                      << "Work/hidden.md";
        QTest::newRow("empty first lines") << "\n\n  \nThird"
                                           << "Work/Third.md";
        QTest::newRow("empty") << ""
                               << "Work/Note.md";
        // The tab turns into a space and the other control character is dropped.
        QTest::newRow("control characters") << QString("tab\there\x01") << "Work/tab here.md";
        // Names are cut at 60 characters, before the extension.
        QTest::newRow("long") << QString(100, 'x') << "Work/" + QString(60, 'x') + ".md";
        QTest::newRow("dot dot") << ".."
                                 << "Work/Note.md";
        // Windows reserves this name for a device, even with an extension; the underscore makes it
        // an ordinary one.
        QTest::newRow("device name") << "Con"
                                     << "Work/Con_.md";
    }
    void namesOfFiles()
    {
        QFETCH(QString, text);
        QFETCH(QString, file);
        m_a->create("2027010409300012", html(text));
        QVERIFY(m_a->sync(*m_dav).ok());
        QCOMPARE(m_dav->filesUnder("Work/"), QStringList { file });
    }

    void sameTitlesGetTheirOwnFiles()
    {
        m_a->create("2027010409300012", "<p>Todo</p><p>one</p>");
        m_a->create("2027010409300013", "<p>todo</p><p>two</p>");
        m_b->create("2027010409300014", "<p>Todo</p><p>three</p>");
        syncBoth();
        QCOMPARE(m_dav->filesUnder("Work/"),
                 QStringList({ "Work/Todo (3).md", "Work/Todo.md", "Work/todo (2).md" }));
        QCOMPARE(m_b->notes().size(), 3);
    }

    // Starts a second run of the same engine from inside the first one. It has to be refused at
    // once, without a request and without waiting, since waiting for the first run here would
    // never end.
    void oneRunAtATime()
    {
        m_a->create("2027010409300012", "<p>Once</p>");
        TSyncResult second;
        m_dav->beforePut = [&](const QString &) {
            second = m_a->engine->run(*m_dav);
            return true;
        };
        QVERIFY(m_a->sync(*m_dav).ok());
        QCOMPARE(second.outcome, TSyncResult::Outcome::Failed);
        QCOMPARE(second.requests, 0);
        QVERIFY(m_b->sync(*m_dav).ok());
        QCOMPARE(m_b->notes(), m_a->notes());
    }

    // A Qt database connection may be used only in the thread that opened it, so the run cannot
    // borrow the profile's own.
    void runsOnAWorkerThread()
    {
        m_a->create("2027010409300012", "<p>Threaded</p>");
        TSyncResult result;
        std::unique_ptr<QThread> worker(
                QThread::create([&] { result = m_a->engine->run(*m_dav); }));
        worker->start();
        // Blocks this thread without turning its event loop; a run that needed that loop to go on
        // would time out here.
        QVERIFY(worker->wait(20000));
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(result.uploaded, 1);
        QVERIFY(m_dav->files.contains("Work/Threaded.md"));
        // The thread's connection is gone with it; this one still works.
        QCOMPARE(m_a->integrity(), QStringLiteral("ok"));
    }

    // Text can be typed after the run has decided to replace a note. The engine asks the window to
    // save first and must then look at the note again, or the typed text would be overwritten.
    void typingDuringTheRunIsKept()
    {
        const QString id = "2027010409300012";
        m_a->create(id, "<p>First</p>");
        syncBoth();
        m_a->edit(id, "<p>From alpha</p>");
        QVERIFY(m_a->sync(*m_dav).ok());
        // The window of beta saves what was typed just before the write.
        m_b->windows.onSaveNote = [&](const QString &note) {
            QVERIFY(TNotesStore(m_b->connection()).saveText(note, html("Typed on beta").toUtf8()));
        };
        QVERIFY(m_b->sync(*m_dav).ok());
        QCOMPARE(m_b->plainText(id), QStringLiteral("Typed on beta"));
        // Otherwise the runs below would store the typed text again at their next write.
        m_b->windows.onSaveNote = nullptr;
        syncBoth();
        for (Profile *p : { m_a.get(), m_b.get() }) {
            QVERIFY(p->plainTexts().contains("Typed on beta"));
            // The text from the server is not lost either: it becomes a copy that names alpha, the
            // machine it came from.
            QVERIFY(p->plainTexts().contains("From alpha (conflicted copy, alpha)"));
        }
    }
};

DD_TEST_MAIN(TestSyncEngine)
#include "tst_sync_engine.moc"
