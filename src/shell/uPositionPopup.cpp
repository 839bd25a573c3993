#include "uPositionPopup.h"

QPoint PositionPopup(const QPoint &p, int width, int height)
{
    const bool roomLeft = p.x() - width > 0;
    const bool roomAbove = p.y() - height > 0;
    return QPoint(roomLeft ? p.x() - width : p.x(), roomAbove ? p.y() - height : p.y());
}
