/*
 * Installs the build once into a temporary prefix and then examines the result from outside, as
 * files on disk and as a running program. initTestCase fills m_prefix, and the other tests build
 * their paths from it through installed(), so none of them can work before it. External tools go
 * through run, which folds output and exit state into one result. The last test starts the
 * installed program with a home folder of its own and, once it has ended, reads the database it
 * left.
 */
#include "ProgramProcess.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QtTest>

// `cmake --install` into a temporary prefix: the layout, the desktop files
// as the desktop's own validators see them, and the installed program
// finding what it ships from <prefix>/share, not from the build tree.
class TestInstallTree : public QObject
{
    Q_OBJECT

    const TestEnvironment &m_env = TestMain::environment();
    // Set once in initTestCase and only read afterwards; the tests share one installed tree and
    // must not change it.
    QString m_prefix;

    // Gives the tool's output and sets exitCode to -1 when it could not start, ran out of time or
    // crashed. Callers that compare with 0 therefore catch all of these along with ordinary
    // errors.
    static QString run(const QString &program, const QStringList &arguments, int *exitCode)
    {
        QProcess process;
        // Errors and normal output arrive in one text, so a failed check can print everything the
        // tool said.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(120000)) {
            *exitCode = -1;
            return QStringLiteral("%1 did not finish: %2").arg(program, process.errorString());
        }
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return QString::fromUtf8(process.readAll());
    }

    // A missing tool gives an empty path and a warning. The callers verify the path, so the test
    // fails instead of being skipped silently.
    static QString tool(const char *name)
    {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        if (path.isEmpty())
            qWarning("%s is missing: scripts/bootstrap installs it", name);
        return path;
    }

    QString installed(const QString &relative) const { return m_prefix + u'/' + relative; }

