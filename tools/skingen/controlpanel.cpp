/*
 * Paints a fixed-size panel background by stacking translucent layers over a vertical colour
 * gradient. Light and dark themes share the same geometry and differ in colours and alpha values,
 * chosen at each step from the theme's dark flag. The order matters: the washes come first, then
 * the header line and the shelf, and the frame last so that it stays unbroken at the edges.
 */
#include "controlpanel.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int HeaderBottom = 38; // under the group-name and Options labels
// The half-pixel origin centres a 1-pixel outline on whole pixels. The right edge is at 258.5,
// which leaves 8.5 on both sides of the 267-pixel width.
constexpr QRectF IconShelf(8.5, 41.5, 250.0, 33.0);

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace

ControlPanelPainter::ControlPanelPainter(const PanelTheme &theme) : m_theme(theme) { }

QImage ControlPanelPainter::background() const
{
    QImage image(Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(m_theme.bottom);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(0, 0, Size.width(), Size.height());
    const QColor light(Qt::white);
    // Darkening lines use black on dark themes and the border colour on light ones, where they
    // keep the theme's tint.
    const QColor shade = m_theme.dark ? QColor(0, 0, 0) : m_theme.border;

    QLinearGradient base(0, 0, 0, Size.height());
    base.setColorAt(0.0, m_theme.top);
    base.setColorAt(0.45, mixColors(m_theme.top, m_theme.bottom, 0.55));
    base.setColorAt(1.0, m_theme.bottom);
    painter.fillRect(whole, base);

    // A wide, soft glow in the upper right adds depth without a pattern that
    // would fight with the controls.
    QRadialGradient glow(QPointF(Size.width() * 0.82, -20.0), Size.width() * 0.75);
    // White is much weaker on dark themes, where the light-theme alpha would wash out the colour.
    // Beyond the radius of about 200 pixels the last stop, with alpha 0, continues and the fill
    // changes nothing.
    glow.setColorAt(0.0, withAlpha(light, m_theme.dark ? 34 : 120));
    glow.setColorAt(1.0, withAlpha(light, 0));
    painter.fillRect(whole, glow);

    // Sheen on the header band.
    QLinearGradient sheen(0, 0, 0, HeaderBottom);
    sheen.setColorAt(0.0, withAlpha(light, m_theme.dark ? 26 : 110));
    sheen.setColorAt(1.0, withAlpha(light, 0));
    painter.fillRect(QRectF(0, 0, Size.width(), HeaderBottom), sheen);

    // Etched line between the header and the group icons.
    painter.setPen(QPen(withAlpha(shade, m_theme.dark ? 150 : 110), 1.0));
    // The dark line fills pixel row 37 and the light one row 38; the pair reads as a groove.
    painter.drawLine(QPointF(12, HeaderBottom - 0.5),
                     QPointF(Size.width() - 12, HeaderBottom - 0.5));
    painter.setPen(QPen(withAlpha(light, m_theme.dark ? 30 : 170), 1.0));
    painter.drawLine(QPointF(12, HeaderBottom + 0.5),
                     QPointF(Size.width() - 12, HeaderBottom + 0.5));

    // The shelf the group icons stand on.
    QLinearGradient shelf(IconShelf.topLeft(), IconShelf.bottomLeft());
    shelf.setColorAt(0.0,
                     withAlpha(m_theme.dark ? QColor(0, 0, 0) : shade, m_theme.dark ? 70 : 26));
    shelf.setColorAt(1.0, withAlpha(light, m_theme.dark ? 10 : 90));
    painter.setBrush(shelf);
    painter.setPen(QPen(withAlpha(shade, m_theme.dark ? 160 : 90), 1.0));
    painter.drawRoundedRect(IconShelf, 5, 5);
    painter.setPen(QPen(withAlpha(light, m_theme.dark ? 28 : 150), 1.0));
    painter.setBrush(Qt::NoBrush);
    // One pixel lower than the dark outline, this adds a light edge inside the top of the shelf
    // and below its bottom. The empty brush keeps the shelf fill intact and also serves the two
    // frame rectangles that follow.
    painter.drawRoundedRect(IconShelf.adjusted(0, 1, 0, 1), 5, 5);

    // Frame: border colour outside, a highlight just inside.
    painter.setPen(QPen(withAlpha(light, m_theme.dark ? 30 : 200), 1.0));
    painter.drawRect(whole.adjusted(1.5, 1.5, -1.5, -1.5));
    painter.setPen(QPen(m_theme.border, 1.0));
    painter.drawRect(whole.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.end();
    // The picture covers its whole rectangle, so the returned format carries no alpha channel.
    return image.convertToFormat(QImage::Format_RGB32);
}
