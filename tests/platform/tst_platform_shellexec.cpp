/*
 * Tests TShellExecuteThread at two levels. The resolve tests call the pure decision: a target and
 * a mode give a kind and an argument, and nothing is started. The other tests go through start()
 * with a ScriptedPrompt that logs messages, and then wait in the event loop for a message, a file
 * written by a script, or the return of the cursor. They share the folder m_dir, which
 * initTestCase fills before the rest run, and the static recorder, which cleanup clears.
 */
#include "ScriptedPrompt.h"
#include "TestMain.h"
#include "platform/uShellExecThr.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>

#include <signal.h>
#include <sys/wait.h>

// The shell-open worker: what a request turns into, that nothing passes
// through a shell, and that failures reach the prompt.
class TestShellExec : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void resolve_data();
    void resolve();
    void recorderSeesEveryRequestUnchanged();
    void failuresAreReported_data();
    void failuresAreReported();
    void programStartsWithoutShellOrArguments();
    void handlerThatOutlivesTheProgramIsLeftRunning();

private:
    QString m_dir; // ends without "/"
    QString writeScript(const QString &name, const QString &body);
};

// Writes an executable shell script into m_dir and returns its full path, or an empty string if
// the file can't be opened. The name goes into the path unchanged, so it may hold blanks and shell
// characters.
QString TestShellExec::writeScript(const QString &name, const QString &body)
{
    const QString path = m_dir + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("#!/bin/sh\n" + body.toLocal8Bit() + "\n");
    // Closing flushes the text and gives up the write handle; Linux refuses to execute a file that
    // is still open for writing.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

void TestShellExec::initTestCase()
{
    m_dir = TestMain::environment().root() + QStringLiteral("/files");
    QVERIFY(QDir().mkpath(m_dir));
    // Quotes, blanks and non-Latin letters in one name: whatever splits, quotes or recodes the
    // path on the way would show up in the comparison.
    QFile doc(m_dir + QStringLiteral("/it's \"odd\" Ünïcödé 日本.txt"));
    QVERIFY(doc.open(QIODevice::WriteOnly));
    doc.write("text");
    doc.close();
    QVERIFY(!writeScript(QStringLiteral("tool.sh"), QStringLiteral("exit 0")).isEmpty());
}

void TestShellExec::cleanup()
{
    // The recorder is static and captures a local list by reference. Clearing it after each test
    // function, failed ones included, keeps a later start() from calling into a list that is gone.
    TShellExecuteThread::setRecorder({});
}

void TestShellExec::resolve_data()
{
    // "%D" stands for the test's own folder of files.
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("execProgram");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("argument");

    using K = TShellTarget::Kind;
    const QString odd = QStringLiteral("%D/it's \"odd\" Ünïcödé 日本.txt");
    const QString marker = QLatin1String(TShellExecuteThread::FileLinkMarker);

    QTest::newRow("shell text stays one address")
            << "http://x.example/$(rm -rf ~)" << false << int(K::OpenWithHandler)
            << "http://x.example/$(rm -rf ~)";
    // The address is resolved by its form; this file need not exist for the handler to be chosen.
    QTest::newRow("file url with semicolon")
            << "file:///tmp/a;b" << false << int(K::OpenWithHandler) << "file:///tmp/a;b";
    QTest::newRow("www gets http")
            << "www.example.com" << false << int(K::OpenWithHandler) << "http://www.example.com";
    QTest::newRow("ftp. gets ftp, case kept")
            << "FTP.Example.com" << false << int(K::OpenWithHandler) << "ftp://FTP.Example.com";
    QTest::newRow("mailto") << "MailTo:bob@example.com" << false << int(K::OpenWithHandler)
                            << "MailTo:bob@example.com";
    QTest::newRow("callto") << "callto:bob" << false << int(K::OpenWithHandler) << "callto:bob";
    QTest::newRow("javascript ignored") << "javascript:alert(1)" << false << int(K::Ignore) << "";
    QTest::newRow("smb ignored") << "smb://host/share" << false << int(K::Ignore) << "";
    QTest::newRow("bare prefix ignored") << "http://" << false << int(K::Ignore) << "";
    QTest::newRow("odd document") << odd << false << int(K::OpenWithHandler) << odd;
    QTest::newRow("folder") << "%D" << false << int(K::OpenWithHandler) << "%D";
    QTest::newRow("missing path") << "%D/gone.txt" << false << int(K::NotFound) << "";
    QTest::newRow("blank") << "  " << false << int(K::NotFound) << "";
    QTest::newRow("file link") << odd + marker << false << int(K::OpenWithHandler) << odd;
    // The fallback in steps: gone.txt is missing, its folder %D exists, so the folder becomes the
    // argument. In the next row nofolder is missing too, so nothing is left to open.
    QTest::newRow("file link, file gone, folder opened")
            << "%D/gone.txt" + marker << false << int(K::OpenWithHandler) << "%D";
    QTest::newRow("file link, both gone")
            << "%D/nofolder/gone.txt" + marker << false << int(K::LinkedFileNotFound) << "";
    QTest::newRow("program by path")
            << "%D/tool.sh" << true << int(K::StartProgram) << "%D/tool.sh";
    // The expected path is looked up at run time, because the place of sh differs between systems.
    QTest::newRow("program by name on PATH")
            << "sh" << true << int(K::StartProgram) << QStandardPaths::findExecutable("sh");
    // The whole text is taken as one program name. It is not split at blanks, so the existing sh
    // is not found through it.
    QTest::newRow("program with arguments is one missing name")
            << "sh -c 'touch x'" << true << int(K::NotFound) << "";
    // The same tool.sh gives StartProgram in ExecProgram mode and OpenWithHandler in Open mode:
    // the mode decides, not the executable bit alone.
    QTest::newRow("executable opened, not started, in Open mode")
            << "%D/tool.sh" << false << int(K::OpenWithHandler) << "%D/tool.sh";
    // The document has no executable bit, so ExecProgram mode falls back to opening it.
    QTest::newRow("document in ExecProgram mode is opened")
            << odd << true << int(K::OpenWithHandler) << odd;
    QTest::newRow("address in ExecProgram mode")
            << "https://example.com/?a=1&b=2" << true << int(K::OpenWithHandler)
            << "https://example.com/?a=1&b=2";
}

void TestShellExec::resolve()
{
    QFETCH(QString, target);
    QFETCH(bool, execProgram);
    QFETCH(int, kind);
    QFETCH(QString, argument);
    target.replace(QStringLiteral("%D"), m_dir);
    argument.replace(QStringLiteral("%D"), m_dir);

    const TShellTarget got = TShellExecuteThread::resolve(
            target, execProgram ? TShellExecuteMode::ExecProgram : TShellExecuteMode::Open);
    QCOMPARE(int(got.kind), kind);
    QCOMPARE(got.argument, argument);
}

// With a recorder set, start() hands over the raw target and mode. Two of the three requests would
// fail if carried out, so the empty prompt log shows that the recorder takes the place of the real
// work.
void TestShellExec::recorderSeesEveryRequestUnchanged()
{
    QList<QPair<QString, TShellExecuteMode>> seen;
    TShellExecuteThread::setRecorder([&seen](const QString &target, TShellExecuteMode mode) {
        seen.append({ target, mode });
    });
    ScriptedPrompt prompt;
    const QString fileLink = m_dir + QStringLiteral("/gone.txt|LINK_TO_FILE|");
    TShellExecuteThread::start(QStringLiteral("http://x.example/$(rm -rf ~)"),
                               TShellExecuteMode::Open, &prompt);
    TShellExecuteThread::start(fileLink, TShellExecuteMode::Open, &prompt);
    TShellExecuteThread::start(QStringLiteral("prog --arg"), TShellExecuteMode::ExecProgram,
                               &prompt);
    // Lets messages already queued for the prompt arrive before the log is checked for emptiness.
    QCoreApplication::processEvents();

    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen[0].first, QStringLiteral("http://x.example/$(rm -rf ~)"));
    QCOMPARE(seen[1].first, fileLink);
    QCOMPARE(seen[2].first, QStringLiteral("prog --arg"));
    QCOMPARE(seen[2].second, TShellExecuteMode::ExecProgram);
    QVERIFY(prompt.log.isEmpty());
}

