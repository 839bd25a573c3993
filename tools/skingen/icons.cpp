/*
 * Builds small glyphs as vector paths and paints them, along with note and eye icons, into
 * transparent images. Glyph coordinates belong to a 16 x 16 box that matches the title icon size
 * one to one, so changing that size would also need a scale. Most glyph parts are turned from
 * centre lines into filled areas and merged, which lets one brush without a pen paint the result.
 * The note icon is computed from the requested size instead, with thresholds at 24 and 32 pixels
 * that switch its detail. Painting uses premultiplied pixels and the results are converted to
 * plain ARGB32.
 */
#include "icons.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

namespace {

constexpr int TitleIconSize = 16;

// Turns a centre line into the area a pen of this width would cover. The result can be merged with
// other shapes or cut by them, which a pen stroke could not.
QPainterPath strokeOf(const QPainterPath &path, qreal width, Qt::PenCapStyle cap = Qt::RoundCap)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath line(QPointF from, QPointF to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

// Merges the parts into one silhouette without inner edges, so overlaps neither show seams nor
// turn into holes. An empty list gives an empty path.
QPainterPath unite(std::initializer_list<QPainterPath> parts)
{
    QPainterPath result;
    result.setFillRule(Qt::WindingFill);
    for (const QPainterPath &part : parts)
        result = result.united(part);
    return result.simplified();
}

QPainterPath closeShape()
{
    return unite({ strokeOf(line({ 4.5, 4.5 }, { 11.5, 11.5 }), 2.1),
                   strokeOf(line({ 11.5, 4.5 }, { 4.5, 11.5 }), 2.1) });
}

QPainterPath lockShape()
{
    QPainterPath shackle(QPointF(5.4, 8.0));
    shackle.lineTo(5.4, 5.6);
    // The sweep runs from the left end over the top to the right end; +180 would take it through
    // the bottom. The arc starts at (5.4, 4.8), and arcTo joins it to the current point with a
    // straight line.
    shackle.arcTo(QRectF(5.4, 2.2, 5.2, 5.2), 180, -180);
    shackle.lineTo(10.6, 8.0);

    QPainterPath body;
    body.addRoundedRect(QRectF(3.5, 7.5, 9.0, 7.0), 1.6, 1.6);
    QPainterPath keyhole;
    keyhole.addEllipse(QPointF(8.0, 10.3), 1.25, 1.25);
    keyhole.addRect(QRectF(7.45, 10.5, 1.1, 2.3));
    // The shackle's flat ends at y = 8.0 are hidden in the body, which starts at 7.5. Subtracting
    // the keyhole leaves a real hole, so the plate or title bar behind the icon shows through it.
    return unite({ strokeOf(shackle, 1.7, Qt::FlatCap), body }).subtracted(keyhole.simplified());
}

QPainterPath reminderShape()
{
    const QPointF centre(8.0, 9.0);
    QPainterPath face;
    face.addEllipse(centre, 5.0, 5.0);

    QPainterPath hands(QPointF(8.0, 5.9));
    hands.lineTo(centre);
    hands.lineTo(10.3, 10.3);

    QPainterPath leftBell;
    // Starting near the centre of the arc's circle makes the closed shape a half disc. Its curve
    // faces up and left, and its flat side faces the clock. The right bell mirrors it about x = 8,
    // so 3.9 becomes 12.1.
    leftBell.moveTo(3.9, 4.4);
    leftBell.arcTo(QRectF(1.2, 1.6, 5.4, 5.4), 225, -180);
    leftBell.closeSubpath();
    QPainterPath rightBell;
    rightBell.moveTo(12.1, 4.4);
    rightBell.arcTo(QRectF(9.4, 1.6, 5.4, 5.4), -45, 180);
    rightBell.closeSubpath();

    return unite({ strokeOf(face, 1.5), strokeOf(hands, 1.3), leftBell, rightBell,
                   strokeOf(line({ 4.6, 12.9 }, { 3.3, 14.6 }), 1.4),
                   strokeOf(line({ 11.4, 12.9 }, { 12.7, 14.6 }), 1.4) });
}

QPainterPath sleepShape()
{
    QPainterPath disc;
    disc.addEllipse(QPointF(7.0, 9.0), 5.6, 5.6);
    QPainterPath bite;
    bite.addEllipse(QPointF(10.4, 6.2), 4.6, 4.6);
    // The bite's centre is about 4.4 from the disc's and its radius is 4.6, so it reaches just
    // past the disc's centre and leaves a crescent up to 5.4 wide. The letter goes into the corner
    // this opens.
    const QPainterPath moon = disc.subtracted(bite);

    QPainterPath z(QPointF(10.9, 1.9));
    z.lineTo(14.3, 1.9);
    z.lineTo(10.9, 5.6);
    z.lineTo(14.3, 5.6);
    return unite({ moon, strokeOf(z, 1.2, Qt::SquareCap) });
}

// An upright push-pin with its point at the bottom; `needle` is how much of
// the point is still visible.
QPainterPath pushPin(qreal needle)
{
    QPainterPath head;
    head.addRoundedRect(QRectF(4.8, 1.2, 6.4, 3.4), 1.4, 1.4);
    QPainterPath waist;
    waist.addRect(QRectF(6.4, 4.2, 3.2, 4.2));
    QPainterPath collar;
    collar.addRoundedRect(QRectF(3.6, 8.0, 8.8, 1.9), 0.9, 0.9);
    // Neighbouring parts overlap by 0.4 so that they merge without a gap: the head ends at 4.6 and
    // the waist starts at 4.2.
    QPainterPath result = unite({ head, waist, collar });
    // The point starts at 9.6, inside the collar that ends at 9.9. A length of 5 brings it to 14.6
    // and 2 to 11.6, before the round cap; zero or less draws none.
    if (needle > 0)
        result = unite({ result, strokeOf(line({ 8.0, 9.6 }, { 8.0, 9.6 + needle }), 1.25) });
    return result;
}

QPainterPath pinShape()
{
    // Leaning, ready to be pushed in.
    QTransform tilt;
    // Transform calls apply to points in reverse order: the pin's pivot (8, 7.6) moves to the
    // origin, the pin turns clockwise by 40 degrees, and the pivot lands on the centre of the box.
    // The tip at (8, 14.6) ends up near (3.5, 13.4), at the lower left.
    tilt.translate(8.0, 8.0);
    tilt.rotate(40.0);
    tilt.translate(-8.0, -7.6);
    return tilt.map(pushPin(5.0));
}

QPainterPath pinDownShape()
{
    // Straight up and pushed into the paper: only a stub of the point shows
    // above the surface line.
    QTransform lower;
    // One unit down puts the stub's end at 12.6. Its round cap adds about 0.6 and so just reaches
    // the surface bar at 13.2.
    lower.translate(0.0, 1.0);
    QPainterPath surface;
    surface.addRoundedRect(QRectF(2.5, 13.2, 11.0, 1.4), 0.7, 0.7);
    return unite({ lower.map(pushPin(2.0)), surface });
}

} // namespace

namespace GlyphShapes {

QPainterPath titleGlyph(TitleGlyph glyph)
{
    switch (glyph) {
    case TitleGlyph::Close:
        return closeShape();
    case TitleGlyph::Lock:
        return lockShape();
    case TitleGlyph::Reminder:
        return reminderShape();
    case TitleGlyph::Sleep:
        return sleepShape();
    case TitleGlyph::Pin:
        return pinShape();
    case TitleGlyph::PinDown:
        return pinDownShape();
    }
    // Reached only for a value outside the cases above; the empty path then draws nothing.
    return {};
}

QPainterPath eyeOutline()
{
    QPainterPath eye(QPointF(1.2, 8.0));
    eye.quadTo(8.0, 0.8, 14.8, 8.0);
    eye.quadTo(8.0, 15.2, 1.2, 8.0);
    eye.closeSubpath();
    return eye;
}

// An open centre line without any area of its own; it must be stroked before it can be filled.
// eyeIcon() does so at two widths.
QPainterPath eyeSlash()
{
    return line({ 3.0, 13.6 }, { 13.0, 2.4 });
}

} // namespace GlyphShapes

IconPainter::IconPainter(const NoteSkinPalette &palette) : m_palette(palette) { }

// Layers the optional hover plate, a light copy of the glyph 0.9 lower, and the glyph itself. The
// same path serves for both copies, so the relief fits any glyph.
QImage IconPainter::titleIcon(TitleGlyph glyph, bool hover) const
{
    QImage image(TitleIconSize, TitleIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    const QPainterPath shape = GlyphShapes::titleGlyph(glyph);
    // On the red plate the glyph turns white and the light copy is left out, since white under
    // white would only blur its edge.
    const bool closeHover = hover && glyph == TitleGlyph::Close;
    QColor ink = m_palette.glyphInk();

    if (hover) {
        // A soft plate behind the glyph says "clickable" without shouting;
        // the close button's plate is red like close buttons everywhere.
        const QRectF plate(0.5, 0.5, TitleIconSize - 1.0, TitleIconSize - 1.0);
        if (closeHover) {
            painter.setBrush(QColor(0xd2, 0x3f, 0x3a, 235));
            painter.setPen(QPen(QColor(0x9e, 0x24, 0x20, 200), 1.0));
            ink = Qt::white;
        } else {
            painter.setBrush(QColor(255, 255, 255, 135));
            painter.setPen(QPen(QColor(255, 255, 255, 190), 1.0));
            ink = ink.darker(125);
        }
        painter.drawRoundedRect(plate, 3.5, 3.5);
        // The plate needed a pen for its rim; left on, it would also outline the glyph and thicken
        // it.
        painter.setPen(Qt::NoPen);
    }

    if (!closeHover) {
        // A light line under the glyph, as if pressed into the bar.
        painter.setBrush(QColor(255, 255, 255, hover ? 90 : 110));
        painter.drawPath(QTransform::fromTranslate(0.0, 0.9).map(shape));
    }
    painter.setBrush(ink);
    painter.drawPath(shape);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// An opacity of 1 or more returns the icon from the other overload unchanged; 0 gives a fully
// transparent image.
QImage IconPainter::noteIcon(int size, qreal opacity) const
{
    const QImage opaque = noteIcon(size);
    if (opacity >= 1.0)
        return opaque;
    // Fade the finished icon as a whole; fading each layer while drawing
    // would let the overlapping layers add up to a much stronger icon.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(opacity);
    painter.drawImage(0, 0, opaque);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Sizes from 24 up get a shadow and a wider margin, and those from 32 up also a third, thicker
// line of writing. Below 24 the sheet uses nearly the whole image, because a margin would cost too
// much detail.
QImage IconPainter::noteIcon(int size) const
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // Edges on half pixels keep the 1-pixel outline crisp at every size.
    const qreal inset = size >= 24 ? 1.5 : 0.5;
    // At 24 the sheet runs from (1.5, 2.5) to (22.5, 22.5), with one more pixel free at the top.
    // At 16 it runs from (0.5, 0.5) to (15.5, 15.5).
    const QRectF sheet(inset, inset + (size >= 24 ? 1.0 : 0.0), size - 2 * inset,
                       size - 2 * inset - (size >= 24 ? 1.0 : 0.0));
    // Rounding to whole pixels keeps the flap's straight edges on half pixels like the sheet's.
    // Size 16 gives 5, 24 gives 7 and 32 gives 10.
    const qreal fold = std::round(size * 0.3);
    const QPointF topLeft = sheet.topLeft();
    const QPointF topRight = sheet.topRight();
    const QPointF bottomLeft = sheet.bottomLeft();
    const QPointF bottomRight = sheet.bottomRight();

    QPainterPath outline(topLeft);
    outline.lineTo(topRight);
    outline.lineTo(bottomRight - QPointF(0, fold));
    outline.lineTo(bottomRight - QPointF(fold, 0));
    outline.lineTo(bottomLeft);
    outline.closeSubpath();

    const QColor outlineColor = m_palette.border.darker(size >= 24 ? 125 : 135);

    if (size >= 24) {
        // A soft drop shadow lifts the sheet off the panel.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 38));
        painter.drawPath(QTransform::fromTranslate(0.8, 1.0).map(outline));
    }

    QLinearGradient paperGradient(sheet.topLeft(), sheet.bottomLeft());
    paperGradient.setColorAt(0.0, m_palette.paperTop);
    paperGradient.setColorAt(1.0, m_palette.titleTop);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paperGradient);
    painter.drawPath(outline);

    // The title band of the note.
    const qreal band = std::max(2.0, std::round(size * 0.2));
    painter.save();
    // Keeps the band and the writing inside the sheet, including its cut corner.
    painter.setClipPath(outline);
    painter.setBrush(m_palette.titleBottom.darker(106));
    painter.drawRect(QRectF(sheet.left(), sheet.top(), sheet.width(), band));
    // Lines of writing.
    QColor writing = m_palette.glyphInk();
    writing.setAlpha(size >= 24 ? 120 : 150);
    const qreal lineWidth = size >= 32 ? 1.4 : 1.0;
    painter.setPen(QPen(writing, lineWidth, Qt::SolidLine, Qt::RoundCap));
    const int lines = size >= 32 ? 3 : 2;
    const qreal step = size >= 32 ? 5.0 : (size >= 24 ? 4.0 : 3.0);
    // Thin lines are moved to half pixels to stay sharp; the 1.4-wide ones are not. At 16 the sum
    // 0.5 + 3 + 3 rounds to 7, so the lines lie at 7.5 and 10.5. At 32 they lie at 14, 19 and 24.
    const qreal firstLine = std::round(sheet.top() + band + step) + (lineWidth < 1.2 ? 0.5 : 0.0);
    for (int i = 0; i < lines; ++i) {
        const qreal y = firstLine + i * step;
        // The last line is cut back by most of the fold so that it stops before the flap. At 16
        // the ends are 12.3 and 7.8, and the flap starts at 10.5.
        const qreal right = sheet.right() - size * 0.2 - (i == lines - 1 ? fold * 0.9 : 0.0);
        painter.drawLine(QPointF(sheet.left() + size * 0.18, y), QPointF(right, y));
    }
    // Removes the clip before the edges are stroked; otherwise the outer half of the outline would
    // be cut off.
    painter.restore();

    // The folded-over corner.
    QPainterPath flap(bottomRight - QPointF(0, fold));
    flap.lineTo(bottomRight - QPointF(fold, fold));
    flap.lineTo(bottomRight - QPointF(fold, 0));
    flap.closeSubpath();
    QLinearGradient flapGradient(bottomRight - QPointF(fold, fold), bottomRight);
    flapGradient.setColorAt(0.0, m_palette.titleBottom.darker(112));
    flapGradient.setColorAt(1.0, m_palette.titleTop);
    painter.setBrush(flapGradient);
    painter.setPen(QPen(outlineColor, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(flap);

    // Reuses the flap's pen and goes on last, so the fills and the flap do not cover the sheet's
    // outline.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Paints from the outside in: white of the eye, iris, pupil, then a small highlight. The crossed
// form adds the slash over the finished eye.
QImage IconPainter::eyeIcon(bool crossed) const
{
    QImage image(TitleIconSize, TitleIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const QColor ink = m_palette.glyphInk();
    const QPainterPath eye = GlyphShapes::eyeOutline();
    if (crossed)
        painter.setOpacity(0.7); // a dimmed eye behind the slash reads as "hidden"

    painter.setPen(QPen(ink, 1.3));
    painter.setBrush(Qt::white);
    painter.drawPath(eye);

    painter.setPen(Qt::NoPen);
    // The bright centre lies up and left of the iris centre at (8, 8), on the same side as the
    // highlight at (7, 7), so both suggest one light source.
    QRadialGradient iris(QPointF(7.4, 7.3), 3.2);
    iris.setColorAt(0.0, m_palette.accent().lighter(130));
    iris.setColorAt(1.0, m_palette.accent());
    painter.setBrush(iris);
    painter.drawEllipse(QPointF(8.0, 8.0), 2.9, 2.9);
    painter.setBrush(ink.darker(130));
    painter.drawEllipse(QPointF(8.0, 8.0), 1.3, 1.3);
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawEllipse(QPointF(7.0, 7.0), 0.7, 0.7);

    if (crossed) {
        // Opacity stays set on the painter; without this reset the slash and its band would be
        // dimmed along with the eye.
        painter.setOpacity(1.0);
        const QPainterPath slash = GlyphShapes::eyeSlash();
        // A pale band around the slash, replacing the eye under it, keeps the
        // slash clear of the eye and readable on dark buttons too.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setBrush(QColor(255, 255, 255, 150));
        // Both strokes follow the same centre line, so the band shows (3.8 - 1.7) / 2 = 1.05 units
        // on either side of the slash.
        painter.drawPath(strokeOf(slash, 3.8));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setBrush(ink);
        painter.drawPath(strokeOf(slash, 1.7));
    }
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}
