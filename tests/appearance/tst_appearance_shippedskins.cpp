/*
 * Loads the skins found below DD_BIN_DIR through the program's own scan and loaders and checks
 * their numbers, pictures and sizes. initTestCase() opens a new database in a temporary folder,
 * scans the skins once and leaves the result in m_skins, which the later slots share. The skin
 * table then compares each folder with its skin.ini, its group record, its note and shadow
 * pictures and its panel icons. The last test makes sure that all these groups reach the control
 * panel list.
 */
#include "ProgramData.h"
#include "SkinFixture.h"
#include "TestMain.h"
#include "appearance/uSkinIni.h"
#include "appearance/uSkinsAndGroupsData.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace SkinFixture;

// Every skin the build ships must be complete: the program cannot draw a
// note of a group whose skin lacks a picture.
class TestShippedSkins : public QObject
{
    Q_OBJECT
    const TestEnvironment &m_env = TestMain::environment();
    // Ends in a slash because folder and file names are appended to it directly.
    const QString m_shipped = QStringLiteral(DD_BIN_DIR "/skins/");
    // Members are destroyed in reverse order: m_skins before the m_data it was built on, and the
    // folder that holds the database file last. Keep this order when adding members.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TProgramData> m_data;
    std::unique_ptr<TSkinsAndGroupsData> m_skins;

    // The frame pieces have to fit together: a top corner is 4 by 22 because it joins a side 4
    // wide to a top edge 22 high. Whatever is not listed counts as a 16 by 16 icon, so a new frame
    // piece needs its own case.
    static QSize expectedSize(TNoteImage image)
    {
        switch (image) {
        case TNoteImage::Top:
            return { -1, 22 };
        case TNoteImage::Bottom:
            return { -1, 4 };
        case TNoteImage::Left:
        case TNoteImage::Right:
            return { 4, -1 };
        case TNoteImage::TopLeft:
        case TNoteImage::TopRight:
            return { 4, 22 };
        case TNoteImage::Corner:
            return { 4, 4 };
        case TNoteImage::Body:
            return { -1, -1 };
        default:
            return { 16, 16 };
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(m_shipped).isDir(), qPrintable("No skins were built into " + m_shipped));
        m_dir = std::make_unique<QTemporaryDir>(m_env.root() + "/run-XXXXXX");
        TFilesAndPaths paths = ComputePaths(QStringLiteral(DD_BIN_DIR));
        // The scan reads paths.SkinsFolder while the tests build file names from m_shipped. If the
        // two differed, the tests would look at other files than the ones scanned.
        QCOMPARE(paths.SkinsFolder, m_shipped);
        // Just the database is redirected, so the scan writes its groups into the temporary folder
        // while still reading the shipped skins.
        paths.DatabaseFile = m_dir->filePath("notes.data");
        m_data = std::make_unique<TProgramData>(paths);
        QCOMPARE(m_data->OpenDatabase().status, Database::OpenStatus::Opened);
        m_skins = std::make_unique<TSkinsAndGroupsData>(*m_data);
        const TSkinScanResult result = m_skins->ScanSkinFolders();
        QVERIFY2(result.ok, qPrintable(result.error));
        // A scan can succeed and still report problems, such as a group icon that could not be
        // read, so ok alone is not enough.
        QVERIFY2(result.problems.isEmpty(), qPrintable(result.problems.join('\n')));
    }

    void cleanupTestCase()
    {
        // The folder itself is left to the destructor of m_dir, which runs after the program data
        // is gone.
        m_skins.reset();
        m_data.reset();
    }

    void controlPanelBackgroundsExist()
    {
        for (int theme = 0; theme <= 8; ++theme) {
            const QString file = m_shipped + QString("ControlPanel%1.png").arg(theme);
            QVERIFY2(!QImage(file).isNull(), qPrintable(file));
        }
    }

