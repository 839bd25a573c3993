/*
 * Checks which folder StartFolders::start() gives for a file dialog, with one table row per
 * situation, inside the temporary HOME of the test environment. Each row rebuilds the Documents
 * and work folders, may record a choice with remember() and may then delete the chosen folder. The
 * choice is not held by the test object, so init() calls forget() before each row.
 */
#include "TestMain.h"
#include "platform/uStartFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

// File dialogs start where the user keeps files, then where the user last
// chose one; never in the folder the program was started from.
class TestStartFolders : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();

private slots:
    void init() { StartFolders::forget(); }

    void startFolder_data()
    {
        QTest::addColumn<bool>("documentsExists");
        QTest::addColumn<QString>("chosen"); // relative to HOME; empty: nothing chosen
        QTest::addColumn<bool>("removeChosenFolder");
        QTest::addColumn<QString>("expected"); // relative to HOME
        QTest::newRow("documents") << true << "" << false << "Documents";
        QTest::newRow("no documents folder: home") << false << "" << false << "";
        // Only the folder work is ever created, not backup.zip, so the answer must not depend on
        // the file being there.
        QTest::newRow("last file chosen") << true << "work/backup.zip" << false << "work";
        QTest::newRow("last folder chosen") << false << "work" << false << "work";
        QTest::newRow("last folder gone") << true << "work/backup.zip" << true << "Documents";
    }

    void startFolder()
    {
        QFETCH(bool, documentsExists);
        QFETCH(QString, chosen);
        QFETCH(bool, removeChosenFolder);
        QFETCH(QString, expected);
        const QDir home(QDir::homePath());
        // Guards the recursive deletes below: with HOME outside the test's root they would wipe
        // the user's own folders.
        QVERIFY(home.absolutePath().startsWith(m_env.root()));
        const QString documents =
                QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QDir(documents).removeRecursively();
        QDir(home.filePath("work")).removeRecursively();
        if (documentsExists)
            QVERIFY(QDir().mkpath(documents));
        QVERIFY(home.mkpath("work"));
        if (!chosen.isEmpty())
            StartFolders::remember(home.filePath(chosen));
        if (removeChosenFolder)
            QVERIFY(QDir(home.filePath("work")).removeRecursively());

        const QString start = StartFolders::start();
        QCOMPARE(QDir::cleanPath(start), QDir::cleanPath(home.filePath(expected)));
        QVERIFY(QDir::isAbsolutePath(start));
        // The current folder is accepted only when it is HOME itself.
        QVERIFY(start != QDir::currentPath() || start == home.absolutePath());
    }
};

DD_TEST_GUILESS_MAIN(TestStartFolders)
#include "tst_platform_startfolders.moc"
