#pragma once

#include <QString>

// Which Qt platform the program asks for, decided from the session's
// environment before QApplication exists. Global hotkeys, placing windows
// and the translucent shadow need X11: in a Wayland session the program
// runs on XWayland when there is one.
namespace PlatformChoice {

struct TSessionEnvironment
{
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString display; // DISPLAY
    QString sessionType; // XDG_SESSION_TYPE
    QString qpaPlatform; // QT_QPA_PLATFORM, the user's own choice

    static TSessionEnvironment fromProcess();
};

struct TChoice
{
    // The platform to set in QT_QPA_PLATFORM; empty: leave Qt's own choice.
    QString platform;
    // Set when the program cannot run here: said on stderr, exit code 1.
    QString error;
};

TChoice choose(const TSessionEnvironment &environment);

} // namespace PlatformChoice
