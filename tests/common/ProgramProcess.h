#pragma once

#include "files/uSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QtTest>

#include <csignal>

// The real program started as a separate process with a given HOME.
class ProgramProcess
{
public:
    explicit ProgramProcess(const QString &home,
                            const QString &platform = QStringLiteral("offscreen"))
        : m_home(home), m_onDesktop(platform.isEmpty())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        if (!platform.isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QStringLiteral(DD_BIN_DIR "/dudodiredur"));
    }

    ~ProgramProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

    void setEnv(const QString &name, const QString &value)
    {
        QProcessEnvironment env = m_process.processEnvironment();
        env.insert(name, value);
        m_process.setProcessEnvironment(env);
    }

    // On the test desktop a profile's user has already been through the
    // quick start guide, unless the test wants to see the first start.
    void showGuideAtFirstStart() { m_guideSeen = false; }

    bool start()
    {
        // The guide takes the focus and covers the middle of the screen; a
        // new profile gets the settings a first start writes, with the guide
        // already finished.
        const QString settingsFile = m_home
                + QStringLiteral("/.local/share/QZ7 Software/QZ7 DudodiRedur/dudodiredur.ini");
        if (m_onDesktop && m_guideSeen && !QFileInfo::exists(settingsFile)) {
            QDir().mkpath(QFileInfo(settingsFile).path());
            WriteSettingsDefaults(settingsFile);
            WriteSetting(settingsFile, QLatin1String(Settings::KeyPopupQuickStart),
                         QStringLiteral("0"));
        }
        m_process.start();
        return m_process.waitForStarted(5000);
    }

    void terminate()
    {
        // A process that has ended has no id: kill(0) would hit our own group.
        const qint64 pid = m_process.processId();
        if (pid > 0 && m_process.state() != QProcess::NotRunning)
            ::kill(pid_t(pid), SIGTERM);
    }

    // True once the process has ended (also when it ended before the call,
    // where QProcess::waitForFinished says false).
    bool waitForEnd(int ms)
    {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms);
    }

    // Waits until stderr holds the text (or the process ended).
    bool waitForStderr(const QString &text, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            m_stderr += m_process.readAllStandardError();
            if (QString::fromUtf8(m_stderr).contains(text))
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
        }
        return false;
    }

    QString stderrText()
    {
        m_stderr += m_process.readAllStandardError();
        return QString::fromUtf8(m_stderr);
    }

    QProcess &process() { return m_process; }
    bool running() const { return m_process.state() == QProcess::Running; }
    int exitCode() const { return m_process.exitCode(); }
    bool crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }

private:
    QString m_home;
    bool m_onDesktop = false;
    bool m_guideSeen = true;
    QProcess m_process;
    QByteArray m_stderr;
};