    void skinIsComplete_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("id");
        // The folder name and the ID in its skin.ini must agree, and the IDs have a gap: purple is
        // 11. A new shipped skin needs a row here and a higher count in
        // controlPanelListsEveryShippedGroup().
        QTest::newRow("yellow") << "yellow" << 1;
        QTest::newRow("orange") << "orange" << 2;
        QTest::newRow("red") << "red" << 3;
        QTest::newRow("pink") << "pink" << 4;
        QTest::newRow("blue") << "blue" << 5;
        QTest::newRow("green") << "green" << 6;
        QTest::newRow("white") << "white" << 7;
        QTest::newRow("purple") << "purple" << 11;
    }

    void skinIsComplete()
    {
        QFETCH(QString, folder);
        QFETCH(int, id);

        QString error;
        const std::optional<TSkinIni> ini =
                TSkinIni::read(m_shipped + folder + "/skin.ini", &error);
        QVERIFY2(ini, qPrintable(error));
        QCOMPARE(ini->id, id);
        // "0" is the name a group gets when its skin.ini has no Name key, so this demands a real
        // name.
        QVERIFY(ini->name != "0");

        const std::optional<TGroupRecord> group = m_skins->groups().groupById(id);
        // The group must be confirmed before loading: LoadNoteSkin() also succeeds for an ID
        // without a group, by using the pictures of another one.
        QVERIFY(group);
        QCOMPARE(group->SkinFolder, folder);
        QCOMPARE(m_skins->smallImage(group->ImgIdx1).size(), QSize(16, 16));
        QCOMPARE(m_skins->smallImage(group->ImgIdx2).size(), QSize(16, 16));

        QVERIFY2(m_skins->LoadNoteSkin(quint16(id), &error), qPrintable(error));
        QCOMPARE(m_skins->loadedNoteSkinId(), quint16(id));
        for (int i = 0; i < NoteImageCount; ++i) {
            const auto which = TNoteImage(i);
            const QImage &image = m_skins->noteImage(which);
            const QString file = SkinFiles::noteImageFile(which);
            QVERIFY2(!image.isNull(), qPrintable(file));
            // -1: stretched along that side, any length will do.
            const QSize expected = expectedSize(which);
            // For the top edge the expected size is (-1, 22), so the width is skipped and the
            // height must be exactly 22.
            if (expected.width() > 0)
                QVERIFY2(image.width() == expected.width(), qPrintable(file));
            if (expected.height() > 0)
                QVERIFY2(image.height() == expected.height(), qPrintable(file));
        }
        QVERIFY(m_skins->noteBackgroundColor().isValid());

        QVERIFY2(m_skins->LoadShadowSkin(quint16(id), &error), qPrintable(error));
        QCOMPARE(m_skins->loadedShadowSkinId(), quint16(id));
        for (int i = 0; i < ShadowPieceCount; ++i) {
            const QImage &piece = m_skins->shadowPiece(TShadowPiece(i));
            QVERIFY2(!piece.isNull(), qPrintable(SkinFiles::shadowPieceFile(TShadowPiece(i))));
            QCOMPARE(piece.format(), QImage::Format_ARGB32_Premultiplied);
        }

        const QString dir = m_shipped + folder + '/';
        const QList<QPair<const char *, int>> panelPictures = { { SkinFiles::PanelIcon, 24 },
                                                                { SkinFiles::PanelIconHover, 24 },
                                                                { SkinFiles::NewNoteIcon, 32 } };
        // An image that fails to load has the size 0 by 0, so this comparison also catches a
        // missing or unreadable file.
        for (const auto &[file, size] : panelPictures)
            QCOMPARE(QImage(dir + file).size(), QSize(size, size));
        QVERIFY(!QImage(dir + SkinFiles::ShowIcon).isNull());
    }

    void controlPanelListsEveryShippedGroup()
    {
        QStringList problems;
        const QList<TNoteGroupData> groups = m_skins->loadActiveGroups(&problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QCOMPARE(groups.size(), 8);
        QCOMPARE(groups.first().GroupID, 1);
        // The eight shipped groups fit on the panel's first page.
        QCOMPARE(groups.last().Page, quint16(1));
    }
};

DD_TEST_MAIN(TestShippedSkins)
#include "tst_appearance_shippedskins.moc"