// These rows run start() for real, so they name the text the user sees instead of the kind that
// resolve() returns.
void TestShellExec::failuresAreReported_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("execProgram");
    QTest::addColumn<QString>("message"); // empty: nothing is shown

    QTest::newRow("missing document") << "%D/gone.txt" << false << "File execution error";
    QTest::newRow("program with arguments") << "sh -c true" << true << "File execution error";
    QTest::newRow("file link, both gone")
            << "%D/no/gone.txt|LINK_TO_FILE|" << false << "Linked file not found";
    // xdg-open itself finds that the file is not there.
    QTest::newRow("file url to nothing") << "file://%D/gone.txt" << false << "File execution error";
    QTest::newRow("other scheme: silence") << "foo:bar" << false << "";
}

void TestShellExec::failuresAreReported()
{
    QFETCH(QString, target);
    QFETCH(bool, execProgram);
    QFETCH(QString, message);
    target.replace(QStringLiteral("%D"), m_dir);

    ScriptedPrompt prompt;
    TShellExecuteThread::start(
            target, execProgram ? TShellExecuteMode::ExecProgram : TShellExecuteMode::Open,
            &prompt);
    if (message.isEmpty()) {
        // Silence gives no event to wait for, so the test serves the event loop for 300 ms and
        // then checks that nothing came.
        QTest::qWait(300);
        QVERIFY(prompt.log.isEmpty());
        return;
    }
    // The message arrives some time after start() has returned, so this keeps the event loop
    // running for up to 5 seconds. The prompt must stay alive that long, as the request holds a
    // pointer to it.
    QTRY_COMPARE_WITH_TIMEOUT(prompt.log.size(), 1, 5000);
    QCOMPARE(prompt.log[0].kind, ScriptedPrompt::Kind::Error);
    QCOMPARE(prompt.log[0].caption, QStringLiteral("Error"));
    QCOMPARE(prompt.log[0].text, message);
    // The busy cursor went back.
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
}

