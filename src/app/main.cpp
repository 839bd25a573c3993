#include "app/uCommandLine.h"
#include "app/uPlatformChoice.h"
#include "platform/uClock.h"
#include "platform/uQtPrompt.h"
#include "platform/uSingleInstance.h"
#include "shell/uProgram.h"
#include "shell/uSyncCommandLine.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {
// Standard input up to the limit; nothing when it holds more.
std::optional<QByteArray> readStandardInput()
{
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const size_t read = std::fread(chunk, 1, sizeof(chunk), stdin);
        bytes.append(chunk, qsizetype(read));
        if (bytes.size() > CommandLine::MaxNoteTextBytes)
            return std::nullopt;
        if (read < sizeof(chunk))
            return bytes;
    }
}

int refuse(const QString &programName, const QString &why)
{
    std::fprintf(stderr, "%s: %s\n%s\n", qPrintable(programName), qPrintable(why),
                 qPrintable(CommandLine::usageText(programName)));
    return CommandLine::ExitUsage;
}
} // namespace

int main(int argc, char *argv[])
{
    // The command line is read before anything else: --help and --version
    // need neither the display nor the running copy.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString programName =
            argc > 0 ? QFileInfo(arguments.first()).fileName() : QStringLiteral("dudodiredur");
    const CommandLine::TCommandLine commandLine =
            CommandLine::parse(arguments, QDir::currentPath());
    switch (commandLine.action) {
    case CommandLine::TAction::Help:
        std::fputs(qPrintable(CommandLine::helpText(programName)), stdout);
        return CommandLine::ExitOk;
    case CommandLine::TAction::Version:
        std::fputs(qPrintable(CommandLine::versionText(CommandLine::runningProgramFile())), stdout);
        return CommandLine::ExitOk;
    case CommandLine::TAction::Usage:
        return refuse(programName, commandLine.error);
    case CommandLine::TAction::Run:
        break;
    }

    // The sync commands need no display and never start the program: an
    // application object without windows is enough (paths, keyring).
    if (CommandLine::isSyncCommand(commandLine.command)) {
        QCoreApplication app(argc, argv);
        TSingleInstance instance;
        return SyncCommandLine::run(commandLine.command, commandLine.values, instance, programName);
    }

    TInstanceCommand command { commandLine.command, commandLine.argument };
    if (commandLine.readStdin) {
        const std::optional<QByteArray> input = readStandardInput();
        if (!input) {
            return refuse(programName,
                          QStringLiteral("the text on standard input is longer than %1 MB")
                                  .arg(CommandLine::MaxNoteTextBytes / (1024 * 1024)));
        }
        command.argument = CommandLine::noteTextFromBytes(*input);
    }

    // The single-instance check comes next: a later start hands over to
    // the running program and ends at once, without touching the display,
    // the settings or the database. A command waits for its answer.
    TSingleInstance instance;
    bool first = instance.tryBecomeFirstInstance();
    if (!first) {
        if (command.name.isEmpty()) {
            instance.sendHandOver();
            return CommandLine::ExitOk;
        }
        std::optional<TInstanceReply> reply = instance.sendCommand(command);
        // The running copy ended meanwhile: this start becomes the program.
        if (!reply)
            first = instance.tryBecomeFirstInstance();
        if (!first) {
            if (!reply) {
                std::fprintf(stderr, "%s: the running QZ7 DudodiRedur does not answer\n",
                             qPrintable(programName));
                return CommandLine::ExitFailed;
            }
            if (reply->exitCode == CommandLine::ExitUsage)
                return refuse(programName, reply->message);
            // A success may say what it did (an import's summary); that is
            // output, a failure's reason is an error.
            if (!reply->message.isEmpty())
                std::fprintf(reply->exitCode == CommandLine::ExitOk ? stdout : stderr, "%s: %s\n",
                             qPrintable(programName), qPrintable(reply->message));
            return reply->exitCode;
        }
    }

    const PlatformChoice::TChoice platform =
            PlatformChoice::choose(PlatformChoice::TSessionEnvironment::fromProcess());
    if (!platform.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(platform.error));
        return CommandLine::ExitFailed;
    }
    if (!platform.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform.platform.toLatin1());

    QApplication app(argc, argv);
    TProgram program(instance, TClock::system(), TQtPrompt::instance());
    if (!command.name.isEmpty())
        program.setStartCommand(command);
    if (program.start() == TProgram::StartResult::Failed)
        return program.exitCode();
    return app.exec();
}
