#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

// Points HOME and the XDG folders at a fresh temporary folder before anything
// reads QStandardPaths, so a test never sees the user's notes. Create it first
// thing in main() (see DD_TEST_MAIN) or in initTestCase().
class TestEnvironment
{
public:
    TestEnvironment()
    {
        const QString root = m_dir.path();
        setFolder("HOME", root + QStringLiteral("/home"));
        setFolder("XDG_DATA_HOME", root + QStringLiteral("/home/.local/share"));
        setFolder("XDG_CONFIG_HOME", root + QStringLiteral("/home/.config"));
        setFolder("XDG_CACHE_HOME", root + QStringLiteral("/home/.cache"));
        setFolder("XDG_RUNTIME_DIR", root + QStringLiteral("/runtime"));
        QDir().mkpath(root + QStringLiteral("/home/Documents"));
        qputenv("XDG_DOCUMENTS_DIR", (root + QStringLiteral("/home/Documents")).toLocal8Bit());
        QFile::setPermissions(root + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner);
        // Run from a Wayland desktop, the program would hand its hotkeys to
        // the user's own desktop portal: a test that wants Wayland says so.
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("XDG_SESSION_TYPE");
    }

    QString root() const { return m_dir.path(); }
    QString home() const { return m_dir.path() + QStringLiteral("/home"); }
    QString dataHome() const { return home() + QStringLiteral("/.local/share"); }
    QString dataFolder() const
    {
        return dataHome() + QStringLiteral("/QZ7 Software/QZ7 DudodiRedur/");
    }
    QString documents() const { return home() + QStringLiteral("/Documents/"); }

private:
    static void setFolder(const char *name, const QString &path)
    {
        QDir().mkpath(path);
        qputenv(name, path.toLocal8Bit());
    }

    QTemporaryDir m_dir;
};
