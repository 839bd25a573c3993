#include "uClock.h"
#include "uCommandLine.h"
#include "uProgram.h"
#include "uQtPrompt.h"
#include "uSingleInstance.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The command line is read before anything else: --help and --version
    // need neither the display nor the running copy.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString programName =
            argc > 0 ? QFileInfo(arguments.first()).fileName() : QStringLiteral("dudodiredur");
    const CommandLine::TCommandLine commandLine = CommandLine::parse(arguments);
    switch (commandLine.action) {
    case CommandLine::TAction::Help:
        std::fputs(qPrintable(CommandLine::helpText(programName)), stdout);
        return CommandLine::ExitOk;
    case CommandLine::TAction::Version:
        std::fputs(qPrintable(CommandLine::versionText(CommandLine::runningProgramFile())),
                   stdout);
        return CommandLine::ExitOk;
    case CommandLine::TAction::Usage:
        std::fprintf(stderr, "%s: %s\n%s\n", qPrintable(programName),
                     qPrintable(commandLine.error),
                     qPrintable(CommandLine::usageText(programName)));
        return CommandLine::ExitUsage;
    case CommandLine::TAction::Run:
        break;
    }

    // The single-instance check comes next: a second start hands over to
    // the running program and ends at once, without touching the display,
    // the settings or the database.
    TSingleInstance instance;
    if (!instance.tryBecomeFirstInstance()) {
        instance.sendHandOver();
        return 0;
    }

    QApplication app(argc, argv);
    TProgram program(instance, TClock::system(), TQtPrompt::instance());
    if (program.start() == TProgram::StartResult::Failed)
        return program.exitCode();
    return app.exec();
}
