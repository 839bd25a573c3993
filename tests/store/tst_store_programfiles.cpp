/*
 * Builds small folder trees and checks which folder Paths::programFilesFolder picks for an
 * executable's folder. Each data row lists the folders to create, the executable's folder and the
 * expected answer, all relative to a temporary root. The rows fix an order of choice: skins or
 * languages beside the executable, then the program's share folder next to the executable's
 * folder, then the executable's folder itself.
 */
#include "TestMain.h"
#include "files/uFilesAndPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Which folder the program takes its skins and languages from, for the
// layouts it meets: the build tree, an installed prefix, both, neither.
class TestProgramFiles : public QObject
{
    Q_OBJECT

private slots:
    void decision_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("executableFolder");
        QTest::addColumn<QString>("expected");

        QTest::newRow("build tree: skins and languages beside")
                << QStringList { "build/bin/skins", "build/bin/Languages" } << "build/bin"
                << "build/bin/";
        QTest::newRow("installed prefix")
                << QStringList { "usr/bin", "usr/share/qz7-dudodiredur/skins",
                                 "usr/share/qz7-dudodiredur/Languages" }
                << "usr/bin"
                << "usr/share/qz7-dudodiredur/";
        // The trailing slash must not count as a level of its own: from opt/x/bin/ the share
        // folder is still looked for in opt/x.
        QTest::newRow("installed, executable folder given with slash")
                << QStringList { "opt/x/bin", "opt/x/share/qz7-dudodiredur/skins" } << "opt/x/bin/"
                << "opt/x/share/qz7-dudodiredur/";
        QTest::newRow("installed, languages only")
                << QStringList { "p/bin", "p/share/qz7-dudodiredur/Languages" } << "p/bin"
                << "p/share/qz7-dudodiredur/";
        QTest::newRow("beside wins over an installed copy")
                << QStringList { "p/bin/skins", "p/share/qz7-dudodiredur/skins" } << "p/bin"
                << "p/bin/";
        QTest::newRow("only languages beside still counts as beside")
                << QStringList { "p/bin/Languages", "p/share/qz7-dudodiredur/skins" } << "p/bin"
                << "p/bin/";
        QTest::newRow("nothing anywhere: the executable's folder")
                << QStringList { "p/bin" } << "p/bin"
                << "p/bin/";
        // The share folder has to contain skins or Languages; its name alone is not enough.
        QTest::newRow("empty share folder does not count")
                << QStringList { "p/bin", "p/share/qz7-dudodiredur" } << "p/bin"
                << "p/bin/";
        QTest::newRow("another program's share folder does not count")
                << QStringList { "p/bin", "p/share/other/skins" } << "p/bin"
                << "p/bin/";
    }

    void decision()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, executableFolder);
        QFETCH(QString, expected);

        // A new root for each row keeps the folders of one layout out of the next.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const QString &folder : folders)
            QVERIFY(QDir(root.path()).mkpath(folder));

        // For the installed prefix, root/usr/bin goes in and root/usr/share/qz7-dudodiredur/ must
        // come out. The answer ends in a slash even where the input has none.
        const QString base = root.path() + u'/';
        QCOMPARE(Paths::programFilesFolder(base + executableFolder), base + expected);
    }

    void aSkinsFileIsNotASkinsFolder()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QDir dir(root.path());
        QVERIFY(dir.mkpath("p/bin") && dir.mkpath("p/share/qz7-dudodiredur/skins"));
        // If the lookup only asked whether the name exists, this file would make p/bin win over
        // the installed folder.
        QFile stray(root.filePath("p/bin/skins"));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();
        QCOMPARE(Paths::programFilesFolder(root.filePath("p/bin")),
                 root.path() + "/p/share/qz7-dudodiredur/");
    }
};

DD_TEST_GUILESS_MAIN(TestProgramFiles)
#include "tst_store_programfiles.moc"
