#pragma once

#include "palette.h"

#include <QImage>

// Draws the background picture of the Control Panel for one colour theme.
// The panel lays its labels over the top band, the row of group icons over
// the shelf in the middle and its buttons over the lower part, so the
// picture gives each of these zones a quiet frame of its own.
class ControlPanelPainter
{
public:
    static constexpr QSize Size { 267, 174 };

    explicit ControlPanelPainter(const PanelTheme &theme);

    QImage background() const;

private:
    PanelTheme m_theme;
};
