/*
 * Follows a file link through the real xdg-open to a handler script. initTestCase writes the
 * script, a desktop entry that names it, and a mimeapps.list that makes it the default for PDF
 * files and folders. Each row then starts a link and polls m_out, where the script has put its
 * argument count and first argument. The setup must succeed first, since the rows rely on m_root,
 * m_out and the registration.
 */
#include "ScriptedPrompt.h"
#include "TestMain.h"
#include "X11TestSupport.h"
#include "platform/uShellExecThr.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

// Opening a file link for real: xdg-open finds the handler this test
// registers in its own XDG folders, and the handler (a script) writes down
// what it was given.
class TestShellExecDesktop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fileLinkReachesRegisteredHandler_data();
    void fileLinkReachesRegisteredHandler();

private:
    QString m_root;
    // The handler script writes this file and the test reads it; it is their only channel.
    QString m_out;
};

static bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as failure too, so a cut script or desktop entry stops the setup.
    return f.write(data) == data.size();
}

void TestShellExecDesktop::initTestCase()
{
    if (!qEnvironmentVariableIsSet("DISPLAY")
        || QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under scripts/with-desktop)");
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        QSKIP("needs xdg-open (xdg-utils)");

    // xdg-open's own lookup, not a desktop environment's opener.
    for (const char *name : { "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                              "GNOME_DESKTOP_SESSION_ID", "BROWSER" })
        qunsetenv(name);

    const TestEnvironment &env = TestMain::environment();
    m_root = env.root();
    m_out = m_root + QStringLiteral("/opened.txt");
    const QString handler = m_root + QStringLiteral("/handler.sh");
    // Only %1 is replaced by arg(); both %s stay for the shell's printf. A call with one path
    // writes "1|/the/path".
    QVERIFY(writeFile(handler,
                      QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '%1'\n")
                              .arg(m_out)
                              .toLocal8Bit()));
    QFile::setPermissions(handler, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    const QString apps = env.dataHome() + QStringLiteral("/applications");
    QVERIFY(QDir().mkpath(apps));
    // arg() fills in the handler's path at %1 and leaves %f, the desktop entry's field for a
    // single file.
    QVERIFY(writeFile(apps + QStringLiteral("/ddtest-handler.desktop"),
                      QStringLiteral("[Desktop Entry]\nType=Application\nName=Test handler\n"
                                     "Exec=%1 %f\nNoDisplay=true\n")
                              .arg(handler)
                              .toLocal8Bit()));
    // The inode/directory line serves the row whose file is gone, where the folder itself is
    // opened.
    QVERIFY(writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"),
                      "[Default Applications]\napplication/pdf=ddtest-handler.desktop\n"
                      "inode/directory=ddtest-handler.desktop\n"));
}

void TestShellExecDesktop::fileLinkReachesRegisteredHandler_data()
{
    QTest::addColumn<QString>("fileName"); // in a folder with a blank; empty: no file
    QTest::addColumn<QString>("expected"); // relative to that folder

    const QString odd = QStringLiteral("it's \"q\" Ü日本 $(touch pwned).pdf");
    QTest::newRow("file with quotes, blanks, non-Latin letters") << odd << odd;
    QTest::newRow("deleted file opens its folder") << QString() << QString();
}

void TestShellExecDesktop::fileLinkReachesRegisteredHandler()
{
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    // Without this, the output of the row before could be read as the answer to this one.
    QFile::remove(m_out);
    // If the path were split at this blank, the script would count more than one argument and the
    // "1|" would not match.
    const QString folder = m_root + QStringLiteral("/my docs");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QLatin1Char('/')
            + (fileName.isEmpty() ? QStringLiteral("gone.pdf") : fileName);
    // For the empty name the path ends in gone.pdf, which is not created, while its folder exists.
    if (!fileName.isEmpty())
        QVERIFY(writeFile(path, "%PDF-1.4\n"));

    ScriptedPrompt prompt;
    TShellExecuteThread::start(path + QLatin1String(TShellExecuteThread::FileLinkMarker),
                               TShellExecuteMode::Open, &prompt);

    const auto opened = [this] {
        QFile f(m_out);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // The expected text is "1|", the folder, and the file name if there is one; the deleted file
    // gives just "1|" and the path of "my docs".
    const QString want = QStringLiteral("1|") + folder
            + (expected.isEmpty() ? QString() : QLatin1Char('/') + expected);
    QTRY_COMPARE_WITH_TIMEOUT(opened(), want, 10000);
    // A relative touch writes into the current folder of whichever process ran it, so both the
    // document's folder and the test's own are checked.
    QVERIFY(!QFile::exists(folder + QStringLiteral("/pwned")));
    QVERIFY(!QDir::current().exists(QStringLiteral("pwned")));
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(prompt.log.isEmpty());
}

DD_TEST_MAIN(TestShellExecDesktop, X11TestSupport::choosePlatform)

#include "tst_platform_shellexec_desktop.moc"
