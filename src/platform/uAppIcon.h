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
QIcon load(const QString &executableFolder);

} // namespace AppIcon
