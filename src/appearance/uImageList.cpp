/*
 * Paints the program's small pictures with QPainter and serves them by number. Each draw function
 * starts from the transparent square of blank(), paints back to front and returns the finished
 * image. The constructor runs them all once and keeps the results, so image(), icon() and
 * contains() only look up what is already there. The drawing needs nothing but QImage, while
 * icon() goes through QPixmap and so needs a QGuiApplication.
 */
#include "appearance/uImageList.h"

#include <QPainter>
#include <QPainterPath>

// Flat pictures: a dark outline, one or two fills, no gradients. Drawn at
// 16 pixels with antialiasing on half-pixel coordinates so lines stay sharp.

namespace {
const QColor Outline(0x3C, 0x45, 0x50);
const QColor Paper(0xFF, 0xFF, 0xFF);
const QColor PaperLine(0x9A, 0xA6, 0xB4);
const QColor Accent(0x2F, 0x7D, 0xD1);
const QColor Red(0xD2, 0x3B, 0x2E);
const QColor Gold(0xE8, 0xB0, 0x20);
const QColor NoteYellow(0xFF, 0xE8, 0x6E);

QImage blank()
{
    QImage image(ProgramImages::Size, ProgramImages::Size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; without this fill, whatever a drawing leaves
    // unpainted would show random data.
    image.fill(Qt::transparent);
    return image;
}

QPen outlinePen(const QColor &colour = Outline, qreal width = 1.0)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Draws a sheet of paper with r as its outline. It expects antialiasing to be off, so callers that
// switched it on turn it off first. The pen and brush of p are left changed, so set them again
// before drawing anything else.
void page(QPainter &p, const QRectF &r, bool lines = true)
{
    p.setPen(outlinePen());
    p.setBrush(Paper);
    p.drawRect(r);
    if (!lines)
        return;
    p.setPen(outlinePen(PaperLine));
    // Text lines start 3 below the top edge and stop more than 1 above the bottom one. For the
    // sheet from 1.5 to 11.5 in drawCopy() that gives y = 4.5, 6.5 and 8.5; 10.5 is no longer
    // below the limit.
    for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 2)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

QImage drawCut()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(outlinePen(Outline, 1.4));
    p.drawLine(QPointF(5.5, 10.0), QPointF(11.5, 1.5));
    // Mirrors the first blade around x = 8, so the two cross there at about y = 6.5.
    p.drawLine(QPointF(10.5, 10.0), QPointF(4.5, 1.5));
    p.setPen(outlinePen(Red, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(4.5, 12.5), 2.4, 2.4);
    p.drawEllipse(QPointF(11.5, 12.5), 2.4, 2.4);
    return image;
}

QImage drawCopy()
{
    QImage image = blank();
    QPainter p(&image);
    page(p, QRectF(1.5, 1.5, 8, 10));
    // Painted second so that it covers the lower right corner of the first sheet.
    page(p, QRectF(6.5, 4.5, 8, 10));
    return image;
}

QImage drawPaste()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(outlinePen());
    p.setBrush(QColor(0xB0, 0x7A, 0x3C));
    p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1.5, 1.5);
    p.setBrush(QColor(0xC8, 0xCE, 0xD6));
    p.drawRoundedRect(QRectF(4.5, 1.0, 4, 3), 1, 1);
    p.setRenderHint(QPainter::Antialiasing, false);
    page(p, QRectF(7.5, 6.5, 7, 8));
    return image;
}

QImage drawDelete()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(outlinePen(Red, 2.6));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    return image;
}

QImage drawReminder()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(outlinePen());
    p.setBrush(Gold);
    // drawPie() counts in sixteenths of a degree, counter-clockwise from three o'clock. This half
    // disc runs from 45 to 225 degrees and the next from -45 to 135, so both bells turn their flat
    // side to the clock face.
    p.drawPie(QRectF(0.5, 0.5, 6, 6), 45 * 16, 180 * 16);
    p.drawPie(QRectF(9.5, 0.5, 6, 6), -45 * 16, 180 * 16);
    p.setBrush(Paper);
    p.drawEllipse(QPointF(8, 8.5), 5.8, 5.8);
    p.setPen(outlinePen(Outline, 1.3));
    p.drawLine(QPointF(8, 8.5), QPointF(8, 5));
    p.drawLine(QPointF(8, 8.5), QPointF(10.5, 10));
    p.setPen(outlinePen(Outline, 1.3));
    p.drawLine(QPointF(4, 14), QPointF(3, 15.2));
    p.drawLine(QPointF(12, 14), QPointF(13, 15.2));
    return image;
}

