/*
 * Paints a rounded gradient frame from the button colours of a theme, which setTheme() replaces
 * before asking for a repaint.
 */
#include "panel/uSelectionMark.h"

#include <QPainter>

TSelectionMark::TSelectionMark(int iconSize, QWidget *parent)
    : QWidget(parent), m_colours(ColourTheme(ColourThemes::Default).button)
{
    // Clicks and hovering go to whatever widget lies beneath, as if the frame were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(iconSize + 2 * Margin, iconSize + 2 * Margin);
}

void TSelectionMark::setTheme(const TColourTheme &theme)
{
    m_colours = theme.button;
    update();
}

void TSelectionMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient face(box.topLeft(), box.bottomLeft());
    face.setColorAt(0.0, m_colours.hot.from);
    face.setColorAt(0.5, m_colours.hot.to);
    // A stop just past 0.5 makes the colour jump at mid-height instead of blending.
    face.setColorAt(0.501, m_colours.mirrorHot.from);
    face.setColorAt(1.0, m_colours.mirrorHot.to);
    painter.setPen(QPen(m_colours.borderHot, 1.0));
    painter.setBrush(face);
    painter.drawRoundedRect(box, 4, 4);
}
