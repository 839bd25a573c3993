#include "uSearchIcons.h"

#include "uNoteSearch.h"
#include "uSkinsAndGroupsData.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
constexpr int Side = 16;

QPixmap blank()
{
    QPixmap pixmap(Side, Side);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// An alarm clock: the reminder picture.
QPixmap reminderPicture()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.2));
    p.setBrush(QColor(0xF6, 0xD3, 0x5B));
    p.drawEllipse(QRectF(2.5, 3.5, 11, 11));
    p.drawLine(QPointF(8, 9), QPointF(8, 5.5));
    p.drawLine(QPointF(8, 9), QPointF(10.5, 10.5));
    p.setBrush(QColor(0x50, 0x50, 0x50));
    p.drawEllipse(QRectF(1, 1, 4, 4));
    p.drawEllipse(QRectF(11, 1, 4, 4));
    return pixmap;
}

// A padlock: the locked picture.
QPixmap lockedPicture()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(5, 8);
    shackle.lineTo(5, 5);
    shackle.arcTo(QRectF(5, 2, 6, 6), 180, -180);
    shackle.lineTo(11, 8);
    p.drawPath(shackle);
    p.setPen(QPen(QColor(0x8A, 0x62, 0x10), 1));
    p.setBrush(QColor(0xE8, 0xB8, 0x3A));
    p.drawRoundedRect(QRectF(3.5, 7.5, 9, 7), 1.5, 1.5);
    return pixmap;
}
} // namespace

QIcon SearchIcons::programImage(int index)
{
    switch (index) {
    case TNoteSearch::ReminderImage:
        return QIcon(reminderPicture());
    case TNoteSearch::LockedImage:
        return QIcon(lockedPicture());
    default:
        return QIcon(blank());
    }
}

QIcon SearchIcons::groupImage(const TSkinsAndGroupsData &skins, int imageIndex)
{
    const QImage image = skins.smallImage(imageIndex);
    return image.isNull() ? QIcon(blank()) : QIcon(QPixmap::fromImage(image));
}