QImage drawLock()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(outlinePen(Outline, 1.8));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(4.5, 8);
    shackle.lineTo(4.5, 5);
    // arcTo() takes whole degrees, unlike drawPie(). It starts at 180 degrees, which is the point
    // (4.5, 5) already reached, and the negative sweep goes clockwise over the top to (11.5, 5). A
    // positive sweep would bend the shackle downwards.
    shackle.arcTo(QRectF(4.5, 1.5, 7, 7), 180, -180);
    shackle.lineTo(11.5, 8);
    p.drawPath(shackle);
    p.setPen(outlinePen());
    p.setBrush(Gold);
    // Drawn after the shackle, whose ends reach down to y = 8, so that the body hides them.
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.2, 1.2);
    p.setBrush(Outline);
    p.drawEllipse(QPointF(8, 10.6), 1.0, 1.0);
    p.drawLine(QPointF(8, 11), QPointF(8, 13));
    return image;
}

QImage drawEMail()
{
    QImage image = blank();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(outlinePen());
    p.setBrush(Paper);
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    p.setPen(outlinePen(Accent, 1.2));
    p.drawPolyline(QPolygonF({ QPointF(2, 4), QPointF(8, 9), QPointF(14, 4) }));
    return image;
}

QImage drawPrint()
{
    QImage image = blank();
    QPainter p(&image);
    // The printer body painted next starts at y = 5.5 and covers the lower edge of this sheet,
    // which makes it look inserted. The sheet at the bottom is painted after the body and lies
    // over it.
    page(p, QRectF(4.5, 1.5, 7, 5), false);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(outlinePen());
    p.setBrush(QColor(0xB8, 0xC0, 0xCA));
    p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.2, 1.2);
    p.setRenderHint(QPainter::Antialiasing, false);
    page(p, QRectF(4.5, 9.5, 7, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0xB0, 0x50));
    p.drawRect(QRectF(11, 7, 2, 1));
    return image;
}

QImage drawLinkToFile()
{
    QImage image = blank();
    QPainter p(&image);
    p.setPen(outlinePen());
    p.setBrush(Paper);
    p.drawPolygon(QPolygonF({ QPointF(2.5, 0.5), QPointF(9.5, 0.5), QPointF(12.5, 3.5),
                              QPointF(12.5, 9.5), QPointF(2.5, 9.5) }));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(outlinePen(Accent, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3.5, 10.5, 6, 4), 2, 2);
    // The two links share the strip from x = 8.5 to 9.5, which makes them look joined.
    p.drawRoundedRect(QRectF(8.5, 10.5, 6, 4), 2, 2);
    return image;
}

QImage drawHideAllNotes()
{
    QImage image = blank();
    QPainter p(&image);
    p.setPen(outlinePen());
    // darker(112) divides the brightness by 1.12, here from 255 to about 228, which sets the rear
    // note apart from the front one.
    p.setBrush(NoteYellow.darker(112));
    p.drawRect(QRectF(4.5, 1.5, 10, 9));
    p.setBrush(NoteYellow);
    p.drawRect(QRectF(1.5, 4.5, 10, 9));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Red);
    p.drawEllipse(QPointF(11.5, 11.5), 4.2, 4.2);
    p.setPen(outlinePen(Paper, 1.6));
    p.drawLine(QPointF(9.5, 11.5), QPointF(13.5, 11.5));
    return image;
}
} // namespace

const TImageList &TImageList::shared()
{
    // Initialised on the first call, exactly once even if several threads get here together. The
    // reference stays valid until the program ends.
    static const TImageList list;
    return list;
}

TImageList::TImageList()
{
    // One slot for each number from 0 to the highest, so 21 in all; slots not assigned below stay
    // null images. A picture with a number above HideAllNotes needs a larger size here, or its
    // assignment would be out of range.
    m_images.resize(ProgramImages::HideAllNotes + 1);
    m_images[ProgramImages::Cut] = drawCut();
    m_images[ProgramImages::Paste] = drawPaste();
    m_images[ProgramImages::Delete] = drawDelete();
    m_images[ProgramImages::Reminder] = drawReminder();
    m_images[ProgramImages::Lock] = drawLock();
    m_images[ProgramImages::EMail] = drawEMail();
    m_images[ProgramImages::Print] = drawPrint();
    m_images[ProgramImages::LinkToFile] = drawLinkToFile();
    m_images[ProgramImages::HideAllNotes] = drawHideAllNotes();
    m_copy = drawCopy();
}

QImage TImageList::image(int index) const
{
    // value() gives a null image for a negative or too large index, where operator[] would be out
    // of range.
    return m_images.value(index);
}

QIcon TImageList::icon(int index) const
{
    const QImage picture = image(index);
    return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}

bool TImageList::contains(int index) const
{
    return !image(index).isNull();
}
