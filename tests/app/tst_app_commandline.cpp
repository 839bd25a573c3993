/*
 * Checks how the command line is parsed, how note bytes become text, how the platform is chosen
 * and how the version text is built, first by calling these functions directly and at the end by
 * running the built program. Most tests come in pairs: a slot ending in _data fills a table, and
 * Qt Test then calls the slot of the same name once for each row. The two are tied by the column
 * names and by the order of the values in a row, so a change to a column has to be made in both
 * slots and in all rows.
 */
#include "TestMain.h"
#include "app/uCommandLine.h"
#include "app/uPlatformChoice.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace CommandLine;

// Lets a TAction travel in a QVariant, which the test tables need for their action column. The
// macro specializes a template, so it stands outside the class, before the first use and with the
// full name.
Q_DECLARE_METATYPE(CommandLine::TAction)

class TestCommandLine : public QObject
{
    Q_OBJECT
    const TestEnvironment &m_env = TestMain::environment();

    struct Finished
    {
        // Stays -1 when the program timed out or crashed, so such a run can't pass for one of the
        // exit codes the tests expect.
        int exitCode = -1;
        QString out;
        QString err;
    };

    // Runs the built program to its end and collects what it printed. A program that hangs is
    // killed after ten seconds and gives the default Finished, with exit code -1 and empty texts.
    static Finished
    runProgram(const QStringList &arguments, const QByteArray &input = {},
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(DD_BIN_DIR "/dudodiredur"), arguments);
        // QProcess buffers the input until the program has started, so there is no need to wait
        // for the start here.
        process.write(input);
        // Ends the input once the buffer is written. A program that reads standard input to its
        // end would otherwise wait until the timeout.
        process.closeWriteChannel();
        Finished finished;
        // The second wait lets the killed process really end before the QProcess is destroyed.
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
            return finished;
        }
        // After a crash exitCode() has no meaning, so only a normal exit passes it on.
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
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("readStdin");
        // For a refusal: the text the message must name.
        QTest::addColumn<QString>("errorNames");

        // A null string, which QCOMPARE takes as equal to an empty one: the rows ask for "no
        // text", not for a null.
        const QString none;
        QTest::newRow("nothing") << QStringList() << TAction::Run << none << none << false << none;
        QTest::newRow("--help") << QStringList { "--help" } << TAction::Help << none << none
                                << false << none;
        QTest::newRow("-h") << QStringList { "-h" } << TAction::Help << none << none << false
                            << none;
        QTest::newRow("--version")
                << QStringList { "--version" } << TAction::Version << none << none << false << none;
        // Help ends the parsing with success, so the unknown option behind it is not refused.
        QTest::newRow("help wins over a later wrong argument")
                << QStringList { "--help", "--bogus" } << TAction::Help << none << none << false
                << none;

        QTest::newRow("new note") << QStringList { "--new-note" } << TAction::Run << "new-note"
                                  << none << false << none;
        QTest::newRow("new note with text")
                << QStringList { "--new-note", "hello world" } << TAction::Run << "new-note"
                << "hello world" << false << none;
        // The = form ties the value to its option, so a text may begin with a dash; as a word of
        // its own such a text could be read as an option.
        QTest::newRow("new note, text with =")
                << QStringList { "--new-note=-5 degrees" } << TAction::Run << "new-note"
                << "-5 degrees" << false << none;
        // A lone "-" asks for standard input: the argument stays empty and only readStdin says
        // where the text comes from.
        QTest::newRow("new note from stdin") << QStringList { "--new-note", "-" } << TAction::Run
                                             << "new-note" << none << true << none;
        // The text of a new note may be left out, so "--show-all" is read as a second command and
        // the line is refused, instead of becoming the text of a note.
        QTest::newRow("optional value never takes an option")
                << QStringList { "--new-note", "--show-all" } << TAction::Usage << none << none
                << false << "one command at a time";
        QTest::newRow("show all") << QStringList { "--show-all" } << TAction::Run << "show-all"
                                  << none << false << none;
        QTest::newRow("hide all") << QStringList { "--hide-all" } << TAction::Run << "hide-all"
                                  << none << false << none;
        QTest::newRow("show group")
                << QStringList { "--show-group", "Yellow" } << TAction::Run << "show-group"
                << "Yellow" << false << none;
        // Unlike --new-note, this option can't do without its value, so it takes the next word
        // even when that begins with a dash.
        QTest::newRow("group named like an option")
                << QStringList { "--show-group", "-odd-" } << TAction::Run << "show-group"
                << "-odd-" << false << none;
        QTest::newRow("search") << QStringList { "--search" } << TAction::Run << "search" << none
                                << false << none;
        QTest::newRow("search text")
                << QStringList { "--search", "milk" } << TAction::Run << "search"
                << "milk" << false << none;
        QTest::newRow("control panel") << QStringList { "--control-panel" } << TAction::Run
                                       << "control-panel" << none << false << none;
        // Folders are made absolute here: the running copy has another working folder.
        QTest::newRow("xpad, default folder") << QStringList { "--import-xpad" } << TAction::Run
                                              << "import-xpad" << none << false << none;
        // The test passes "/work" as the working folder: "/work/pads/../xpad" is then cleaned to
        // "/work/xpad".
        QTest::newRow("xpad, relative folder")
                << QStringList { "--import-xpad", "pads/../xpad" } << TAction::Run << "import-xpad"
                << "/work/xpad" << false << none;
        // An absolute folder ignores the working folder, but is cleaned as well: the trailing
        // slash goes.
        QTest::newRow("text folder")
                << QStringList { "--import-text=/tmp/notes/" } << TAction::Run << "import-text"
                << "/tmp/notes" << false << none;
        // Qt's own options pass to QApplication (a restored session uses -session).
        QTest::newRow("Qt option with its value")
                << QStringList { "-session", "1234abc", "--hide-all" } << TAction::Run << "hide-all"
                << none << false << none;

        // From here on come the refusals. They expect an empty command and argument, and a message
        // that names the word at fault.
        QTest::newRow("unknown long option") << QStringList { "--bogus" } << TAction::Usage << none
                                             << none << false << "--bogus";
        QTest::newRow("unknown short option")
                << QStringList { "-x" } << TAction::Usage << none << none << false << "-x";
        QTest::newRow("stray word")
                << QStringList { "hello" } << TAction::Usage << none << none << false << "hello";
        // The message names the second command, the one that was too much.
        QTest::newRow("two commands") << QStringList { "--show-all", "--hide-all" }
                                      << TAction::Usage << none << none << false << "--hide-all";
        QTest::newRow("value for a flag") << QStringList { "--show-all=yes" } << TAction::Usage
                                          << none << none << false << "--show-all";
        QTest::newRow("group without name") << QStringList { "--show-group" } << TAction::Usage
                                            << none << none << false << "--show-group";
        // An = with nothing behind it counts as a missing name, not as a group with an empty name.
        QTest::newRow("empty group name") << QStringList { "--show-group=" } << TAction::Usage
                                          << none << none << false << "--show-group";
        QTest::newRow("text import without folder")
                << QStringList { "--import-text" } << TAction::Usage << none << none << false
                << "--import-text";
        QTest::newRow("Qt option without its value") << QStringList { "-display" } << TAction::Usage
                                                     << none << none << false << "-display";
    }

    void parseArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(TAction, action);
        QFETCH(QString, command);
        QFETCH(QString, argument);
        QFETCH(bool, readStdin);
        QFETCH(QString, errorNames);
        // parse() expects the program's name first, as in argv; the rows leave it out.
        arguments.prepend(QStringLiteral("dudodiredur"));
        const TCommandLine result = parse(arguments, QStringLiteral("/work"));
        QCOMPARE(result.action, action);
        QCOMPARE(result.command, command);
        QCOMPARE(result.argument, argument);
        QCOMPARE(result.readStdin, readStdin);
        // Rows without an expected text do not look at the message at all.
        if (!errorNames.isEmpty())
            QVERIFY2(result.error.contains(errorNames), qPrintable(result.error));
    }

    // --sync-setup takes up to three values; the other sync commands none.
    void parseSyncArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<TAction>("action");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("errorNames");
        // Ends with a slash, and the rows below expect it back unchanged.
        const QString url = QStringLiteral("https://cloud.example/remote.php/dav/files/ann/");
        const QStringList none;
        QTest::newRow("setup with folder")
                << QStringList { "--sync-setup", url, "ann", "Work/Notes" } << TAction::Run
                << "sync-setup" << QStringList { url, "ann", "Work/Notes" } << QString();
        // With two values the third is filled in: the folder becomes "Notes", so values has three
        // entries here too.
        QTest::newRow("setup, default folder")
                << QStringList { "--sync-setup", url, "ann" } << TAction::Run << "sync-setup"
                << QStringList { url, "ann", "Notes" } << QString();
        // Only the first value can hang on the =; the user name still follows as a word of its
        // own.
        QTest::newRow("setup with =")
                << QStringList { "--sync-setup=" + url, "ann" } << TAction::Run << "sync-setup"
                << QStringList { url, "ann", "Notes" } << QString();
        QTest::newRow("setup without user") << QStringList { "--sync-setup", url } << TAction::Usage
                                            << QString() << none << "--sync-setup";
        // A missing user name must not swallow the next option. This differs from --show-group,
        // which accepts a name with a leading dash.
        QTest::newRow("setup, option for the user")
                << QStringList { "--sync-setup", url, "--sync-now" } << TAction::Usage << QString()
                << none << "--sync-setup";
        // After three values the command is complete, so "more" is a stray word and is the one
        // named in the message.
        QTest::newRow("setup with a fourth value")
                << QStringList { "--sync-setup", url, "ann", "Notes", "more" } << TAction::Usage
                << QString() << none << "more";
        QTest::newRow("sync now") << QStringList { "--sync-now" } << TAction::Run << "sync-now"
                                  << none << QString();
        QTest::newRow("sync status") << QStringList { "--sync-status" } << TAction::Run
                                     << "sync-status" << none << QString();
        // The = gives a value to a command that takes none, which is refused like "--show-all=yes"
        // in the table above.
        QTest::newRow("sync now with a value") << QStringList { "--sync-now=1" } << TAction::Usage
                                               << QString() << none << "--sync-now";
        QTest::newRow("two sync commands")
                << QStringList { "--sync-now", "--sync-status" } << TAction::Usage << QString()
                << none << "--sync-status";
    }
    void parseSyncArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(TAction, action);
        QFETCH(QString, errorNames);
        const TCommandLine parsed = parse(QStringList { QStringLiteral("dudodiredur") } + arguments,
                                          QStringLiteral("/"));
        QCOMPARE(parsed.action, action);
        // For a refusal only the message counts. The command and values of those rows are not
        // compared, so their entries merely fill the columns.
        if (action == TAction::Usage) {
            QVERIFY2(parsed.error.contains(errorNames), qPrintable(parsed.error));
            return;
        }
        // QTEST compares with the column of that name in the current row, which is why these two
        // are not fetched above.
        QTEST(parsed.command, "command");
        QTEST(parsed.values, "values");
        // Each accepted row holds a sync command, so this also checks that isSyncCommand knows all
        // the names in the table.
        QVERIFY(isSyncCommand(parsed.command));
    }

    void noteTextFromAnyBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The literal is split before the "e" because a hex escape runs on over every hex digit
        // that follows: "\x9fe" would be read as one character. The next row splits before its "b"
        // for the same reason.
        QTest::newRow("UTF-8") << QByteArray("Gr\xc3\xbc\xc3\x9f"
                                             "e \xe2\x82\xac")
                               << QStringLiteral("Grüße €");
        // Each invalid byte gives a replacement character of its own, so two bytes give two, and
        // the letters around them survive.
        QTest::newRow("invalid bytes") << QByteArray("a\xff\xfe"
                                                     "b")
                                       << QStringLiteral("a\ufffd\ufffdb");
        // These are the first two of the three bytes of a euro sign. Each leftover byte is
        // replaced, so the end of the text shows that something was lost.
        QTest::newRow("cut sequence at the end")
                << QByteArray("x\xe2\x82") << QStringLiteral("x\ufffd\ufffd");
        // The length is given because QByteArray would otherwise stop at the NUL and hold just
        // "a". In the text the NUL becomes a replacement character instead of cutting the note
        // short.
        QTest::newRow("NUL byte") << QByteArray("a\0b", 3) << QStringLiteral("a\ufffdb");
    }

    void noteTextFromAnyBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(noteTextFromBytes(bytes), text);
    }

    // The first four columns are what the session offers, the last two what is expected of it. An
    // empty platform together with fails = false means that no platform is forced.
    void platformFromTheSession_data()
    {
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("qpa");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("fails");

        QTest::newRow("X11 session") << ""
                                     << ":0"
                                     << "x11"
                                     << ""
                                     << "" << false;
        QTest::newRow("X server, no session type") << ""
                                                   << ":1"
                                                   << ""
                                                   << ""
                                                   << "" << false;
        // With signs of Wayland and an X display both present, the choice falls on "xcb", so the
        // program runs through XWayland.
        QTest::newRow("Wayland with XWayland") << "wayland-0"
                                               << ":0"
                                               << "wayland"
                                               << ""
                                               << "xcb" << false;
        // The Wayland socket alone is enough to force "xcb"; the session type may be missing.
        QTest::newRow("Wayland socket, no session type") << "wayland-0"
                                                         << ":0"
                                                         << ""
                                                         << ""
                                                         << "xcb" << false;
        // The other way round, the session type alone is enough as well, and its capital letter
        // must not matter.
        QTest::newRow("Wayland session type only") << ""
                                                   << ":0"
                                                   << "Wayland"
                                                   << ""
                                                   << "xcb" << false;
        // A platform the user has set wins: nothing is forced, although the same session without
        // it gives "xcb" above.
        QTest::newRow("user chose Wayland") << "wayland-0"
                                            << ":0"
                                            << "wayland"
                                            << "wayland"
                                            << "" << false;
        // A platform set by the user also lifts the need for a display, so this is no failure,
        // while the same empty session without it would be.
        QTest::newRow("user chose offscreen") << ""
                                              << ""
                                              << ""
                                              << "offscreen"
                                              << "" << false;
        // Nothing to connect to with "xcb": this must end in a message. The last test runs the
        // real program in the same situation.
        QTest::newRow("Wayland without XWayland") << "wayland-0"
                                                  << ""
                                                  << "wayland"
                                                  << ""
                                                  << "" << true;
        QTest::newRow("no display at all") << ""
                                           << ""
                                           << "tty"
                                           << ""
                                           << "" << true;
        // A DISPLAY of nothing but spaces counts as not set.
        QTest::newRow("blank DISPLAY") << ""
                                       << "  "
                                       << ""
                                       << ""
                                       << "" << true;
    }

    void platformFromTheSession()
    {
        QFETCH(QString, wayland);
        QFETCH(QString, display);
        QFETCH(QString, sessionType);
        QFETCH(QString, qpa);
        QFETCH(QString, platform);
        QFETCH(bool, fails);
        // The braces fill the fields by position, so the order has to match the struct: four
        // strings would compile in any order.
        const PlatformChoice::TChoice choice =
                PlatformChoice::choose({ wayland, display, sessionType, qpa });
        QCOMPARE(choice.platform, platform);
        // Checks both directions: a failure needs a message, and a success must not carry one.
        QCOMPARE(!choice.error.isEmpty(), fails);
        if (fails)
            QVERIFY(choice.error.contains(QStringLiteral("X server")));
    }

    // The stamp is month times 100 plus day, a dot, then the hour; minutes are dropped. 7 May at
    // 14:30 gives 5 * 100 + 7 = 507 and "507.14". The row in another zone has 23:30 at three hours
    // ahead of UTC, which is 20:30 UTC and so "507.20".
    void buildStampFromTheLastWriteTime_data()
    {
        QTest::addColumn<QDateTime>("lastWrite");
        QTest::addColumn<QString>("stamp");
        const QTimeZone utc = QTimeZone::utc();
        QTest::newRow("7 May 14:30")
                << QDateTime(QDate(2024, 5, 7), QTime(14, 30), utc) << "507.14";
        // The hour has no leading zero: 9:05 gives ".9", not ".09".
        QTest::newRow("two-digit month, early hour")
                << QDateTime(QDate(2023, 12, 31), QTime(9, 5), utc) << "1231.9";
        // Hour 0 is still written, so midnight differs from an unknown time, which gives no stamp
        // at all.
        QTest::newRow("midnight") << QDateTime(QDate(2025, 1, 1), QTime(0, 0), utc) << "101.0";
        // Always the UTC time, whatever zone the time is given in.
        QTest::newRow("other zone")
                << QDateTime(QDate(2024, 5, 7), QTime(23, 30), QTimeZone(3 * 3600)) << "507.20";
        QTest::newRow("unknown time") << QDateTime() << QString();
    }

    void buildStampFromTheLastWriteTime()
    {
        QFETCH(QDateTime, lastWrite);
        QFETCH(QString, stamp);
        QCOMPARE(buildStamp(lastWrite), stamp);
    }

    // Uses a file of its own with a set time, so that the expected text does not depend on when
    // the tests were built.
    void versionTextCarriesTheStampOfTheFile()
    {
        const QString path = m_env.root() + QStringLiteral("/program");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        // The byte has to be on its way to the file before the time is set. If it were still in
        // the buffer, close() would write it afterwards and move the time to now.
        file.flush();
        QVERIFY(file.setFileTime(QDateTime(QDate(2024, 5, 7), QTime(14, 30), QTimeZone::utc()),
                                 QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(versionText(path), QStringLiteral("QZ7 DudodiRedur 4.3\nBuild 507.14\n"));

        // Unreadable or missing: the version alone.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        // Some users, root above all, can read a file whatever its permissions say. The check
        // counts only where opening it really fails.
        if (!QFile(path).open(QIODevice::ReadOnly))
            QCOMPARE(versionText(path), QStringLiteral("QZ7 DudodiRedur 4.3\n"));
        // A file that does not exist gives the same short text, without a "Build" line.
        QCOMPARE(versionText(path + QStringLiteral(".missing")),
                 QStringLiteral("QZ7 DudodiRedur 4.3\n"));
    }

    // The exit codes tell the cases apart: 0 for an answer, 2 for a refused command line or input,
    // 1 when there is no display to run on.
    void realProgramAnswersHelpVersionAndWrongOptions()
    {
        const Finished help = runProgram({ QStringLiteral("--help") });
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.startsWith(QStringLiteral("Usage: dudodiredur")), qPrintable(help.out));
        QVERIFY(help.out.contains(QStringLiteral("--version")));

        const Finished version = runProgram({ QStringLiteral("--version") });
        QCOMPARE(version.exitCode, 0);
        // The stamp changes with each build, so only its form is checked: three or four digits for
        // month and day (101 to 1231), then an hour of one or two digits.
        QVERIFY2(QRegularExpression(
                         QStringLiteral("^QZ7 DudodiRedur 4\\.3\\nBuild \\d{3,4}\\.\\d{1,2}\\n$"))
                         .match(version.out)
                         .hasMatch(),
                 qPrintable(version.out));

        const Finished wrong = runProgram({ QStringLiteral("--no-such-option") });
        QCOMPARE(wrong.exitCode, 2);
        // A refusal goes to standard error alone, so a script that reads the output gets nothing
        // it could take for an answer.
        QVERIFY(wrong.out.isEmpty());
        QVERIFY2(wrong.err.contains(QStringLiteral("--no-such-option"))
                         && wrong.err.contains(QStringLiteral("Usage: dudodiredur")),
                 qPrintable(wrong.err));

        // Refused before anything runs or starts: no running copy is needed.
        const Finished tooLong = runProgram({ QStringLiteral("--new-note"), QStringLiteral("-") },
                                            QByteArray(MaxNoteTextBytes + 1, 'x'));
        // The input was one byte over MaxNoteTextBytes, the smallest size that must be refused.
        QCOMPARE(tooLong.exitCode, 2);
        QVERIFY2(tooLong.err.contains(QStringLiteral("standard input")), qPrintable(tooLong.err));

        // A Wayland session without XWayland: said plainly, before any window.
        QProcessEnvironment wayland = QProcessEnvironment::systemEnvironment();
        // Both come from the session the tests run in and would change the outcome: a DISPLAY
        // gives an X server to use, and QT_QPA_PLATFORM counts as the user's own choice, which is
        // not refused.
        wayland.remove(QStringLiteral("DISPLAY"));
        wayland.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // No compositor has to listen under this name; the variable being set is what marks the
        // session as Wayland.
        wayland.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-77"));
        wayland.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        const Finished noX = runProgram({}, {}, wayland);
        // 1 and not 2: the command line was fine, the session was not.
        QCOMPARE(noX.exitCode, 1);
        QVERIFY2(noX.err.contains(QStringLiteral("needs an X server")), qPrintable(noX.err));
    }
};

DD_TEST_GUILESS_MAIN(TestCommandLine)
#include "tst_app_commandline.moc"
