#include "TestEnvironment.h"
#include "uAutoRun.h"

#include <QFile>
#include <QtTest>

// The autostart entry must start the program from wherever it lies, whatever
// characters its path holds.
class TestAutoRun : public QObject
{
    Q_OBJECT
    TestEnvironment m_env;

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
        QTest::newRow("plain") << "/usr/bin/dudodiredur" << "Exec=\"/usr/bin/dudodiredur\"";
        QTest::newRow("space and single quote")
            << "/opt/Tom's notes/dudodiredur" << "Exec=\"/opt/Tom's notes/dudodiredur\"";
        QTest::newRow("double quote") << "/opt/\"odd\"/dudodiredur" << "Exec=\"/opt/\\\\\"odd\\\\\"/dudodiredur\"";
        QTest::newRow("backslash") << "/opt/back\\slash/dudodiredur" << "Exec=\"/opt/back\\\\\\\\slash/dudodiredur\"";
        QTest::newRow("percent") << "/opt/100%/dudodiredur" << "Exec=\"/opt/100%%/dudodiredur\"";
        QTest::newRow("dollar and backquote")
            << "/opt/$HOME`x`/dudodiredur" << "Exec=\"/opt/\\\\$HOME\\\\`x\\\\`/dudodiredur\"";
        QTest::newRow("all at once") << "/opt/a b\\c%d\"e'f/dudodiredur"
                                     << "Exec=\"/opt/a b\\\\\\\\c%%d\\\\\"e'f/dudodiredur\"";
    }

    void execLineEscapesThePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        AutoRun::WriteAutoRun(true, path);
        QCOMPARE(execLine(), exec);
    }
};

QTEST_GUILESS_MAIN(TestAutoRun)
#include "tst_platform_autorun.moc"
