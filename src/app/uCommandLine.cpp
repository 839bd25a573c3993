/*
 * Turns the raw argument list into one TCommandLine value and builds the texts that main() prints.
 * parse() walks the list once from left to right and looks option names up in the Commands table.
 * Help, version and errors return at once with their own action; otherwise the action stays Run,
 * and the command with its argument or values is left for the caller to carry out. Nothing is kept
 * between calls, so the result depends only on the arguments and the working folder.
 */
#include "app/uCommandLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

#include <optional>

namespace CommandLine {

namespace {
constexpr auto ProgramTitle = "QZ7 DudodiRedur";

// Qt's own options, taken by QApplication itself: the session manager
// starts a restored program with -session, a user may pick a display.
bool isQtOptionWithValue(const QString &argument)
{
    // The match is exact, so the value has to be an argument of its own, which parse() skips
    // together with the option.
    static const QStringList options = { QStringLiteral("-platform"), QStringLiteral("-display"),
                                         QStringLiteral("-session"), QStringLiteral("-style"),
                                         QStringLiteral("-name") };
    return options.contains(argument);
}

// Starts from a fresh result, so a command or value read before the error does not reach the
// caller.
TCommandLine refuse(const QString &why)
{
    TCommandLine result;
    result.action = TAction::Usage;
    result.error = why;
    return result;
}
} // namespace

namespace {
// None refuses even an empty value after '='. Optional takes the next argument unless it looks
// like an option. Required takes the next argument whatever it looks like, so "--show-group
// --help" asks for a group named "--help".
enum class TValue { None, Optional, Required };

struct TOption
{
    // Written without the leading dashes, because parse() cuts them off before the lookup.
    const char *name;
    TValue value;
    // The value is a path, which parse() makes absolute.
    bool folder;
};

// The commands handed to the running copy.
constexpr TOption Commands[] = {
    { "new-note", TValue::Optional, false },   { "show-all", TValue::None, false },
    { "hide-all", TValue::None, false },       { "show-group", TValue::Required, false },
    { "search", TValue::Optional, false },     { "control-panel", TValue::None, false },
    { "import-xpad", TValue::Optional, true }, { "import-text", TValue::Required, true },
    { "sync-setup", TValue::Required, false }, { "sync-now", TValue::None, false },
    { "sync-status", TValue::None, false },
};

// --sync-setup URL USER [FOLDER]: the values after the option, up to the
// next option. The checks of the values come with the setup itself.
std::optional<QString> takeSyncSetup(const QStringList &arguments, qsizetype &i,
                                     const std::optional<QString> &first, QStringList *values)
{
    // Collected apart from *values, which is written only when the checks have passed.
    QStringList taken;
    if (first)
        taken << *first;
    // Leaves i on the last value taken, so the loop in parse() goes on with the argument after it.
    // A fourth plain word stays behind and is refused there as unexpected.
    while (taken.size() < 3 && i + 1 < arguments.size()
           && !arguments.at(i + 1).startsWith(QLatin1String("--"))) {
        taken << arguments.at(++i);
    }
    // Trimming serves the test alone; the values are passed on as typed.
    if (taken.size() < 2 || taken.at(0).trimmed().isEmpty() || taken.at(1).trimmed().isEmpty())
        return QStringLiteral("option '--sync-setup' needs a server address and a user name");
    // On success the list has exactly three entries, so a reader may rely on the folder being
    // there.
    if (taken.size() < 3)
        taken << QStringLiteral("Notes");
    *values = taken;
    return std::nullopt;
}

// The pointer leads into the constant table and stays valid for the whole run; null means the name
// is unknown.
const TOption *findCommand(const QString &name)
{
    for (const TOption &option : Commands) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}
} // namespace

TCommandLine parse(const QStringList &arguments, const QString &workingFolder)
{
    TCommandLine result;
    QString given; // the command as written, for messages
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Help and version drop a command read earlier, but an error further left has already
        // returned by then.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            result = {};
            result.action = TAction::Help;
            return result;
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            result = {};
            result.action = TAction::Version;
            return result;
        }
        // Has to come before the dash checks below, which would refuse these single-dash options
        // as unknown.
        if (isQtOptionWithValue(argument)) {
            if (i + 1 >= arguments.size())
                return refuse(QStringLiteral("option '%1' needs a value").arg(argument));
            ++i;
            continue;
        }
        if (!argument.startsWith(QLatin1String("--"))) {
            if (argument.startsWith(u'-'))
                return refuse(QStringLiteral("unknown option '%1'").arg(argument));
            return refuse(QStringLiteral("unexpected argument '%1'").arg(argument));
        }

        // Only the first '=' separates name and value: in "--new-note=a=b" it is at 10, so the
        // name is the 8 characters from 2, "new-note", and the value is "a=b". Without '=' the
        // length -1 takes the rest.
        const qsizetype equals = argument.indexOf(u'=');
        const QString name = argument.mid(2, equals < 0 ? -1 : equals - 2);
        const TOption *option = findCommand(name);
        const QString written = QStringLiteral("--") + name;
        if (!option)
            return refuse(QStringLiteral("unknown option '%1'").arg(written));
        if (!result.command.isEmpty()) {
            return refuse(
                    QStringLiteral("one command at a time ('%1' and '%2')").arg(given, written));
        }
        given = written;
        result.command = name;

        // Handled apart from the general case below, which can take one value at most.
        if (name == QLatin1String("sync-setup")) {
            std::optional<QString> first;
            if (equals >= 0)
                first = argument.mid(equals + 1);
            if (const std::optional<QString> why =
                        takeSyncSetup(arguments, i, first, &result.values))
                return refuse(*why);
            continue;
        }