void TestShellExec::programStartsWithoutShellOrArguments()
{
    // A program whose name would run a command if it ever met a shell; it
    // writes how many arguments it got.
    const QString out = m_dir + QStringLiteral("/args.txt");
    const QString pwned = m_dir + QStringLiteral("/pwned");
    // In an unquoted shell command, $(touch pwned) would create a file and the semicolon would end
    // the command. The script writes $#, its number of arguments, so a start with the bare path
    // gives 0.
    const QString program = writeScript(QStringLiteral("my tool $(touch pwned);.sh"),
                                        QStringLiteral("echo $# > '%1'").arg(out));
    QVERIFY(!program.isEmpty());

    ScriptedPrompt prompt;
    // A relative "touch pwned" would create its file in the current folder, so that folder is made
    // the one where the check looks.
    QDir::setCurrent(m_dir);
    TShellExecuteThread::start(program, TShellExecuteMode::ExecProgram, &prompt);
    // Gives an empty array while the file is missing or still empty, so the check below tries
    // again. Trimming drops the newline from echo: "0\n" becomes "0".
    const auto written = [&out] {
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    };
    QTRY_COMPARE(written(), QByteArray("0"));
    QVERIFY(!QFile::exists(pwned));
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(prompt.log.isEmpty());
}

DD_TEST_MAIN(TestShellExec)

#include "tst_platform_shellexec.moc"

void TestShellExec::handlerThatOutlivesTheProgramIsLeftRunning()
{
    // A handler that keeps running, as a browser started by xdg-open does.
    const QString bin = m_dir + QStringLiteral("/slow-bin");
    QVERIFY(QDir().mkpath(bin));
    const QString pidFile = m_dir + QStringLiteral("/handler.pid");
    // A pid file from an earlier run would end the wait below too soon and name the wrong process.
    QFile::remove(pidFile);
    QFile script(bin + QStringLiteral("/xdg-open"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // exec replaces the shell with sleep under the same process id, so the number written from $$
    // is still the handler's own when the test signals it.
    script.write("#!/bin/sh\necho $$ > '" + pidFile.toLocal8Bit() + "'\nexec sleep 30\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The new folder stands first in PATH, so a lookup of xdg-open meets this script before an
    // installed one. The guard puts PATH back even when a QVERIFY returns early.
    qputenv("PATH", bin.toLocal8Bit() + ':' + path);
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });

    ScriptedPrompt prompt;
    TShellExecuteThread::start(QStringLiteral("https://example.org/"), TShellExecuteMode::Open,
                               &prompt);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), 5000);
    // Past the busy bound the request only waits to reap the handler.
    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::overrideCursor(), 5000);
    QFile pidText(pidFile);
    QVERIFY(pidText.open(QIODevice::ReadOnly));
    const pid_t handler = pid_t(pidText.readAll().trimmed().toInt());
    // Text that isn't a number gives 0, and kill() with 0 would signal the test's own process
    // group. This check must come before the guard that sends SIGTERM.
    QVERIFY(handler > 0);
    // Ends the 30-second sleep on each way out of the function from here on. If the handler is a
    // direct child, waitpid also collects its exit status.
    const auto endHandler = qScopeGuard([handler] {
        ::kill(handler, SIGTERM);
        ::waitpid(handler, nullptr, 0);
    });

    QElapsedTimer stopping;
    stopping.start();
    TShellExecuteThread::stopAll();
    QVERIFY2(stopping.elapsed() < 2000, "the end of the program waited for the handler");
    // Signal 0 delivers nothing; kill() returning 0 only says that the process id still exists.
    QCOMPARE(::kill(handler, 0), 0);
    QVERIFY(prompt.log.isEmpty());
}
