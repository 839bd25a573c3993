#include "uClock.h"
#include "uProgram.h"
#include "uQtPrompt.h"
#include "uSingleInstance.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The single-instance check comes before anything else: a second start
    // hands over to the running program and ends at once, without touching
    // the display, the settings or the database.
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
