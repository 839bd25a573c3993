/*
 * Has AutoRun write the autostart desktop entry and reads the file back from AutoRun::EntryPath().
 * One data-driven test compares the Exec line for paths with awkward characters; the others take
 * an entry from writing to removal, and try a configuration folder that cannot exist. The tests
 * share one entry path in the test environment, so each writes or removes the entry before it
 * looks at the result.
 */
#include "TestMain.h"
#include "platform/uAutoRun.h"

#include <QFile>
#include <QtTest>

// The autostart entry must start the program from wherever it lies, whatever
// characters its path holds.
class TestAutoRun : public QObject
{
    Q_OBJECT
    const TestEnvironment &m_env = TestMain::environment();

    // Returns the first Exec line with its key but without the newline. A file that cannot be
    // opened, or one without such a line, gives an empty string, which then fails the comparison.
    static QString execLine()
    {
        QFile f(AutoRun::EntryPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("Exec="))
                return QString::fromUtf8(line);
        }
        return {};
    }

private slots:
    void execLineEscapesThePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        // Expected texts as they stand in the file.
        QTest::newRow("plain") << "/usr/bin/dudodiredur"
                               << "Exec=\"/usr/bin/dudodiredur\"";
        QTest::newRow("space and single quote") << "/opt/Tom's notes/dudodiredur"
                                                << "Exec=\"/opt/Tom's notes/dudodiredur\"";
        // Two layers of escaping apply: the quoted argument needs a backslash before the quote,
        // and the desktop file's string format doubles that backslash. So " becomes \\" in the
        // file, and a single backslash in the next row becomes four.
        QTest::newRow("double quote") << "/opt/\"odd\"/dudodiredur"
                                      << "Exec=\"/opt/\\\\\"odd\\\\\"/dudodiredur\"";
        QTest::newRow("backslash") << "/opt/back\\slash/dudodiredur"
                                   << "Exec=\"/opt/back\\\\\\\\slash/dudodiredur\"";
        // A percent sign starts a field code in an Exec line, so a literal one is doubled.
        QTest::newRow("percent") << "/opt/100%/dudodiredur"
                                 << "Exec=\"/opt/100%%/dudodiredur\"";
        QTest::newRow("dollar and backquote") << "/opt/$HOME`x`/dudodiredur"
                                              << "Exec=\"/opt/\\\\$HOME\\\\`x\\\\`/dudodiredur\"";
        QTest::newRow("all at once") << "/opt/a b\\c%d\"e'f/dudodiredur"
                                     << "Exec=\"/opt/a b\\\\\\\\c%%d\\\\\"e'f/dudodiredur\"";
    }

    void execLineEscapesThePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        // Rows overwrite the same entry. A line appended instead of replaced would fail from the
        // second row on, because execLine() takes the first match.
        AutoRun::WriteAutoRun(true, path);
        QCOMPARE(execLine(), exec);
    }

    void autoRunEntry()
    {
        QVERIFY(AutoRun::CanWriteAutoRun());
        const QString exe = QStringLiteral("/opt/my \"odd\" folder/dudodiredur");
        AutoRun::WriteAutoRun(true, exe);
        QVERIFY(AutoRun::EntryPath().endsWith("/autostart/QZ7 DudodiRedur.desktop"));
        QVERIFY(AutoRun::EntryPath().startsWith(m_env.home()));
        QFile f(AutoRun::EntryPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains("[Desktop Entry]"));
        // The newline in the expected text proves that nothing follows the closing quote.
        QVERIFY2(text.contains("Exec=\"/opt/my \\\\\"odd\\\\\" folder/dudodiredur\"\n"),
                 qPrintable(text));
        AutoRun::WriteAutoRun(false, exe);
        QVERIFY(!AutoRun::IsAutoRunEntryPresent());
    }

    void autoRunFolderNotWritable()
    {
        // A file where the autostart folder should be: nothing can be written.
        const QString config = m_env.root() + "/blocked-config";
        QFile block(config);
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        // Earlier tests have already used the normal folder, so the checks below pass only if the
        // variable is looked up again.
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        QVERIFY(!AutoRun::CanWriteAutoRun());
        AutoRun::WriteAutoRun(true, "/usr/bin/x");
        QVERIFY(!AutoRun::IsAutoRunEntryPresent());
        qputenv("XDG_CONFIG_HOME", old);
    }
};

DD_TEST_GUILESS_MAIN(TestAutoRun)
#include "tst_platform_autorun.moc"
