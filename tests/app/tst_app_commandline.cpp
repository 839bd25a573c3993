#include "TestMain.h"
#include "uCommandLine.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace CommandLine;

Q_DECLARE_METATYPE(CommandLine::TAction)

class TestCommandLine : public QObject
{
    Q_OBJECT
    const TestEnvironment &m_env = TestMain::environment();

    struct Finished
    {
        int exitCode = -1;
        QString out;
        QString err;
    };

    static Finished runProgram(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral(DD_BIN_DIR "/dudodiredur"), arguments);
        Finished finished;
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
            return finished;
        }
        finished.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        finished.out = QString::fromUtf8(process.readAllStandardOutput());
        finished.err = QString::fromUtf8(process.readAllStandardError());
        return finished;
    }

private slots:
    void parseArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<TAction>("action");
        QTest::addColumn<QString>("errorNames");

        QTest::newRow("nothing") << QStringList() << TAction::Run << QString();
        QTest::newRow("--help") << QStringList { "--help" } << TAction::Help << QString();
        QTest::newRow("-h") << QStringList { "-h" } << TAction::Help << QString();
        QTest::newRow("--version") << QStringList { "--version" } << TAction::Version << QString();
        QTest::newRow("help wins over a later wrong argument")
                << QStringList { "--help", "--bogus" } << TAction::Help << QString();
        QTest::newRow("unknown long option") << QStringList { "--bogus" } << TAction::Usage
                                             << "--bogus";
        QTest::newRow("unknown short option") << QStringList { "-x" } << TAction::Usage << "-x";
        QTest::newRow("stray word") << QStringList { "hello" } << TAction::Usage << "hello";
        QTest::newRow("wrong option after a good one")
                << QStringList { "-platform", "xcb", "--nope" } << TAction::Usage << "--nope";
        // Qt's own options pass to QApplication (a restored session uses -session).
        QTest::newRow("Qt option with its value")
                << QStringList { "-session", "1234abc" } << TAction::Run << QString();
        QTest::newRow("Qt option without its value") << QStringList { "-display" }
                                                     << TAction::Usage << "-display";
    }

    void parseArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(TAction, action);
        QFETCH(QString, errorNames);
        arguments.prepend(QStringLiteral("dudodiredur"));
        const TCommandLine result = parse(arguments);
        QCOMPARE(result.action, action);
        if (!errorNames.isEmpty())
            QVERIFY2(result.error.contains(errorNames), qPrintable(result.error));
    }

    void buildStampFromTheLastWriteTime_data()
    {
        QTest::addColumn<QDateTime>("lastWrite");
        QTest::addColumn<QString>("stamp");
        const QTimeZone utc = QTimeZone::utc();
        QTest::newRow("7 May 14:30") << QDateTime(QDate(2024, 5, 7), QTime(14, 30), utc)
                                     << "507.14";
        QTest::newRow("two-digit month, early hour")
                << QDateTime(QDate(2023, 12, 31), QTime(9, 5), utc) << "1231.9";
        QTest::newRow("midnight") << QDateTime(QDate(2025, 1, 1), QTime(0, 0), utc) << "101.0";
        // Always the UTC time, whatever zone the time is given in.
        QTest::newRow("other zone") << QDateTime(QDate(2024, 5, 7), QTime(23, 30),
                                                 QTimeZone(3 * 3600))
                                    << "507.20";
        QTest::newRow("unknown time") << QDateTime() << QString();
    }

    void buildStampFromTheLastWriteTime()
    {
        QFETCH(QDateTime, lastWrite);
        QFETCH(QString, stamp);
        QCOMPARE(buildStamp(lastWrite), stamp);
    }

    void versionTextCarriesTheStampOfTheFile()
    {
        const QString path = m_env.root() + QStringLiteral("/program");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.flush();
        QVERIFY(file.setFileTime(QDateTime(QDate(2024, 5, 7), QTime(14, 30), QTimeZone::utc()),
                                 QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(versionText(path), QStringLiteral("QZ7 DudodiRedur 4.3\nBuild 507.14\n"));

        // Unreadable or missing: the version alone.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        if (!QFile(path).open(QIODevice::ReadOnly))
            QCOMPARE(versionText(path), QStringLiteral("QZ7 DudodiRedur 4.3\n"));
        QCOMPARE(versionText(path + QStringLiteral(".missing")),
                 QStringLiteral("QZ7 DudodiRedur 4.3\n"));
    }

    void realProgramAnswersHelpVersionAndWrongOptions()
    {
        const Finished help = runProgram({ QStringLiteral("--help") });
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.startsWith(QStringLiteral("Usage: dudodiredur")), qPrintable(help.out));
        QVERIFY(help.out.contains(QStringLiteral("--version")));

        const Finished version = runProgram({ QStringLiteral("--version") });
        QCOMPARE(version.exitCode, 0);
        QVERIFY2(QRegularExpression(QStringLiteral("^QZ7 DudodiRedur 4\\.3\\nBuild \\d{3,4}\\.\\d{1,2}\\n$"))
                         .match(version.out)
                         .hasMatch(),
                 qPrintable(version.out));

        const Finished wrong = runProgram({ QStringLiteral("--no-such-option") });
        QCOMPARE(wrong.exitCode, 2);
        QVERIFY(wrong.out.isEmpty());
        QVERIFY2(wrong.err.contains(QStringLiteral("--no-such-option"))
                         && wrong.err.contains(QStringLiteral("Usage: dudodiredur")),
                 qPrintable(wrong.err));
    }
};

DD_TEST_GUILESS_MAIN(TestCommandLine)
#include "tst_app_commandline.moc"
