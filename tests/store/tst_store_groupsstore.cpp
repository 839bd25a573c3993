/*
 * Checks how note groups are stored, ordered, counted and repaired in the Groups table, and how
 * the active ones become Control Panel entries. Each test gets a fresh database in a temporary
 * folder of its own, writes groups through the store and reads them back through its different
 * queries. The later tests go one layer up: they write skin folders beside the database and load
 * the active groups with their page numbers and pictures. A fixed numbering ties group, skin
 * folder, image index and colour together, so a mix-up between groups shows as a wrong value.
 */
#include "SkinFixture.h"
#include "TestMain.h"
#include "appearance/uNoteGroupData.h"
#include "store/uDatabase.h"
#include "store/uGroupsStore.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace SkinFixture;

// Tests create their own TGroupsStore on the shared connection. The store works on what init()
// opened, so it must not be used after cleanup() has removed that connection.
class TestGroupsStore : public QObject
{
    Q_OBJECT
    static constexpr auto Connection = "groupsStoreTest";
    const TestEnvironment &m_env = TestMain::environment();
    // Holds the database file and, in the picture tests, the skins folder. Resetting it deletes
    // both.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Looks the connection up by name on each call, so no handle is left behind to outlive it.
    QSqlDatabase db() const { return QSqlDatabase::database(Connection); }

    // A group whose display position is order and whose skin folder is
    // "skin<id>".
    static TGroupRecord group(int id, int order, const QString &name, bool active = true,
                              int members = 0)
    {
        TGroupRecord g;
        g.ID = id;
        g.OrderNumber = order;
        g.Name = name;
        g.CustomName = name;
        g.IsActive = active;
        g.GroupMembersCount = members;
        g.SkinFolder = QString("skin%1").arg(id);
        // Derived from the id so that it can be foretold: group 5 has image index 15.
        g.ImgIdx1 = 10 + id;
        g.FontName = "DejaVu Sans";
        return g;
    }

    // Adds active groups with ids from 100, positions from 0 and names from G0. With a count of 8
    // the ids run from 100 to 107 and the last group is G7 at position 7.
    void addGroups(int count)
    {
        TGroupsStore store(db());
        for (int i = 0; i < count; ++i) {
            const TStoreResult<void> appended =
                    store.appendGroup(group(100 + i, i, QString("G%1").arg(i)));
            QVERIFY2(appended, qPrintable(appended.errorText()));
        }
    }

    // Takes any list whose items have an ID, since the store returns different record types from
    // its queries. The order is kept, so comparing the result also checks the sorting.
    static QList<int> ids(const auto &list)
    {
        QList<int> result;
        for (const auto &item : list)
            result << item.ID;
        return result;
    }

private slots:
    void init()
    {
        // The XXXXXX part is replaced by a unique ending, which keeps the runs apart.
        m_dir = std::make_unique<QTemporaryDir>(m_env.root() + "/run-XXXXXX");
        QVERIFY(m_dir->isValid());
        const Database::OpenResult opened =
                Database::OpenDatabase(Connection, m_dir->filePath("notes.data"));
        QCOMPARE(opened.status, Database::OpenStatus::Opened);
    }

    // The order matters: the connection is closed, then removed, and only then is the folder with
    // its file deleted. The handle from db() is a temporary and is gone before removeDatabase().
    void cleanup()
    {
        db().close();
        QSqlDatabase::removeDatabase(Connection);
        m_dir.reset();
    }

    // Writes one record with a separate value for most fields and reads each back, so a swapped or
    // forgotten column shows up.
    void recordRoundTrips()
    {
        TGroupsStore store(db());
        TGroupRecord written = group(3, 2, "Red", false, 4);
        written.Height = 300;
        written.Width = 410;
        written.FontColor = 0x0000FF;
        written.FontSize = 12;
        written.Transparency = 10;
        written.ShowOnStartup = false;
        written.StayOnTop = false;
        written.ImgIdx2 = 7;
        written.Param1 = TGroupsStore::SeenNew;
        QVERIFY(store.appendGroup(written));

        const std::optional<TGroupRecord> read = store.groupById(3);
        QVERIFY(read);
        // AutoID was not set by the test. The engine assigns it on insert.
        QVERIFY(read->AutoID > 0);
        QCOMPARE(read->Name, QString("Red"));
        QCOMPARE(read->Height, 300);
        QCOMPARE(read->Width, 410);
        QCOMPARE(read->FontName, QString("DejaVu Sans"));
        QCOMPARE(read->FontColor, 0x0000FF);
        QCOMPARE(read->FontSize, 12);
        QCOMPARE(read->Transparency, 10);
        QCOMPARE(read->ShowOnStartup, false);
        QCOMPARE(read->StayOnTop, false);
        QCOMPARE(read->IsActive, false);
        QCOMPARE(read->OrderNumber, 2);
        QCOMPARE(read->ImgIdx1, 13);
        QCOMPARE(read->ImgIdx2, 7);
        QCOMPARE(read->GroupMembersCount, 4);
        QCOMPARE(read->SkinFolder, QString("skin3"));
        // SeenNew is stored as the plain number 2, so changing the constant would change the
        // meaning of existing rows.
        QCOMPARE(read->Param1, 2);
        // An id that is not in the table gives an empty optional, here and for the skin folder
        // below.
        QVERIFY(!store.groupById(4));
        QCOMPARE(store.skinFolderOf(3), std::optional<QString>("skin3"));
        QCOMPARE(store.skinFolderOf(4), std::nullopt);
    }

