#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <optional>

// Helpers for tests that need a real X server (scripts/with-desktop
// provides one).
namespace X11TestSupport {

// Without a display the xcb platform would abort before a test could skip,
// so such a run falls back to offscreen and the tests skip themselves.
// Run before the test starts (see DD_TEST_MAIN).
inline std::optional<int> choosePlatform(int, char **)
{
    if (!qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else
        qputenv("QT_QPA_PLATFORM", "xcb");
    return std::nullopt;
}

// Synthesised input through the XTEST extension, as from a real keyboard.
inline bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

} // namespace X11TestSupport
