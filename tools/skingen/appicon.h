#pragma once

#include "palette.h"

#include <QImage>
#include <QString>

class QPainter;

// The program's own icon for the application menu, the window list and the
// package: a sticky note of the yellow skin, drawn at any size from one
// vector design, plus a scalable SVG of the same design.
class AppIconPainter
{
public:
    explicit AppIconPainter(const NoteSkinPalette &palette);

    // Square icon of size pixels. The smallest sizes use the pixel-tuned
    // group icon of the skins, which stays crisp where the design would blur.
    QImage image(int size) const;
    QByteArray svg() const;

    // Writes <shareFolder>/icons/hicolor/<n>x<n>/apps/<iconName>.png for
    // every size of the theme and scalable/apps/<iconName>.svg.
    bool writeTheme(const QString &shareFolder, const QString &iconName, QString *error) const;

    static constexpr int DesignSize = 64;

private:
    void paint(QPainter &painter) const;

    NoteSkinPalette m_palette;
};