    void namesAreBoundAndCut()
    {
        TGroupsStore store(db());
        QVERIFY(store.appendGroup(group(1, 0, "Yellow")));
        // If the name were pasted into the SQL, its quotes would end the string early. As a bound
        // value it comes back unchanged.
        const QString tricky = "O'Brien\"; DROP TABLE Groups; --";
        QVERIFY(store.setCustomName(1, tricky));
        QCOMPARE(store.groupById(1)->CustomName, tricky);
        // Names are cut to 64 characters: 80 go in, the first 64 come back, and the call still
        // succeeds.
        QVERIFY(store.setCustomName(1, QString(80, 'n')));
        QCOMPARE(store.groupById(1)->CustomName, QString(64, 'n'));
    }

    // The groups are inserted out of order. By position they are 3, 5, 1, 6, and group 3 is
    // inactive, so the active list is 5, 1, 6.
    void activeGroupsComeInDisplayOrder()
    {
        TGroupsStore store(db());
        QVERIFY(store.appendGroup(group(1, 2, "Yellow")));
        QVERIFY(store.appendGroup(group(3, 0, "Red", false, 5)));
        QVERIFY(store.appendGroup(group(5, 1, "Blue", true, 2)));
        QVERIFY(store.appendGroup(group(6, 3, "Green", true, 0)));

        QCOMPARE(ids(store.activeGroupsInOrder().value()), (QList<int> { 5, 1, 6 }));
        QCOMPARE(store.activeGroupsInOrder().value().first().SkinFolder, QString("skin5"));
        QCOMPARE(store.activeGroupsInOrder().value().first().ImgIdx1, 15);
        QCOMPARE(ids(store.allGroupsInOrder()), (QList<int> { 3, 5, 1, 6 }));
        // Only an active group with members is offered: 3 has five but is inactive, while 1 and 6
        // are empty.
        QCOMPARE(ids(store.groupsForSearch()), (QList<int> { 5 }));
        QCOMPARE(ids(store.activeGroupInfos()).size(), 3);

        QCOMPARE(store.groupInfo(5)->GroupMembersCount, 2);
        QCOMPARE(store.groupInfo(5)->CustomName, QString("Blue"));
        QVERIFY(!store.groupInfo(3)); // not listed on the Control Panel

        // Each id gets its place in the list as its number, counted from 0, so group 5 in fourth
        // place ends with 3. Inactive groups are numbered too.
        QVERIFY(store.setOrderNumbers({ 6, 3, 1, 5 }));
        QCOMPARE(ids(store.allGroupsInOrder()), (QList<int> { 6, 3, 1, 5 }));
        QCOMPARE(store.groupById(5)->OrderNumber, 3);
    }

    // When groups exist but none is active, asking for the active ones switches them all on and
    // returns them in display order.
    void noActiveGroupIsRepaired()
    {
        TGroupsStore store(db());
        QVERIFY(store.appendGroup(group(1, 1, "Yellow", false)));
        QVERIFY(store.appendGroup(group(2, 0, "Orange", false)));
        QCOMPARE(ids(store.activeGroupsInOrder().value()), (QList<int> { 2, 1 }));
        // The repair is written to the table and is not merely part of the returned list.
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM Groups WHERE IsActive = 1"), 2);

        // With no groups at all there is nothing to switch on. The result is an empty list and not
        // an error.
        QSqlQuery(db()).exec("DELETE FROM Groups");
        const TStoreResult<QList<TActiveGroup>> none = store.activeGroupsInOrder();
        QVERIFY(none.ok());
        QVERIFY(none->isEmpty());
    }

