/*
 * Checks how skin folders on disk become rows of the Groups table and how the note and shadow
 * pictures of a group are then loaded. Each test gets an empty skins folder and a new database in
 * its own temporary folder, writes small one-colour skins there, scans them and compares the
 * store, the raw tables and the loaded images. A second scan on the same objects stands for a
 * rescan, while restart() builds the objects anew on the same files. The font tests near the end
 * mostly call plain functions with made-up font lists.
 */
#include "ProgramData.h"
#include "SkinFixture.h"
#include "TestMain.h"
#include "appearance/uSkinFont.h"
#include "appearance/uSkinIni.h"
#include "appearance/uSkinsAndGroupsData.h"
#include "i18n/uLanguage.h"
#include "i18n/uLanguageFile.h"

#include <QFontDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace SkinFixture;

namespace {
// Each skin is painted in one of these, so the colour of a loaded picture tells which folder it
// came from.
const QColor Yellow(255, 240, 120);
const QColor Red(220, 40, 40);
const QColor Blue(60, 90, 220);
} // namespace

class TestSkinsAndGroupsData : public QObject
{
    Q_OBJECT
    const TestEnvironment &m_env = TestMain::environment();
    // The order matters for destruction, which runs backwards: skins, program data, paths, then
    // the folder with the database file.
    std::unique_ptr<QTemporaryDir> m_dir;
    TFilesAndPaths m_paths;
    std::unique_ptr<TProgramData> m_data;
    std::unique_ptr<TSkinsAndGroupsData> m_skins;

    QString skinsFolder() const { return m_paths.SkinsFolder; }
    QSqlDatabase db() const { return m_data->database(); }
    // The store is returned by value. Changes made through one copy show up in another because
    // they are written to the database, which the rescan tests rely on.
    TGroupsStore store() const { return m_skins->groups(); }

    // A new start of the program on the same database and skins folder.
    void restart()
    {
        // The skins object goes before the program data it was built on, and the old program data
        // goes before the new one opens the same database file.
        m_skins.reset();
        m_data.reset();
        m_data = std::make_unique<TProgramData>(m_paths);
        QCOMPARE(m_data->OpenDatabase().status, Database::OpenStatus::Opened);
        m_skins = std::make_unique<TSkinsAndGroupsData>(*m_data);
    }

    // A failing QVERIFY leaves just this helper; the calling test is marked as failed but runs on.
    // Tests that expect an error or a problem call ScanSkinFolders() themselves.
    void scanOk()
    {
        const TSkinScanResult result = m_skins->ScanSkinFolders();
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY2(result.problems.isEmpty(), qPrintable(result.problems.join('\n')));
    }

    int groupCount() const { return scalar(db(), "SELECT COUNT(*) FROM Groups"); }

    // The given lines land directly below the [GROUPS] header and so become keys of that section.
    // The language stays active until cleanup() unloads it. A null string is returned when loading
    // fails.
    QString loadLanguage(const QByteArray &groupsSection)
    {
        const QString file = m_dir->filePath("test-language.ini");
        writeText(file,
                  "[General]\nType=QZ7 DudodiRedur Language "
                  "File\nLanguageID=2\n\n[GROUPS]\nDescription=Group names\n"
                          + groupsSection);
        return ActiveLanguage().load(file) ? file : QString();
    }

    // Everything about the stored groups that a failed scan must not change.
    QStringList groupsSnapshot() const
    {
        QStringList rows;
        QSqlQuery q(db());
        // Sorting by ID makes two snapshots comparable row by row, and SELECT * takes in columns
        // added later without a change here.
        q.exec("SELECT * FROM Groups ORDER BY ID");
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join('|');
        }
        return rows;
    }

