/*
 * Runs the built program as a child process on a given home folder and collects its exit code,
 * output and running time. run() blocks until the program ends or the time is up, and takes its
 * variables from environment().
 */
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The program run from a shell as a user would: its arguments, its standard
// input, and what it answered.
namespace Cli {

struct Finished
{
    int exitCode = -1; // -1: did not end in time or crashed
    QString out;
    QString err;
    qint64 ms = 0;
};

inline QProcessEnvironment environment(const QString &home)
{
    // Starting from the system's variables keeps DISPLAY, which the xcb platform needs.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

inline Finished run(const QString &home, const QStringList &arguments, const QByteArray &input = {},
                    int timeoutMs = 20000)
{
    QProcess process;
    process.setProcessEnvironment(environment(home));
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(DD_BIN_DIR "/dudodiredur"), arguments);
    Finished finished;
    if (!process.waitForStarted(5000))
        return finished;
    process.write(input);
    // Gives the program end-of-file, so reading its input to the end does not block.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return finished;
    }
    finished.ms = clock.elapsed();
    // exitCode() means nothing after a crash, so -1 takes its place; output and time are still
    // filled in.
    finished.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.out = QString::fromUtf8(process.readAllStandardOutput());
    finished.err = QString::fromUtf8(process.readAllStandardError());
    return finished;
}

} // namespace Cli
