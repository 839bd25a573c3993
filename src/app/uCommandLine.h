#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The program's command line, read before any application object exists:
// the answer says what main() does (show the help or the version, refuse a
// wrong argument, or start). Nothing here touches a window or the display.
namespace CommandLine {

enum class TAction {
    Run, // start the program (or hand over to the running copy)
    Help, // print helpText() on stdout, exit 0
    Version, // print versionText() on stdout, exit 0
    Usage, // print the error and usageText() on stderr, exit 2
};

struct TCommandLine
{
    TAction action = TAction::Run;
    QString error; // why the arguments were refused (TAction::Usage)
    // A command for the running copy ("new-note", "show-all", ...); empty
    // for a plain start. Folders are absolute, made so against the working
    // folder given to parse(), since the running copy has its own.
    QString command;
    QString argument;
    // "--new-note -": the text comes from standard input.
    bool readStdin = false;
    // --sync-setup URL USER [FOLDER]: the address, user and folder (Notes
    // when none is given).
    QStringList values;
};

// The sync commands are not handed to a copy started for them: --sync-setup
// and --sync-status work without one, --sync-now needs a running copy.
bool isSyncCommand(const QString &command);

// The largest text taken from standard input, in bytes.
inline constexpr qsizetype MaxNoteTextBytes = 8 * 1024 * 1024;

// Reads a note text given as bytes (an argument or standard input): invalid
// UTF-8 becomes the replacement character, a NUL byte too, so the note
// always opens with the rest of the text.
QString noteTextFromBytes(const QByteArray &bytes);

// Exit codes of the program started from a shell.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

// arguments[0] is the program itself, as in QCoreApplication::arguments().
TCommandLine parse(const QStringList &arguments, const QString &workingFolder);

QString helpText(const QString &programName);
// One line, for the end of an error message.
QString usageText(const QString &programName);

// "QZ7 DudodiRedur 4.3", then a line "Build mdd.h" when the program file
// can be read and its last-write time is known.
QString versionText(const QString &programFile);
// The last-write time of the program file (UTC, as the file system has it)
// written "mdd.h": month and hour without a leading zero, day with two digits.
QString buildStamp(const QDateTime &lastWriteUtc);
// The running executable (through /proc, since no application object
// exists yet); empty when it cannot be found.
QString runningProgramFile();

} // namespace CommandLine
