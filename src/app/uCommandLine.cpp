#include "uCommandLine.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

namespace CommandLine {

namespace {
constexpr auto ProgramTitle = "QZ7 DudodiRedur";

// Qt's own options, taken by QApplication itself: the session manager
// starts a restored program with -session, a user may pick a display.
bool isQtOptionWithValue(const QString &argument)
{
    static const QStringList options = { QStringLiteral("-platform"), QStringLiteral("-display"),
                                         QStringLiteral("-session"), QStringLiteral("-style"),
                                         QStringLiteral("-name") };
    return options.contains(argument);
}

TCommandLine refuse(const QString &why)
{
    TCommandLine result;
    result.action = TAction::Usage;
    result.error = why;
    return result;
}
} // namespace

TCommandLine parse(const QStringList &arguments)
{
    TCommandLine result;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            result.action = TAction::Help;
            return result;
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            result.action = TAction::Version;
            return result;
        }
        if (isQtOptionWithValue(argument)) {
            if (i + 1 >= arguments.size())
                return refuse(QStringLiteral("option '%1' needs a value").arg(argument));
            ++i;
            continue;
        }
        if (argument.startsWith(u'-'))
            return refuse(QStringLiteral("unknown option '%1'").arg(argument));
        return refuse(QStringLiteral("unexpected argument '%1'").arg(argument));
    }
    return result;
}

QString helpText(const QString &programName)
{
    return QStringLiteral("Usage: %1 [OPTION]\n"
                          "Sticky notes on the desktop. Without an option the program starts, or\n"
                          "opens the Control Panel of the copy already running.\n"
                          "\n"
                          "  -h, --help     show this help and exit\n"
                          "  -v, --version  show the version and exit\n")
            .arg(programName);
}

QString usageText(const QString &programName)
{
    return QStringLiteral("Usage: %1 [OPTION]  (try '%1 --help')").arg(programName);
}

QString buildStamp(const QDateTime &lastWriteUtc)
{
    if (!lastWriteUtc.isValid())
        return {};
    return QLocale::c().toString(lastWriteUtc.toUTC(), QStringLiteral("Mdd.H"));
}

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
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace CommandLine
