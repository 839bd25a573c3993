/*
 * Draws the program's icon and exports it as PNG files and one SVG for an icon theme. A single
 * painting routine works in a fixed 64 x 64 coordinate box. The raster path scales a painter onto
 * an image before calling it, and the vector path points a painter at an SVG generator of that
 * same size. Raster sizes under 32 bypass the design and come from IconPainter with the same
 * palette. The theme export drives both paths and stops at the first folder or file that fails.
 */
#include "appicon.h"

#include "icons.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgGenerator>

namespace {

// 16, 22 and 24 lie below SmallestDesignSize, so image() takes them from IconPainter; 32 and up
// use the vector design.
constexpr int ThemeSizes[] = { 16, 22, 24, 32, 48, 64, 128, 256 };
// Below this the vector design loses its writing lines to blur.
constexpr int SmallestDesignSize = 32;

} // namespace

AppIconPainter::AppIconPainter(const NoteSkinPalette &palette) : m_palette(palette) { }

// Expects a painter whose coordinates are already those of the design box; image() scales for this
// and svg() sets a matching view box. Layers go from back to front, so later shapes cover the
// edges of earlier ones.
void AppIconPainter::paint(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);

    // Design box 64 x 64: the sheet leaves room for its shadow, the folded
    // corner sits bottom right as on the group icons.
    const QRectF sheet(7.0, 6.0, 50.0, 52.0);
    const qreal fold = 15.0;
    const QPointF topLeft = sheet.topLeft();
    const QPointF topRight = sheet.topRight();
    const QPointF bottomLeft = sheet.bottomLeft();
    const QPointF bottomRight = sheet.bottomRight();

    QPainterPath outline(topLeft);
    outline.lineTo(topRight);
    // The cut corner runs from (57, 43) to (42, 58): the sheet ends at (57, 58) and fold is 15.
    outline.lineTo(bottomRight - QPointF(0, fold));
    outline.lineTo(bottomRight - QPointF(fold, 0));
    outline.lineTo(bottomLeft);
    outline.closeSubpath();

    // A soft shadow from a few widening layers; no blur filter, so the SVG
    // renders the same in every viewer.
    painter.setPen(Qt::NoPen);
    // Half of each stroke lies outside the sheet, so the layers reach 2.4, 1.6 and 0.8 units
    // beyond it. Where all three overlap their alphas build up to about 60, which makes the shadow
    // fade outwards. With the 1.8 shift its lowest edge is at 62.2, still inside the box.
    for (int layer = 3; layer >= 1; --layer) {
        painter.setBrush(QColor(0, 0, 0, 22));
        QPainterPathStroker grow;
        grow.setWidth(layer * 1.6);
        grow.setJoinStyle(Qt::RoundJoin);
        const QPainterPath shadow = QTransform::fromTranslate(0.6, 1.8).map(outline);
        painter.drawPath(shadow.united(grow.createStroke(shadow)));
    }

    QLinearGradient paper(sheet.topLeft(), sheet.bottomLeft());
    paper.setColorAt(0.0, m_palette.paperTop);
    paper.setColorAt(1.0, m_palette.titleTop);
    painter.setBrush(paper);
    painter.drawPath(outline);

    // The title band, cut from the outline rather than clipped: SVG output
    // keeps paths but not every clip.
    QPainterPath bandRect;
    bandRect.addRect(QRectF(sheet.left(), sheet.top(), sheet.width(), 11.0));
    QLinearGradient band(sheet.topLeft(), sheet.topLeft() + QPointF(0, 11.0));
    band.setColorAt(0.0, m_palette.titleTop);
    band.setColorAt(1.0, m_palette.titleBottom.darker(106));
    painter.setBrush(band);
    painter.drawPath(outline.intersected(bandRect));

    QColor writing = m_palette.glyphInk();
    writing.setAlpha(130);
    painter.setPen(QPen(writing, 2.6, Qt::SolidLine, Qt::RoundCap));
    const qreal left = sheet.left() + 8.0;
    const qreal right = sheet.right() - 8.0;
    const qreal lineY[] = { 26.0, 34.0, 42.0, 50.0 };
    // The lower lines are shorter to stay clear of the fold, which starts at x = 42. The ends are
    // 49, 45, 35 and 29.
    const qreal lineEnd[] = { right, right - 4.0, right - fold + 1.0, left + 14.0 };
    for (int i = 0; i < 4; ++i)
        painter.drawLine(QPointF(left, lineY[i]), QPointF(lineEnd[i], lineY[i]));

    const QColor outlineColor = m_palette.border.darker(125);
    QPainterPath flap(bottomRight - QPointF(0, fold));
    flap.lineTo(bottomRight - QPointF(fold, fold));
    flap.lineTo(bottomRight - QPointF(fold, 0));
    flap.closeSubpath();
    QLinearGradient flapGradient(bottomRight - QPointF(fold, fold), bottomRight);
    flapGradient.setColorAt(0.0, m_palette.titleBottom.darker(112));
    flapGradient.setColorAt(1.0, m_palette.titleTop);
    painter.setBrush(flapGradient);
    painter.setPen(QPen(outlineColor, 1.4, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(flap);

    // The flap's pen is still set, so both outlines match. Drawing this last covers the edges of
    // the paper, the band and the flap.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

// For the vector design the scale is size / 64, so 32 gives 0.5 and 256 gives 4. Painting uses
// premultiplied pixels, and the result is converted to plain ARGB32.
QImage AppIconPainter::image(int size) const
{
    if (size < SmallestDesignSize)
        return IconPainter(m_palette).noteIcon(size);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(qreal(size) / DesignSize, qreal(size) / DesignSize);
    paint(painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray AppIconPainter::svg() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(DesignSize, DesignSize));
    generator.setViewBox(QRect(0, 0, DesignSize, DesignSize));
    generator.setTitle(QStringLiteral("QZ7 DudodiRedur"));
    QPainter painter(&generator);
    paint(painter);
    // The generator writes out its document when painting ends, so the buffer must not be read
    // before this.
    painter.end();

    // The generator gives the page size in millimetres; icon themes expect
    // plain pixels.
    QString text = QString::fromUtf8(buffer.data());
    // Requiring "mm" before the closing quote limits the match to the page size and leaves
    // attributes such as stroke-width alone. The replacement keeps the attribute name through \1
    // and gives, for example, width="64".
    static const QRegularExpression sizeInMm(QStringLiteral(R"((width|height)="[0-9.]+mm")"));
    text.replace(sizeInMm, QStringLiteral("\\1=\"%1\"").arg(DesignSize));
    return text.toUtf8();
}

// Returns false at the first failure and leaves the files written so far in place. On success
// error is not touched; on failure it is written without a null test, so callers must pass a valid
// pointer.
bool AppIconPainter::writeTheme(const QString &shareFolder, const QString &iconName,
                                QString *error) const
{
    const QString theme = shareFolder + QStringLiteral("/icons/hicolor/");
    auto fail = [&](const QString &what) {
        *error = what;
        return false;
    };
    for (int size : ThemeSizes) {
        // The size fills both places, giving 32x32/apps for 32. The call to arg applies to this
        // literal alone, so a percent sign in shareFolder stays as it is.
        const QString folder = theme + QStringLiteral("%1x%1/apps").arg(size);
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot create %1").arg(folder));
        const QString file = folder + u'/' + iconName + QStringLiteral(".png");
        if (!image(size).save(file, "PNG"))
            return fail(QStringLiteral("cannot write %1").arg(file));
    }
    const QString folder = theme + QStringLiteral("scalable/apps");
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create %1").arg(folder));
    QFile file(folder + u'/' + iconName + QStringLiteral(".svg"));
    // Writes are buffered, so a full disk may show up only at the flush; its result counts as much
    // as that of the write.
    if (!file.open(QIODevice::WriteOnly) || file.write(svg()) < 0 || !file.flush())
        return fail(QStringLiteral("cannot write %1").arg(file.fileName()));
    return true;
}