private slots:
    void initTestCase()
    {
        m_prefix = m_env.root() + QStringLiteral("/prefix");
        int code = 0;
        const QString output = run(QStringLiteral(DD_CMAKE_COMMAND),
                                   { QStringLiteral("--install"), QStringLiteral(DD_BUILD_DIR),
                                     QStringLiteral("--prefix"), m_prefix },
                                   &code);
        // When this fails, QtTest runs none of the other tests, which would just report missing
        // files.
        QVERIFY2(code == 0, qPrintable(output));
    }

    void layout_data()
    {
        QTest::addColumn<QString>("path");
        // The literals are joined with DD_APP_ID at compile time, and QTest turns each one into
        // the QString that the column asks for.
        QTest::newRow("program") << "bin/dudodiredur";
        QTest::newRow("a skin") << "share/qz7-dudodiredur/skins/yellow/skin.ini";
        QTest::newRow("control panel picture") << "share/qz7-dudodiredur/skins/ControlPanel0.png";
        QTest::newRow("english") << "share/qz7-dudodiredur/Languages/english.ini";
        QTest::newRow("desktop entry") << "share/applications/" DD_APP_ID ".desktop";
        QTest::newRow("metainfo") << "share/metainfo/" DD_APP_ID ".metainfo.xml";
        QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/" DD_APP_ID ".svg";
        QTest::newRow("copyright") << "share/doc/qz7-dudodiredur/copyright";
        QTest::newRow("help page") << "share/doc/qz7-dudodiredur/help.html";
        QTest::newRow("help page picture")
                << "share/doc/qz7-dudodiredur/docs/screenshots/notes.png";
    }

    void layout()
    {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo::exists(installed(path)), qPrintable(path));
        // Nothing of what ships is left beside the installed program.
        QVERIFY(!QFileInfo::exists(installed("bin/skins")));
        // Data beside the binary could be found there by the program and hide a broken lookup in
        // share.
        QVERIFY(!QFileInfo::exists(installed("bin/Languages")));
    }

    void installedProgramTellsItsVersion()
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY")); // --version needs no display
        program.setProcessEnvironment(env);
        program.start(installed("bin/dudodiredur"), { QStringLiteral("--version") });
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Only the beginning is compared, so a line end or further text after the version is
        // allowed.
        QVERIFY2(program.readAllStandardOutput().startsWith("QZ7 DudodiRedur " DD_VERSION),
                 "--version names the program and its version");
    }

    void iconsHaveTheirThemeSizes()
    {
        for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 }) {
            // Both %1 marks take the same number, so 16 gives the folder 16x16.
            const QString file = installed(
                    QStringLiteral("share/icons/hicolor/%1x%1/apps/" DD_APP_ID ".png").arg(size));
            const QImage image(file);
            QVERIFY2(!image.isNull(), qPrintable(file));
            QCOMPARE(image.size(), QSize(size, size));
            QVERIFY(image.hasAlphaChannel());
            // A transparent corner around a drawn sheet, not an empty square.
            QCOMPARE(qAlpha(image.pixel(size - 1, size - 1)), 0);
            // For size 16 the corner pixel is (15, 15) and must be fully transparent, while the
            // middle one at (8, 8) must be fully opaque.
            QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
        }
        QSvgRenderer svg(installed("share/icons/hicolor/scalable/apps/" DD_APP_ID ".svg"));
        QVERIFY(svg.isValid());
        QCOMPARE(svg.defaultSize(), QSize(64, 64));
    }

    void desktopEntryValidates()
    {
        const QString validator = tool("desktop-file-validate");
        QVERIFY(!validator.isEmpty());
        const QString entry = installed("share/applications/" DD_APP_ID ".desktop");
        int code = 0;
        const QString output = run(validator, { entry }, &code);
        // The validator can print warnings and still exit with 0, so its output has to be empty as
        // well.
        QVERIFY2(code == 0 && output.trimmed().isEmpty(), qPrintable(output));

        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(file.readAll());
        for (const char *line : { "GenericName=Sticky Notes", "Categories=Utility;",
                                  "StartupNotify=false", "Exec=dudodiredur", "Icon=" DD_APP_ID })
            QVERIFY2(text.contains(QLatin1String(line) + u'\n'), line);
    }

    void metainfoValidates()
    {
        const QString appstream = tool("appstreamcli");
        QVERIFY(!appstream.isEmpty());
        int code = 0;
        // Without network access the result depends on the installed file alone and not on whether
        // linked pages can be reached.
        const QString output = run(appstream,
                                   { QStringLiteral("validate"), QStringLiteral("--no-net"),
                                     installed("share/metainfo/" DD_APP_ID ".metainfo.xml") },
                                   &code);
        QVERIFY2(code == 0, qPrintable(output));
    }

    void installedProgramFindsItsSkinsAndLanguages()
    {
        // A home folder inside the test root means a first start without earlier data, and keeps
        // the real user's notes out of it.
        const QString home = m_env.root() + QStringLiteral("/user");
        QVERIFY(QDir().mkpath(home));
        const QString dataFolder =
                home + QStringLiteral("/.local/share/QZ7 Software/QZ7 DudodiRedur/");
        ProgramProcess program(home);
        // Has to come before start(), so that the installed binary is launched.
        program.process().setProgram(installed("bin/dudodiredur"));
        QVERIFY(program.start());

        // The shipped languages are copied into the user's folder at the
        // first start, from wherever the program found them.
        const QString english = dataFolder + QStringLiteral("Languages/english.ini");
        // The wait also ends when the program dies, which avoids sitting out the full 15 seconds.
        // The next check then tells the two cases apart and shows the error output.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(english) || !program.running(), 15000);
        QVERIFY2(program.running(), qPrintable(program.stderrText()));
        QCOMPARE(QFileInfo(english).size(),
                 QFileInfo(installed("share/qz7-dudodiredur/Languages/english.ini")).size());

        // The colour groups come from the skins folder it found.
        QTest::qWait(500);
        // The program is ended before its database is opened here, so the groups are read from a
        // file it no longer writes to.
        program.terminate();
        QVERIFY(program.waitForEnd(10000));
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(!program.stderrText().contains(QLatin1String("not installed correctly")),
                 qPrintable(program.stderrText()));
        {
            // The inner block destroys the query and the connection object before removeDatabase
            // is called; Qt warns about a connection still in use otherwise.
            QSqlDatabase db =
                    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            db.setDatabaseName(dataFolder + QStringLiteral("QZ7DudodiRedur.data"));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT SkinFolder FROM Groups ORDER BY ID")));
            QStringList folders;
            while (query.next())
                folders << query.value(0).toString();
            QVERIFY2(folders.contains(QLatin1String("yellow")), qPrintable(folders.join(u',')));
            // One group is expected for each skin folder installed, so adding a skin needs no
            // change here.
            QCOMPARE(folders.size(),
                     QDir(installed("share/qz7-dudodiredur/skins"))
                             .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                             .size());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }
};

DD_TEST_GUILESS_MAIN(TestInstallTree)
#include "tst_install_tree.moc"