        // Unset means no value was given, which differs from an empty one: "--search" leaves it
        // unset, "--search=" sets it to an empty text.
        std::optional<QString> value;
        if (equals >= 0) {
            value = argument.mid(equals + 1);
        } else if (i + 1 < arguments.size()) {
            const QString &next = arguments.at(i + 1);
            // An optional value never looks like an option; "-" is the one
            // exception: standard input.
            if (option->value == TValue::Required
                || (option->value == TValue::Optional
                    && (!next.startsWith(u'-') || next == QLatin1String("-")))) {
                value = next;
                ++i;
            }
        }
        // For such an option a value can only come from '='. In "--show-all x" the word is left
        // for the next round, which refuses it as unexpected.
        if (option->value == TValue::None && value)
            return refuse(QStringLiteral("option '%1' takes no value").arg(written));
        if (option->value == TValue::Required && (!value || value->isEmpty()))
            return refuse(QStringLiteral("option '%1' needs a value").arg(written));
        if (!value)
            continue;
        // The argument stays empty here; main() reads the input and fills it in. "--new-note=-"
        // counts as well.
        if (name == QLatin1String("new-note") && *value == QLatin1String("-")) {
            result.readStdin = true;
            continue;
        }
        if (option->folder) {
            if (value->isEmpty())
                return refuse(QStringLiteral("option '%1' needs a folder").arg(written));
            // With the working folder /data/work, "../notes/" becomes "/data/notes"; an absolute
            // path is only tidied.
            result.argument = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(*value));
            continue;
        }
        result.argument = *value;
    }
    return result;
}

// Goes by the prefix, so a new command whose name starts with "sync-" takes the sync path in
// main() without a change here.
bool isSyncCommand(const QString &command)
{
    return command.startsWith(QLatin1String("sync-"));
}

QString noteTextFromBytes(const QByteArray &bytes)
{
    // NUL is valid UTF-8 and passes the decoder unchanged, hence the separate replacement
    // afterwards.
    QString text = QString::fromUtf8(bytes);
    text.replace(QChar(u'\0'), QChar::ReplacementCharacter);
    return text;
}

// The option list is plain text, not generated from Commands, so a new command has to be entered
// in both.
QString helpText(const QString &programName)
{
    return QStringLiteral(
                   "Usage: %1 [OPTION]\n"
                   "Sticky notes on the desktop. Without an option the program starts, or\n"
                   "opens the Control Panel of the copy already running.\n"
                   "\n"
                   "A command goes to the running copy (which is started first when none\n"
                   "runs), so it can be bound to a keyboard shortcut of the desktop:\n"
                   "      --new-note [TEXT]     open a new note in the current group, with TEXT;\n"
                   "                            '-' reads the text from standard input\n"
                   "      --show-all            show all notes\n"
                   "      --hide-all            hide all notes\n"
                   "      --show-group NAME     show the notes of the colour group NAME\n"
                   "      --search [TEXT]       open the search window, with TEXT to find\n"
                   "      --control-panel       open the Control Panel at the mouse pointer\n"
                   "      --import-xpad [DIR]   import the notes of Xpad (from ~/.config/xpad)\n"
                   "      --import-text DIR     import every .txt and .md file of DIR as a note\n"
                   "\n"
                   "Sync of the notes with a folder on your own WebDAV server (Nextcloud:\n"
                   "https://HOST/remote.php/dav/files/USER/); off until it is set up:\n"
                   "      --sync-setup URL USER [FOLDER]\n"
                   "                            sync with the server at URL as USER, in FOLDER\n"
                   "                            (default Notes); the password is read from\n"
                   "                            standard input and kept in the desktop's keyring\n"
                   "      --sync-now            have the running copy sync once; exit status 1\n"
                   "                            and the reason on standard error when it failed\n"
                   "                            or no copy runs\n"
                   "      --sync-status         show whether sync is on, and the last sync's\n"
                   "                            result and time\n"
                   "\n"
                   "  -h, --help                show this help and exit\n"
                   "  -v, --version             show the version and exit\n"
                   "\n"
                   "Exit status: 0 on success, 1 when the command failed, 2 for a wrong\n"
                   "argument.\n")
            .arg(programName);
}

QString usageText(const QString &programName)
{
    return QStringLiteral("Usage: %1 [OPTION]  (try '%1 --help')").arg(programName);
}

// A file written on 7 March at 09:40 UTC gives "307.9". UTC and the C locale make the stamp the
// same whatever the user's time zone and language; an invalid time gives an empty text.
QString buildStamp(const QDateTime &lastWriteUtc)
{
    if (!lastWriteUtc.isValid())
        return {};
    return QLocale::c().toString(lastWriteUtc.toUTC(), QStringLiteral("Mdd.H"));
}

// The lines end with a newline of their own, since main() prints them with fputs, which adds none.
QString versionText(const QString &programFile)
{
    QString text = QLatin1String(ProgramTitle) + u' ' + QLatin1String(DD_PROGRAM_VERSION) + u'\n';
    QFile file(programFile);
    if (programFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return text;
    const QString stamp = buildStamp(file.fileTime(QFileDevice::FileModificationTime));
    if (!stamp.isEmpty())
        text += QStringLiteral("Build ") + stamp + u'\n';
    return text;
}

QString runningProgramFile()
{
    // canonicalFilePath() follows the link to the real file and gives an empty text when that no
    // longer exists; versionText() then leaves out the build line.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace CommandLine
