#include "noteframe.h"

#include <algorithm>

using namespace NoteGeometry;

namespace {

constexpr int EdgeLength = DesignHeight - TitleHeight; // 248, as laid out on a new note
constexpr int TopLength = DesignWidth - 2 * Edge; // 266
constexpr QSize BodySize(64, 256);

QImage blankImage(int width, int height)
{
    return QImage(width, height, QImage::Format_RGB32);
}

} // namespace

NoteFramePainter::NoteFramePainter(const NoteSkinPalette &palette) : m_palette(palette) { }

QColor NoteFramePainter::windowColor() const
{
    return m_palette.paperBottom;
}

QColor NoteFramePainter::paper(qreal t) const
{
    // Eased so that most of the deepening happens in the lower half, the way
    // light falls off across a sheet held upright.
    const qreal eased = t * t * (3.0 - 2.0 * t) * 0.6 + t * 0.4;
    return mixColors(m_palette.paperTop, m_palette.paperBottom, eased);
}

QColor NoteFramePainter::titleRow(int y) const
{
    if (y == 0)
        return m_palette.border;
    if (y == 1) // the highlight line that makes the bar look lit from above
        return mixColors(m_palette.titleTop, Qt::white, 0.55);
    if (y == TitleHeight - 1) // a soft separator between the bar and the paper
        return mixColors(m_palette.titleBottom, m_palette.border, 0.45);
    const qreal t = qreal(y - 2) / qreal(TitleHeight - 4);
    return mixColors(m_palette.titleTop, m_palette.titleBottom, t);
}

QImage NoteFramePainter::top() const
{
    QImage image = blankImage(TopLength, TitleHeight);
    for (int y = 0; y < TitleHeight; ++y) {
        const QRgb color = titleRow(y).rgb();
        for (int x = 0; x < TopLength; ++x)
            image.setPixel(x, y, color);
    }
    return image;
}

QImage NoteFramePainter::topLeft() const
{
    QImage image = blankImage(Edge, TitleHeight);
    for (int y = 0; y < TitleHeight; ++y) {
        for (int x = 0; x < Edge; ++x) {
            QColor color = titleRow(y);
            if (x == 0)
                color = m_palette.border;
            else if (x == 1 && y > 1
                     && y < TitleHeight - 1) // continues the highlight down the side
                color = mixColors(color, titleRow(1), 0.45);
            image.setPixel(x, y, color.rgb());
        }
    }
    return image;
}

QImage NoteFramePainter::topRight() const
{
    QImage image = blankImage(Edge, TitleHeight);
    for (int y = 0; y < TitleHeight; ++y) {
        for (int x = 0; x < Edge; ++x) {
            QColor color = titleRow(y);
            if (x == Edge - 1)
                color = m_palette.border;
            else if (x == Edge - 2 && y > 0 && y < TitleHeight - 1)
                color = mixColors(color, m_palette.border, 0.18);
            image.setPixel(x, y, color.rgb());
        }
    }
    return image;
}

QImage NoteFramePainter::verticalEdge(int borderColumn) const
{
    // The last two rows carry the bottom edge's shade and border line, so
    // that the frame closes at the corners below the text area.
    QImage image = blankImage(Edge, EdgeLength);
    for (int y = 0; y < EdgeLength; ++y) {
        QColor paperColor = paper(qreal(y) / (EdgeLength - 1));
        if (y == EdgeLength - 2)
            paperColor = bottomShade();
        else if (y == EdgeLength - 1)
            paperColor = m_palette.border;
        for (int x = 0; x < Edge; ++x) {
            const QColor color = x == borderColumn ? m_palette.border : paperColor;
            image.setPixel(x, y, color.rgb());
        }
    }
    return image;
}

QImage NoteFramePainter::left() const
{
    return verticalEdge(0);
}

QImage NoteFramePainter::right() const
{
    return verticalEdge(Edge - 1);
}

QColor NoteFramePainter::bottomShade() const
{
    return mixColors(windowColor(), m_palette.border, 0.12);
}

QImage NoteFramePainter::bottom() const
{
    QImage image = blankImage(TopLength, Edge);
    const QColor rows[Edge] = { windowColor(), windowColor(), bottomShade(), m_palette.border };
    for (int y = 0; y < Edge; ++y)
        for (int x = 0; x < TopLength; ++x)
            image.setPixel(x, y, rows[y].rgb());
    return image;
}

QImage NoteFramePainter::corner() const
{
    // The sizing corner sits on the right edge a little above the bottom
    // edge, so it simply continues the right edge; the window gives it its
    // sizing cursor.
    QImage image = blankImage(Edge, Edge);
    for (int y = 0; y < Edge; ++y)
        for (int x = 0; x < Edge; ++x)
            image.setPixel(x, y, (x == Edge - 1 ? m_palette.border : windowColor()).rgb());
    return image;
}

QImage NoteFramePainter::body() const
{
    QImage image = blankImage(BodySize.width(), BodySize.height());
    const int height = BodySize.height();
    for (int y = 0; y < height; ++y) {
        QColor color = paper(qreal(y) / (height - 1));
        // A trace of shade right under the title bar gives the bar some depth.
        if (y < 3)
            color = mixColors(color, m_palette.border, 0.10 / (y + 1));
        for (int x = 0; x < BodySize.width(); ++x)
            image.setPixel(x, y, color.rgb());
    }
    return image;
}