private slots:
    // Qt Test calls this before every test function and again for every data row, so no row sees
    // the groups or files of another.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>(m_env.root() + "/run-XXXXXX");
        QVERIFY(m_dir->isValid());
        m_paths = ComputePaths(m_dir->filePath("program"));
        m_paths.DatabaseFile = m_dir->filePath("notes.data");
        QVERIFY(QDir().mkpath(skinsFolder()));
        // Several tests delete folders recursively below the skins folder, so it must really lie
        // inside the temporary folder.
        QVERIFY(m_paths.SkinsFolder.startsWith(m_dir->path()));
        restart();
    }

    void cleanup()
    {
        // The active language outlives the test objects and would otherwise translate the group
        // names of the next test.
        ActiveLanguage().unload();
        m_skins.reset();
        m_data.reset();
        // Last, because this deletes the database file that the program data had open until the
        // line above.
        m_dir.reset();
    }

    void newGroupTakesTheSkinsValues_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("customName");
        QTest::addColumn<int>("fontColor");
        QTest::addColumn<int>("fontSize");

        QTest::newRow("all keys") << skinIni(3, "Red",
                                             "FontColor=255\nFontSize=12\nFontName=#Arial#\n")
                                  << "Red"
                                  << "Red" << 255 << 12;
        // A key that is left out takes a default: font size 10 here, font colour 0 in the next
        // row. A key with a malformed value is another matter and stops the scan, see
        // wronglyInstalledSkinStopsTheScan().
        QTest::newRow("no font size") << skinIni(3, "Red", "FontColor=16711680\n") << "Red"
                                      << "Red" << 16711680 << 10;
        QTest::newRow("no font colour") << skinIni(3, "Red", "FontSize=9\n") << "Red"
                                        << "Red" << 0 << 9;
        // Without a Name key the two names differ: Name becomes "0" while CustomName becomes
        // "Unknown".
        QTest::newRow("no name") << skinIni(3, QByteArray()) << "0"
                                 << "Unknown" << 0 << 10;
        // Section and key names in lower case must be found as well.
        QTest::newRow("keys in any case")
                << QByteArray("[skin]\nid=3\nname=Red\nfontsize=14\n") << "Red"
                << "Red" << 0 << 14;
    }

    void newGroupTakesTheSkinsValues()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, name);
        QFETCH(QString, customName);
        QFETCH(int, fontColor);
        QFETCH(int, fontSize);

        QVERIFY(writeSkin(skinsFolder(), "red", ini, Red));
        scanOk();

        const std::optional<TGroupRecord> group = store().groupById(3);
        QVERIFY(group);
        QCOMPARE(group->Name, name);
        QCOMPARE(group->CustomName, customName);
        QCOMPARE(group->FontColor, fontColor);
        QCOMPARE(group->FontSize, fontSize);
        QCOMPARE(group->SkinFolder, QString("red"));
        // A new group takes its ID as its order number; once the user has sorted the groups the
        // two are independent.
        QCOMPARE(group->OrderNumber, 3);
        QCOMPARE(group->Height, 250);
        QCOMPARE(group->Width, 250);
        QCOMPARE(group->Transparency, 0);
        QVERIFY(group->IsActive);
        QVERIFY(group->ShowOnStartup);
        QVERIFY(group->StayOnTop);
        QCOMPARE(group->GroupMembersCount, 0);
        // A group met for the first time is marked SeenNew; a later scan turns that into
        // SeenKnown, see rescanKeepsWhatTheUserChanged().
        QCOMPARE(group->Param1, int(TGroupsStore::SeenNew));
        // The exact font depends on what the machine has installed, so it is compared in
        // newGroupFontFollowsTheSystem() instead.
        QVERIFY(!group->FontName.isEmpty());
    }

    void onlyFoldersWithSkinIniBecomeGroups()
    {
        QVERIFY(writeSkin(skinsFolder(), "yellow", skinIni(1, "Yellow"), Yellow));
        // This entry and the next two must be passed over: a folder without an ini text, a folder
        // whose name starts with a dot although its ini is valid, and a plain file. scanOk() also
        // requires that none of them is reported as a problem.
        QVERIFY(writeSkin(skinsFolder(), "leftover", QByteArray(), Red));
        QVERIFY(writeSkin(skinsFolder(), ".hidden", skinIni(9, "Hidden"), Blue));
        QVERIFY(writeText(skinsFolder() + "ControlPanel0.png", "not a folder"));
        scanOk();

        QCOMPARE(groupCount(), 1);
        QCOMPARE(scalar(db(), "SELECT ID FROM Groups"), 1);
        QVERIFY(!m_skins->noSkins());
    }

    void removedFolderDeletesItsGroupButNotItsNotes()
    {
        QVERIFY(writeSkin(skinsFolder(), "yellow", skinIni(1, "Yellow"), Yellow));
        QVERIFY(writeSkin(skinsFolder(), "red", skinIni(3, "Red"), Red));
        scanOk();
        QVERIFY(addNote(db(), "2026010100000001", 3));
        QVERIFY(addNote(db(), "2026010100000002", 3));
        QVERIFY(m_skins->LoadNoteSkin(3));
        QCOMPARE(m_skins->noteBackgroundColor(), Red);

        // The folder disappears between two program starts, so the group row left in the database
        // is all that still knows about it.
        QVERIFY(QDir(skinsFolder() + "red").removeRecursively());
        restart();
        scanOk();

        QVERIFY(!store().groupById(3));
        QCOMPARE(groupCount(), 1);
        // The notes keep SkinID 3 although no group has that number any more, so nothing the user
        // wrote is lost with a skin.
        QCOMPARE(scalar(db(), "SELECT COUNT(*) FROM Notes WHERE SkinID = 3"), 2);
        QString error;
        QVERIFY2(m_skins->LoadNoteSkin(3, &error), qPrintable(error));
        // The remembered ID is the one asked for, not that of the group whose pictures are used in
        // its place. A repeated request for group 3 can therefore be recognised as already loaded.
        QCOMPARE(m_skins->loadedNoteSkinId(), quint16(3));
        QCOMPARE(m_skins->noteBackgroundColor(), Yellow);
    }

    void rescanForgetsTheLoadedSkin()
    {
        // After a restore the same module scans again; a group that is gone
        // must not go on being drawn from its old pictures.
        QVERIFY(writeSkin(skinsFolder(), "yellow", skinIni(1, "Yellow"), Yellow));
        QVERIFY(writeSkin(skinsFolder(), "red", skinIni(3, "Red"), Red));
        scanOk();
        QVERIFY(m_skins->LoadNoteSkin(3));
        QVERIFY(QDir(skinsFolder() + "red").removeRecursively());
        scanOk();
        // Had the ID survived the scan, the next call for group 3 would count as already loaded
        // and keep the red pictures.
        QCOMPARE(m_skins->loadedNoteSkinId(), TSkinsAndGroupsData::NothingLoaded);
        QVERIFY(m_skins->LoadNoteSkin(3));
        QCOMPARE(m_skins->noteBackgroundColor(), Yellow);
    }

    void newGroupNameComesFromTheLanguage_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QByteArray>("groupsSection");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedInFile"); // null: the key must not be added

        QTest::newRow("translated")
                << skinIni(7, "Blue") << QByteArray("GROUPNAMEID_7=Bleu\n") << "Bleu"
                << "Bleu";
        // The file has a name for group 5 but none for 7, so the name from the skin is used and
        // also written into the file as GROUPNAMEID_7.
        QTest::newRow("not translated")
                << skinIni(7, "Blue") << QByteArray("GROUPNAMEID_5=Vert\n") << "Blue"
                << "Blue";
        // An empty value counts like an absent key: the skin's name is used and fills the gap in
        // the file.
        QTest::newRow("empty translation")
                << skinIni(7, "Blue") << QByteArray("GROUPNAMEID_7=\n") << "Blue"
                << "Blue";
        // "Unknown" is a stopgap and not a name worth translating, so it must not end up in the
        // language file.
        QTest::newRow("skin without a name")
                << skinIni(7, QByteArray()) << QByteArray() << "Unknown" << QString();
    }

    void newGroupNameComesFromTheLanguage()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, groupsSection);
        QFETCH(QString, expectedName);
        QFETCH(QString, expectedInFile);

        // The language has to be active before the scan, because the custom name is chosen when
        // the group is created.
        const QString languageFile = loadLanguage(groupsSection);
        QVERIFY(!languageFile.isEmpty());
        QVERIFY(writeSkin(skinsFolder(), "blue", ini, Blue));
        scanOk();

        QCOMPARE(store().groupById(7)->CustomName, expectedName);
        // A separate object reads the file from disk, so this checks what was saved and not just
        // what the active language holds in memory.
        TLanguageFile onDisk;
        QVERIFY(onDisk.load(languageFile));
        if (expectedInFile.isNull())
            QVERIFY(!onDisk.hasKey("GROUPS", "GROUPNAMEID_7"));
        else
            QCOMPARE(onDisk.value("GROUPS", "GROUPNAMEID_7"), expectedInFile);
    }

    void rescanKeepsWhatTheUserChanged()
    {
        // The translation is present on purpose: a rescan that applied it again would replace "My
        // projects" with "Bleu".
        loadLanguage("GROUPNAMEID_7=Bleu\n");
        QVERIFY(writeSkin(skinsFolder(), "blue", skinIni(7, "Blue"), Blue));
        scanOk();
        TGroupsStore groups = store();
        QVERIFY(groups.setCustomName(7, "My projects"));
        TGroupRecord changed = *groups.groupById(7);
        changed.ShowOnStartup = false;
        changed.FontSize = 20;
        QVERIFY(groups.updateGroupDefaults(changed));
        // The position in the list becomes the order number, so group 7 as sole entry moves from 7
        // to 0.
        QVERIFY(groups.setOrderNumbers({ 7 }));
        QSqlQuery(db()).exec("UPDATE Groups SET IsActive = 0");

        restart();
        scanOk();

        const TGroupRecord group = *store().groupById(7);
        QCOMPARE(group.CustomName, QString("My projects"));
        QCOMPARE(group.ShowOnStartup, false);
        QCOMPARE(group.FontSize, 20);
        QCOMPARE(group.OrderNumber, 0);
        QVERIFY(group.IsActive); // every group found is listed again
        QCOMPARE(group.Param1, int(TGroupsStore::SeenKnown));
    }

    void twoFoldersWithOneIdShareTheGroup()
    {
        loadLanguage("GROUPNAMEID_4=Rose\n");
        QVERIFY(writeSkin(skinsFolder(), "pink-a", skinIni(4, "Pink"), Red));
        // Folders are taken in name order and the later one wins, so pink-b supplies the folder
        // and the pictures, while the single group keeps its translated name.
        QVERIFY(writeSkin(skinsFolder(), "pink-b", skinIni(4, "Pink"), Blue));
        scanOk();

        QCOMPARE(groupCount(), 1);
        const TGroupRecord group = *store().groupById(4);
        QCOMPARE(group.SkinFolder, QString("pink-b"));
        QCOMPARE(group.CustomName, QString("Rose"));
        QVERIFY(m_skins->LoadNoteSkin(4));
        QCOMPARE(m_skins->noteBackgroundColor(), Blue);
    }

    void wronglyInstalledSkinStopsTheScan_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("key");

        QTest::newRow("ID not a number") << QByteArray("[Skin]\nID=abc\nName=Bad\n") << "ID";
        QTest::newRow("ID empty") << QByteArray("[Skin]\nID=\nName=Bad\n") << "ID";
        // Group IDs are 16-bit numbers; 70000 is above the limit of 65535 and must be refused, not
        // cut down to 4464.
        QTest::newRow("ID beyond 16 bits") << QByteArray("[Skin]\nID=70000\n") << "ID";
        QTest::newRow("font colour in hex") << skinIni(9, "Bad", "FontColor=$FF\n") << "FontColor";
        QTest::newRow("font size with unit") << skinIni(9, "Bad", "FontSize=12pt\n") << "FontSize";
    }

    void wronglyInstalledSkinStopsTheScan()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, key);

        QVERIFY(writeSkin(skinsFolder(), "yellow", skinIni(1, "Yellow"), Yellow));
        QVERIFY(writeSkin(skinsFolder(), "red", skinIni(3, "Red"), Red));
        QVERIFY(addNote(db(), "2026010100000001", 3));
        scanOk();
        // Taken after a good scan, so it holds complete rows for yellow and red to compare with
        // after the failed one.
        const QStringList before = groupsSnapshot();
        const int startupGroups = m_skins->startupGroupCount();

        // "a-bad" is listed before the good skins and "z-new" after them.
        QVERIFY(writeSkin(skinsFolder(), "a-bad", ini, Blue));
        QVERIFY(writeSkin(skinsFolder(), "z-new", skinIni(12, "New"), Blue));
        // A scan that went through would now add group 12 and delete group 3. Since one bad skin
        // stops it, neither change may reach the database, wherever the bad folder stands in the
        // order.
        QVERIFY(QDir(skinsFolder() + "red").removeRecursively());
        const TSkinScanResult result = m_skins->ScanSkinFolders();

        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains("a-bad/skin.ini"), qPrintable(result.error));
        // The message has to name both the file and the key in quotes, so that the user can find
        // the faulty entry.
        QVERIFY2(result.error.contains('"' + key + '"'), qPrintable(result.error));
        QCOMPARE(groupsSnapshot(), before);
        QCOMPARE(m_skins->startupGroupCount(), startupGroups);
        // After a failed scan the groups from the earlier one must still be usable for drawing.
        QVERIFY(m_skins->LoadNoteSkin(1));
        QCOMPARE(m_skins->noteBackgroundColor(), Yellow);
    }

    void memberCountsAndStartupGroupsAreCounted()
    {
        QVERIFY(writeSkin(skinsFolder(), "yellow", skinIni(1, "Yellow"), Yellow));
        QVERIFY(writeSkin(skinsFolder(), "red", skinIni(3, "Red"), Red));
        QVERIFY(writeSkin(skinsFolder(), "blue", skinIni(5, "Blue"), Blue));
        scanOk();
        QCOMPARE(m_skins->startupGroupCount(), 3);

        // The number is padded to two digits, giving 16-digit IDs that end in 00, 01 and 02 and do
        // not collide with the notes added below.
        for (int i = 0; i < 3; ++i)
            QVERIFY(addNote(db(), QString("20260101000000%1").arg(i, 2, 10, QChar('0')), 1));
        QVERIFY(addNote(db(), "2026010100000010", 3));
        QVERIFY(addNote(db(), "2026010100000011", 3));
        QVERIFY(addNote(db(), "2026010100000012", 99)); // its group is gone
        QSqlQuery q(db());
        // A deliberately wrong count in every row: the scan must count the notes afresh, also for
        // group 5, which has none and must return to 0.
        QVERIFY(q.exec("UPDATE Groups SET GroupMembersCount = 42"));
        QVERIFY(q.exec("UPDATE Groups SET ShowOnStartup = 0 WHERE ID = 5"));

        // The same module scans again, as after a restore.
        scanOk();
        QCOMPARE(store().groupById(1)->GroupMembersCount, 3);
        QCOMPARE(store().groupById(3)->GroupMembersCount, 2);
        QCOMPARE(store().groupById(5)->GroupMembersCount, 0);
        QCOMPARE(store().countNotesOfGroup(99), 1);
        // Three groups were found and one was switched off by hand, which the scan must respect: 3
        // - 1 = 2.
        QCOMPARE(m_skins->startupGroupCount(), 2);

        QVERIFY(q.exec("UPDATE Groups SET ShowOnStartup = 0"));
        restart();
        scanOk();
        QCOMPARE(m_skins->startupGroupCount(), 0);
    }

    void memberCountReadsNoNoteText()
    {
        QVERIFY(writeSkin(skinsFolder(), "yellow", skinIni(1, "Yellow"), Yellow));
        QVERIFY(addNote(db(), "2026010100000001", 1, QByteArray(200000, 'x')));
        scanOk();
        QCOMPARE(store().groupById(1)->GroupMembersCount, 1);

        // SkinID is stored behind the note texts; counting through the table
        // would read every text, counting through an index reads none.
        QSqlQuery plan(db());
        // SQLite describes here how it would run the query instead of running it. The fourth
        // column, index 3, holds the readable description.
        QVERIFY(plan.exec("EXPLAIN QUERY PLAN SELECT COUNT(SkinID) FROM Notes WHERE SkinID = 1"));
        QString details;
        while (plan.next())
            details += plan.value(3).toString() + ' ';
        // SQLite uses this wording when an index holds everything the query needs, so the table
        // rows with their texts are not touched.
        QVERIFY2(details.contains("COVERING INDEX"), qPrintable(details));
    }

    void groupIconsGoIntoTheSmallImageList()
    {
        QVERIFY(writeSkin(skinsFolder(), "yellow", skinIni(1, "Yellow"), Yellow));
        QVERIFY(writeSkin(skinsFolder(), "red", skinIni(3, "Red"), Red));
        scanOk();

        const TGroupRecord red = *store().groupById(3);
        QCOMPARE(m_skins->smallImage(red.ImgIdx1).pixelColor(8, 8), Red);
        // The second icon is painted darker. Comparing rgb() keeps to eight bits per channel;
        // QColor's own comparison uses finer values, which may differ after darker().
        QCOMPARE(m_skins->smallImage(red.ImgIdx2).pixelColor(8, 8).rgb(), Red.darker(150).rgb());
        QCOMPARE(m_skins->smallImage(red.ImgIdx1).size(), QSize(16, 16));
        const int firstScanImages = int(m_skins->smallImages().size());
        // Two groups with two icons each.
        QCOMPARE(firstScanImages, 4);

        scanOk();
        const TGroupRecord again = *store().groupById(3);
        // A rescan appends its icons and does not replace the old ones, so the list grows from 4
        // to 8 and the new indices start at 4. The list must not be cleared, as windows may still
        // hold indices from the earlier scan.
        QCOMPARE(m_skins->smallImages().size(), 2 * firstScanImages);
        QVERIFY(again.ImgIdx1 >= firstScanImages);
        QCOMPARE(m_skins->smallImage(again.ImgIdx1).pixelColor(8, 8), Red);
        // Indices handed out by the first scan still show the same icon.
        QCOMPARE(m_skins->smallImage(red.ImgIdx1).pixelColor(8, 8), Red);
    }

    void missingGroupIconDoesNotStopTheScan()
    {
        QVERIFY(writeSkin(skinsFolder(), "yellow", skinIni(1, "Yellow"), Yellow));
        QVERIFY(QFile::remove(skinsFolder() + "yellow/ihide.png"));
        // Called directly because scanOk() would fail on the reported problem. An absent icon
        // counts as a problem, not as an error, so ok stays true.
        const TSkinScanResult result = m_skins->ScanSkinFolders();
        QVERIFY(result.ok);
        QCOMPARE(result.problems.size(), 1);
        QVERIFY(result.problems.first().contains("ihide.png"));
        const TGroupRecord group = *store().groupById(1);
        // The absent icon still gets an entry of its own with a 16 by 16 image, so code that draws
        // by index needs no special case.
        QVERIFY(group.ImgIdx1 != group.ImgIdx2);
        QCOMPARE(m_skins->smallImage(group.ImgIdx2).size(), QSize(16, 16));
    }

    void emptySkinsFolderLeavesGroupsAlone()
    {
        // Written straight into the table, as there is no skin folder that could create the group.
        // With no skins at all, the scan must neither delete this row nor change its Param1.
        QVERIFY(QSqlQuery(db()).exec("INSERT INTO Groups (ID, CustomName, SkinFolder, Param1) "
                                     "VALUES (1, 'Kept', 'yellow', 1)"));
        QVERIFY(writeText(skinsFolder() + "ControlPanel0.png", "a file is not a skin"));
        const TSkinScanResult result = m_skins->ScanSkinFolders();
        QVERIFY(result.ok);
        QVERIFY(m_skins->noSkins());
        QCOMPARE(store().groupById(1)->CustomName, QString("Kept"));
        QCOMPARE(store().groupById(1)->Param1, 1);

        // Without skins both loaders return true but read nothing. A caller can therefore not take
        // true as proof that pictures are there: noteImage() returns a null image in this state.
        QVERIFY(m_skins->LoadNoteSkin(1));
        QVERIFY(m_skins->LoadShadowSkin(1));
        QCOMPARE(m_skins->loadedNoteSkinId(), TSkinsAndGroupsData::NothingLoaded);
        QCOMPARE(m_skins->noteSkinReadCount(), 0);
        QVERIFY(m_skins->noteImage(TNoteImage::Top).isNull());
    }

    void sameGroupTwiceReadsTheFilesOnce()
    {
        QVERIFY(writeSkin(skinsFolder(), "yellow", skinIni(1, "Yellow"), Yellow));
        QVERIFY(writeSkin(skinsFolder(), "red", skinIni(3, "Red"), Red));
        scanOk();
        QCOMPARE(m_skins->loadedNoteSkinId(), TSkinsAndGroupsData::NothingLoaded);

        QVERIFY(m_skins->LoadNoteSkin(3));
        QCOMPARE(m_skins->noteSkinReadCount(), 1);
        // With the folder gone a second read could not deliver the red pictures, so the unchanged
        // count and colour show that the loaded skin was kept.
        QVERIFY(QDir(skinsFolder() + "red").removeRecursively());
        QVERIFY(m_skins->LoadNoteSkin(3));
        QCOMPARE(m_skins->noteSkinReadCount(), 1);
        QCOMPARE(m_skins->noteBackgroundColor(), Red);

        QVERIFY(m_skins->LoadNoteSkin(1));
        QCOMPARE(m_skins->noteSkinReadCount(), 2);
        QCOMPARE(m_skins->loadedNoteSkinId(), quint16(1));
    }

    void failedLoadKeepsThePreviousSkin()
    {
        QVERIFY(writeSkin(skinsFolder(), "yellow", skinIni(1, "Yellow"), Yellow));
        QVERIFY(writeSkin(skinsFolder(), "red", skinIni(3, "Red"), Red));
        scanOk();
        QVERIFY(m_skins->LoadNoteSkin(1));
        QVERIFY(m_skins->LoadShadowSkin(1));
        // The last picture read: every other picture was read before it fails.
        QVERIFY(QFile::remove(skinsFolder() + "red/ico_pindown2.png"));
        // Removed as well so that the shadow loader, which is tested separately below, fails on a
        // file of its own.
        QVERIFY(QFile::remove(skinsFolder() + "red/shadow_bottomright_top.png"));

        QString error;
        QVERIFY(!m_skins->LoadNoteSkin(3, &error));
        QVERIFY2(error.contains("red/ico_pindown2.png"), qPrintable(error));
        QCOMPARE(m_skins->loadedNoteSkinId(), quint16(1));
        // Every picture must still be yellow. The red ones read before the failure may not replace
        // them one by one, or a note would be drawn from two skins.
        for (int i = 0; i < NoteImageCount; ++i)
            QCOMPARE(m_skins->noteImage(TNoteImage(i)).pixelColor(0, 0), Yellow);

        // Emptied so that the next check cannot pass on text left by the first failure.
        error.clear();
        QVERIFY(!m_skins->LoadShadowSkin(3, &error));
        QVERIFY2(error.contains("shadow_bottomright_top.png"), qPrintable(error));
        QCOMPARE(m_skins->loadedShadowSkinId(), quint16(1));
        QVERIFY(!m_skins->shadowPiece(TShadowPiece::BottomRightTop).isNull());

        // Once the file is back the next call reads the skin.
        QVERIFY(writeSkin(skinsFolder(), "red", skinIni(3, "Red"), Red));
        QVERIFY(m_skins->LoadNoteSkin(3));
        QCOMPARE(m_skins->noteImage(TNoteImage::PinDownHover).pixelColor(0, 0), Red);
    }

    void shadowPiecesAreLoadedOnceAndPremultiplied()
    {
        QVERIFY(writeSkin(skinsFolder(), "yellow", skinIni(1, "Yellow"), Yellow));
        scanOk();
        QVERIFY(m_skins->LoadShadowSkin(1));
        QVERIFY(m_skins->LoadShadowSkin(1));
        // The second call for the same group must be served from memory.
        QCOMPARE(m_skins->shadowSkinReadCount(), 1);
        QCOMPARE(m_skins->loadedShadowSkinId(), quint16(1));
        for (const QImage &piece : m_skins->shadowPieces()) {
            QCOMPARE(piece.format(), QImage::Format_ARGB32_Premultiplied);
            // The shadow pictures are partly transparent, and the alpha of 60 must survive the
            // conversion to the premultiplied format.
            QCOMPARE(qAlpha(piece.pixel(0, 0)), 60);
        }
    }

    void groupNumbered999StillLoads()
    {
        QVERIFY(writeSkin(skinsFolder(), "yellow", skinIni(1, "Yellow"), Yellow));
        // The number 999 must be treated like any other ID. The yellow skin is there so that a
        // fall back to another group would show in the colour.
        QVERIFY(writeSkin(skinsFolder(), "odd", skinIni(999, "Odd"), Red));
        scanOk();
        QVERIFY(m_skins->LoadNoteSkin(999));
        QCOMPARE(m_skins->noteSkinReadCount(), 1);
        QCOMPARE(m_skins->noteBackgroundColor(), Red);
    }

    void folderOutsideTheSkinsFolderIsRefused()
    {
        QVERIFY(writeSkin(skinsFolder(), "yellow", skinIni(1, "Yellow"), Yellow));
        // A complete skin outside the skins folder. If the load fails, the cause is where the
        // folder lies and not a missing file.
        QVERIFY(writeSkin(m_dir->path() + '/', "elsewhere", skinIni(5, "Elsewhere"), Red));
        scanOk();
        // A restored database from another machine may carry any text here.
        QVERIFY(QSqlQuery(db()).exec(
                "INSERT INTO Groups (ID, SkinFolder) VALUES (5, '../../elsewhere')"));
        QString error;
        QVERIFY(!m_skins->LoadNoteSkin(5, &error));
        QVERIFY(error.contains("../../elsewhere"));
        // The path is refused before any picture is read.
        QCOMPARE(m_skins->noteSkinReadCount(), 0);
    }

    void fontIsPicked_data()
    {
        QTest::addColumn<QString>("candidates");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("expected");

        const QStringList plain { "DejaVu Sans", "Nimbus Sans", "Comic Sans MS" };
        // A Unicode font is preferred even though the skin's own candidate is installed.
        QTest::newRow("unicode font wins")
                << "#Comic Sans MS#" << (plain + QStringList { "Arial Unicode MS" })
                << "Arial Unicode MS";
        QTest::newRow("second unicode font")
                << "#Comic Sans MS#" << (plain + QStringList { "Lucida Sans Unicode" })
                << "Lucida Sans Unicode";
        // The fixed preference decides between the two, not their order in the installed list.
        QTest::newRow("both unicode fonts")
                << "" << QStringList { "Lucida Sans Unicode", "Arial Unicode MS" }
                << "Arial Unicode MS";
        // Tahoma is not installed, so the next candidate is taken. The order of the skin's list
        // counts: DejaVu Sans comes first among the installed fonts but loses.
        QTest::newRow("first installed candidate")
                << "#Tahoma#,#Nimbus Sans#,#DejaVu Sans#" << plain << "Nimbus Sans";
        QTest::newRow("unquoted candidates") << "Tahoma, DejaVu Sans" << plain << "DejaVu Sans";
        // Arial is the last resort and is returned without being in the installed list, so callers
        // cannot assume that the result is installed.
        QTest::newRow("nothing installed") << "#Tahoma#,#Verdana#" << plain << "Arial";
        QTest::newRow("no candidates") << "" << plain << "Arial";
        // The match ignores case, and the name comes back as the skin spells it.
        QTest::newRow("case of the name") << "#dejavu sans#" << plain << "dejavu sans";
    }

    void fontIsPicked()
    {
        QFETCH(QString, candidates);
        QFETCH(QStringList, installed);
        QFETCH(QString, expected);
        QCOMPARE(PickSkinFont(candidates, installed), expected);
    }

    void fontCandidatesAreSplit_data()
    {
        QTest::addColumn<QString>("candidates");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("quoted pair") << "#Arial#,#Tahoma#" << QStringList { "Arial", "Tahoma" };
        // A comma between two # signs is part of the font name, so splitting at every comma would
        // give a wrong list here.
        QTest::newRow("comma inside quotes")
                << "#Odd, Font#,#Tahoma#" << QStringList { "Odd, Font", "Tahoma" };
        // Blanks around a name are dropped but those inside "Times New Roman" stay, and the empty
        // entries after the last commas vanish.
        QTest::newRow("blanks around")
                << " #Arial# , Times New Roman ,," << QStringList { "Arial", "Times New Roman" };
        QTest::newRow("empty") << "" << QStringList {};
    }

    void fontCandidatesAreSplit()
    {
        QFETCH(QString, candidates);
        QFETCH(QStringList, expected);
        QCOMPARE(SplitFontCandidates(candidates), expected);
    }

    void newGroupFontFollowsTheSystem()
    {
        QVERIFY(writeSkin(skinsFolder(), "yellow",
                          skinIni(1, "Yellow", "FontName=#No Such Font#,#DejaVu Sans#\n")));
        scanOk();
        const QStringList families = QFontDatabase::families();
        // The expected font is computed from the same candidates and the fonts of this machine, so
        // the test holds whatever is installed.
        QCOMPARE(store().groupById(1)->FontName,
                 PickSkinFont("#No Such Font#,#DejaVu Sans#", families));
        // The exact name can be demanded only if no preferred Unicode font is installed and DejaVu
        // Sans is; then the first candidate must have been skipped.
        if (!families.contains("Arial Unicode MS") && !families.contains("Lucida Sans Unicode")
            && families.contains("DejaVu Sans"))
            QCOMPARE(store().groupById(1)->FontName, QString("DejaVu Sans"));
    }
};

DD_TEST_MAIN(TestSkinsAndGroupsData)
#include "tst_appearance_skinsandgroupsdata.moc"