    // The groups start with a stored count of 9, which is wrong. Counting looks at the notes
    // themselves, and recountMembers() then writes the true numbers, 2 and 0, into the table. The
    // note of group 7 adds to neither.
    void notesOfAGroupAreCounted()
    {
        TGroupsStore store(db());
        QVERIFY(store.appendGroup(group(1, 0, "Yellow", true, 9)));
        QVERIFY(store.appendGroup(group(3, 1, "Red", true, 9)));
        QVERIFY(addNote(db(), "a", 1));
        QVERIFY(addNote(db(), "b", 1));
        QVERIFY(addNote(db(), "c", 7));
        QCOMPARE(store.countNotesOfGroup(1), 2);
        QCOMPARE(store.countNotesOfGroup(3), 0);
        QVERIFY(store.recountMembers());
        QCOMPARE(store.groupById(1)->GroupMembersCount, 2);
        QCOMPARE(store.groupById(3)->GroupMembersCount, 0);
    }

    // The index counts from 0, the page from 1. Up to 8 groups share one page. With more, the
    // first page holds 7 and the following ones up to 8: indexes 0 to 6, 7 to 14, 15 to 22, and 23
    // starts page 4.
    void pageOfIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("page");
        QTest::newRow("first of 9") << 0 << 9 << 1;
        QTest::newRow("7th of 9") << 6 << 9 << 1;
        QTest::newRow("8th of 8 fits on one page") << 7 << 8 << 1;
        QTest::newRow("8th of 9") << 7 << 9 << 2;
        QTest::newRow("15th of 15") << 14 << 15 << 2;
        QTest::newRow("16th of 16") << 15 << 16 << 3;
        QTest::newRow("23rd of 24") << 22 << 24 << 3;
        QTest::newRow("24th of 24") << 23 << 24 << 4;
    }

    void pageOfIndex()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, page);
        QCOMPARE(int(ControlPanelPageOf(index, count)), page);
    }

    void activeGroupsGetPagesAndPictures_data()
    {
        QTest::addColumn<int>("groups");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("8 groups") << 8 << QList<int> { 1, 1, 1, 1, 1, 1, 1, 1 };
        // The ninth group moves two entries to page 2, not one, because the first page drops from
        // 8 places to 7.
        QTest::newRow("9 groups") << 9 << QList<int> { 1, 1, 1, 1, 1, 1, 1, 2, 2 };
        QTest::newRow("15 groups")
                << 15 << QList<int> { 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2 };
        QTest::newRow("16 groups")
                << 16 << QList<int> { 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3 };
    }

    // Compares the loaded entries with values worked out from the loop index, including the page
    // list of the data row.
    void activeGroupsGetPagesAndPictures()
    {
        QFETCH(int, groups);
        QFETCH(QList<int>, pages);

        const QString skins = m_dir->filePath("skins/");
        addGroups(groups);
        // The folder names must match those that group() stored. The red part grows by 10 with
        // each group, so a picture loaded from the wrong folder has the wrong colour.
        for (int i = 0; i < groups; ++i)
            QVERIFY(writeSkin(skins, QString("skin%1").arg(100 + i), QByteArray(),
                              QColor(10 * i, 100, 200)));

        TGroupsStore store(db());
        QStringList problems;
        const QList<TNoteGroupData> data = loadActiveGroups(store, skins, &problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QCOMPARE(data.size(), groups);
        QList<int> gotPages;
        for (int i = 0; i < data.size(); ++i) {
            gotPages << data[i].Page;
            QCOMPARE(data[i].GroupID, 100 + i);
            QCOMPARE(data[i].Caption, QString("G%1").arg(i));
            // The image index is 10 plus the id, and the ids start at 100.
            QCOMPARE(data[i].ImageIndex, 110 + i);
            QCOMPARE(data[i].NormalPicture.pixelColor(3, 3), QColor(10 * i, 100, 200));
            // The hover picture is the normal one lightened by a factor of 1.2. Comparing rgb()
            // reduces both colours to 8 bits per channel, as QColor itself keeps finer steps than
            // a pixel does.
            QCOMPARE(data[i].HoverPicture.pixelColor(3, 3).rgb(),
                     QColor(10 * i, 100, 200).lighter(120).rgb());
        }
        QCOMPARE(gotPages, pages);
    }

    // No skins folder is written here. The group still appears in the list, with a null picture,
    // and the one group adds two entries to the problems.
    void missingPanelPicturesAreReported()
    {
        TGroupsStore store(db());
        QVERIFY(store.appendGroup(group(1, 0, "Yellow")));
        QStringList problems;
        const QList<TNoteGroupData> data =
                loadActiveGroups(store, m_dir->filePath("skins/"), &problems);
        QCOMPARE(data.size(), 1);
        QVERIFY(data.first().NormalPicture.isNull());
        QCOMPARE(problems.size(), 2);
    }
};

DD_TEST_MAIN(TestGroupsStore)
#include "tst_store_groupsstore.moc"
