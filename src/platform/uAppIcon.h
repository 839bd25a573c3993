#pragma once

#include <QIcon>
#include <QString>

// The program's own icon (the application menu's, the window list's), drawn
// at build time into the hicolor icon theme under <prefix>/share/icons.
namespace AppIcon {

// The application id: the desktop entry's, the metainfo's and the icon's name.
QString applicationId();

// The icon files under executableFolder/../share/icons, where both an
// installed copy and the build tree keep them; else the icon theme's own
// copy (a package installed under /usr); else a null icon.
//
// Only the small sizes (16 to 48 pixels) are loaded: every window shown
// carries its icon in full to the X server, all sizes at once, and the big
// sizes alone were 345 KB per window. The application menu and the window
// list take the big icon from the desktop entry, found through the desktop
// file name.
QIcon load(const QString &executableFolder);

// The sizes load() takes, smallest first.
QList<int> windowIconSizes();

// An icon that gives a window no icon at all. A window without an icon of
// its own carries the application's; notes are tool windows without a
// window list entry, and hundreds of them would each send it to the X
// server when they are shown.
QIcon none();

} // namespace AppIcon
