#include "app/uPlatformChoice.h"

namespace PlatformChoice {

TSessionEnvironment TSessionEnvironment::fromProcess()
{
    return { qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY"),
             qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("QT_QPA_PLATFORM") };
}

TChoice choose(const TSessionEnvironment &environment)
{
    // Whoever set the platform knows why (offscreen for tests, wayland to try).
    if (!environment.qpaPlatform.trimmed().isEmpty())
        return {};
    if (environment.display.trimmed().isEmpty()) {
        return { {},
                 QStringLiteral(
                         "QZ7 DudodiRedur needs an X server, and none was found (DISPLAY is not "
                         "set).\nOn a Wayland desktop, turn on XWayland; the program then runs "
                         "on it.") };
    }
    const bool wayland = !environment.waylandDisplay.trimmed().isEmpty()
            || environment.sessionType.trimmed().compare(QLatin1String("wayland"),
                                                         Qt::CaseInsensitive)
                    == 0;
    // Qt would pick its Wayland platform there; XWayland gives the program
    // what it needs.
    if (wayland)
        return { QStringLiteral("xcb"), {} };
    return {};
}

} // namespace PlatformChoice
