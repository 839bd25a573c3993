/*
 * Paints the close button and the note stack with QPainter onto transparent pixmaps. Each picture
 * starts from canvas(), which carries the device pixel ratio, so the drawing coordinates are
 * logical units whatever the ratio. Both icons come from noteStack() and differ only in its flag,
 * and both close pictures share drawCross().
 */
#include "panel/uPanelPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap canvas(int size, qreal ratio)
{
    // The pixmap is sized in physical pixels: size 20 at ratio 2.0 gives 40 by 40, still painted
    // on as 20 by 20.
    QPixmap pixmap(qRound(size * ratio), qRound(size * ratio));
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before anything is blended onto it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void drawCross(QPainter &painter, const QRectF &box, const QColor &color, qreal width)
{
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}

// One sticky note with a folded lower right corner.
void drawNote(QPainter &painter, const QRectF &box, const QColor &fill, const QColor &edge)
{
    // An 11 wide note gets a fold of 3.3: the outline cuts that much off the corner, and the
    // darker triangle lies just inside the cut.
    const qreal fold = box.width() * 0.3;
    QPainterPath note;
    note.moveTo(box.topLeft());
    note.lineTo(box.topRight());
    note.lineTo(box.right(), box.bottom() - fold);
    note.lineTo(box.right() - fold, box.bottom());
    note.lineTo(box.bottomLeft());
    note.closeSubpath();
    painter.setPen(QPen(edge, 1.0));
    painter.setBrush(fill);
    painter.drawPath(note);
    QPainterPath corner;
    corner.moveTo(box.right(), box.bottom() - fold);
    corner.lineTo(box.right() - fold, box.bottom() - fold);
    corner.lineTo(box.right() - fold, box.bottom());
    corner.closeSubpath();
    painter.setBrush(fill.darker(115));
    painter.drawPath(corner);
}

QPixmap noteStack(qreal ratio, bool shown)
{
    const int size = PanelPictures::AllNotesSize;
    QPixmap pixmap = canvas(size, ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const struct
    {
        QPointF at;
        QColor fill;
        QColor edge;
    } notes[] = {
        { { 1.5, 1.5 }, QColor(0xA8, 0xD4, 0xFF), QColor(0x4A, 0x86, 0xC5) },
        { { 4.5, 4.5 }, QColor(0xB9, 0xEE, 0xB0), QColor(0x4C, 0x9A, 0x48) },
        { { 7.5, 7.5 }, QColor(0xFF, 0xE5, 0x7A), QColor(0xB8, 0x92, 0x1E) },
    };
    painter.setOpacity(shown ? 1.0 : 0.45);
    // Array order is paint order, so the last note lies on top. Its far edge is 7.5 + 11 = 18.5,
    // within the canvas of 20.
    for (const auto &note : notes)
        drawNote(painter, QRectF(note.at, QSizeF(11, 11)), note.fill, note.edge);
    if (!shown) {
        // Back to full opacity, or the strike would fade along with the notes.
        painter.setOpacity(1.0);
        // The wider white line goes first and leaves a rim of (3.4 - 1.8) / 2 = 0.8 on each side
        // of the grey one.
        painter.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 200), 3.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(3, 17), QPointF(17, 3));
        painter.setPen(QPen(QColor(0x5A, 0x5A, 0x5A), 1.8, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(3, 17), QPointF(17, 3));
    }
    return pixmap;
}

QIcon iconOf(QPixmap (*draw)(qreal, bool), bool shown)
{
    QIcon icon;
    icon.addPixmap(draw(1.0, shown));
    icon.addPixmap(draw(2.0, shown));
    return icon;
}

} // namespace

namespace PanelPictures {

QPixmap close(qreal ratio)
{
    QPixmap pixmap = canvas(CloseSize, ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawCross(painter, QRectF(4.5, 4.5, 7, 7), QColor(0x80, 0x80, 0x80), 1.6);
    return pixmap;
}

QPixmap closeActive(qreal ratio)
{
    QPixmap pixmap = canvas(CloseSize, ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xA8, 0x2B, 0x22), 1.0));
    QLinearGradient face(0, 0, 0, CloseSize);
    face.setColorAt(0.0, QColor(0xF0, 0x6A, 0x5A));
    face.setColorAt(1.0, QColor(0xC7, 0x3B, 0x2F));
    painter.setBrush(face);
    // The inset of half a unit keeps the whole 1.0 wide border inside the pixmap: centred on 0.5
    // and 15.5, it covers 0 to 16.
    painter.drawRoundedRect(QRectF(0.5, 0.5, CloseSize - 1, CloseSize - 1), 3, 3);
    drawCross(painter, QRectF(4.5, 4.5, 7, 7), Qt::white, 1.8);
    return pixmap;
}

QIcon showAllNotes()
{
    return iconOf(noteStack, true);
}

QIcon hideAllNotes()
{
    return iconOf(noteStack, false);
}

} // namespace PanelPictures
