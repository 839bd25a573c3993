/*
 * Paints two small pixmaps in code, so they can be made at the pixel ratio the caller asks for.
 * Both start from a transparent canvas that takes logical coordinates, and both hand boxes,
 * colours and line counts to one shared note painter. Notes drawn later cover earlier ones, so the
 * order of the calls decides which note lies in front. No state is kept between calls beyond the
 * constant colour sets.
 */
#include "panel/uAboutPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

struct NoteColours
{
    QColor top; // upper end of the body gradient
    QColor bottom; // lower end
    QColor title; // the title strip
    QColor edge;
};

const NoteColours Yellow { QColor(0xFF, 0xF6, 0xB8), QColor(0xFC, 0xE4, 0x86),
                           QColor(0xF2, 0xCF, 0x5B), QColor(0xC9, 0xA3, 0x33) };
const NoteColours Blue { QColor(0xE6, 0xF2, 0xFF), QColor(0xC3, 0xDD, 0xFA),
                         QColor(0x9C, 0xC3, 0xEE), QColor(0x6E, 0x98, 0xC8) };
const NoteColours Green { QColor(0xEB, 0xFA, 0xE4), QColor(0xCB, 0xEE, 0xBE),
                          QColor(0x9E, 0xD6, 0x8C), QColor(0x6E, 0xA8, 0x5E) };
const NoteColours Pink { QColor(0xFF, 0xE4, 0xE4), QColor(0xFC, 0xC4, 0xC4),
                         QColor(0xF0, 0x9A, 0x9A), QColor(0xC8, 0x6E, 0x6E) };

// The size is given in logical units: 62 at a ratio of 1.5 makes 93 real pixels. Setting the ratio
// on the pixmap lets the painter keep using the 62-unit coordinates. A new pixmap has undefined
// contents, hence the fill.
QPixmap canvas(int width, int height, qreal ratio)
{
    QPixmap pixmap(qRound(width * ratio), qRound(height * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A note as the skins draw it: a soft shadow, a body with a vertical
// gradient, a title strip with the pin and close marks, and lines of text.
void drawNote(QPainter &painter, const QRectF &box, const NoteColours &colours, int textLines,
              qreal lineScale)
{
    // Pen and brush change many times below; the save and the restore at the end give the caller
    // its own settings back.
    painter.save();
    painter.setPen(Qt::NoPen);
    // The faint rounded boxes lie over each other, from 2.4 units outside the note down to 0.6.
    // The middle gets all four layers and the rim only one, which makes the soft edge.
    for (int i = 4; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, 14));
        painter.drawRoundedRect(
                box.translated(1.5, 2.0).adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6), 2 + i,
                2 + i);
    }

    QLinearGradient body(box.topLeft(), box.bottomLeft());
    body.setColorAt(0, colours.top);
    body.setColorAt(1, colours.bottom);
    painter.setBrush(body);
    painter.setPen(QPen(colours.edge, 1.0));
    painter.drawRect(box);

    // The strip takes 11 percent of the height but at least 5 units, so the marks stay visible: a
    // note 40 high would get 4.4 and is given 5, one 72 high gets 7.92.
    const qreal titleHeight = std::max<qreal>(5.0, box.height() * 0.11);
    const QRectF title(box.left(), box.top(), box.width(), titleHeight);
    QLinearGradient strip(title.topLeft(), title.bottomLeft());
    strip.setColorAt(0, colours.title.lighter(110));
    strip.setColorAt(1, colours.title);
    painter.setBrush(strip);
    painter.drawRect(title);

    // Close cross and pin at the right of the strip.
    const qreal mark = titleHeight * 0.45;
    // The marks are placed and sized by the strip's height, not by the note's width, so they keep
    // their proportions on wide and narrow notes.
    const QPointF cross(title.right() - titleHeight * 0.7, title.center().y());
    painter.setPen(QPen(QColor(0x3A, 0x3A, 0x3A), std::max<qreal>(1.0, mark * 0.35), Qt::SolidLine,
                        Qt::RoundCap));
    painter.drawLine(cross + QPointF(-mark / 2, -mark / 2), cross + QPointF(mark / 2, mark / 2));
    painter.drawLine(cross + QPointF(mark / 2, -mark / 2), cross + QPointF(-mark / 2, mark / 2));
    const QPointF pin(cross.x() - titleHeight * 1.1, cross.y());
    painter.setBrush(QColor(0x3A, 0x3A, 0x3A));
    painter.drawEllipse(pin + QPointF(0, -mark * 0.2), mark * 0.32, mark * 0.32);
    painter.drawLine(pin, pin + QPointF(-mark * 0.4, mark * 0.6));

    // Text lines of varying length, the first one bold like a subject.
    const qreal left = box.left() + box.width() * 0.09;
    const qreal usable = box.width() * 0.82;
    const qreal pitch = 7.5 * lineScale;
    static const qreal lengths[] = { 0.55, 0.92, 0.78, 0.86, 0.6, 0.9, 0.7 };
    // Lines that would come within half a pitch of the lower edge are dropped, so a small box may
    // show fewer than asked for. The lengths repeat after seven lines.
    for (int i = 0; i < textLines; ++i) {
        const qreal y = title.bottom() + pitch * (i + 1.1);
        if (y > box.bottom() - pitch * 0.5)
            break;
        painter.setPen(QPen(QColor(0x4A, 0x4A, 0x4A, i == 0 ? 220 : 130),
                            (i == 0 ? 2.2 : 1.4) * lineScale, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(left, y), QPointF(left + usable * lengths[i % 7], y));
    }
    painter.restore();
}

} // namespace

namespace AboutPictures {

QPixmap logo(qreal ratio)
{
    QPixmap pixmap = canvas(LogoSize, LogoSize, ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half coordinates centre the one-unit edge on whole pixels at a ratio of 1: a line at
    // 14.5 covers 14 to 15 and stays sharp.
    drawNote(painter, QRectF(14.5, 4.5, 40, 40), Blue, 3, 0.8);
    drawNote(painter, QRectF(4.5, 14.5, 42, 42), Yellow, 4, 0.85);
    // A red tick on the front note: something done.
    painter.setPen(QPen(QColor(0xD0, 0x3A, 0x2C), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(31, 43);
    tick.lineTo(36.5, 49);
    tick.lineTo(50, 33);
    painter.drawPath(tick);
    return pixmap;
}

QPixmap illustration(qreal ratio)
{
    QPixmap pixmap = canvas(IllustrationWidth, IllustrationHeight, ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    const struct
    {
        QPointF centre;
        QSizeF size;
        qreal angle;
        const NoteColours &colours;
        int lines;
    } notes[] = {
        { { 96, 46 }, { 84, 72 }, 7, Green, 5 },
        { { 46, 60 }, { 76, 66 }, -8, Pink, 4 },
        { { 82, 108 }, { 92, 78 }, 3, Yellow, 6 },
    };
    for (const auto &note : notes) {
        painter.save();
        // Moving the origin to the centre before rotating turns the note about its own middle. The
        // box is therefore built around zero: a note of 84 by 72 starts at (-42, -36).
        painter.translate(note.centre);
        painter.rotate(note.angle);
        const QRectF box(QPointF(-note.size.width() / 2, -note.size.height() / 2), note.size);
        drawNote(painter, box, note.colours, note.lines, 1.0);
        painter.restore();
    }
    return pixmap;
}

} // namespace AboutPictures
