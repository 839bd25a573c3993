#include "uNoteGeometry.h"

#include <cmath>

namespace NoteGeometry {

int GroupHeight(int height)
{
    return (height < MinHeight || height > MaxHeight) ? DefaultSide : height;
}

int GroupWidth(int width)
{
    return (width < MinWidth || width > MaxWidth) ? DefaultSide : width;
}

QRect RestoredRect(int left, int top, int right, int bottom, const QRect &primaryScreen,
                   const QList<QRect> &screens)
{
    const int width = right - left;
    const int height = bottom - top;
    if (right <= 0 || bottom <= 0 || width <= 0 || height <= 0) {
        const int cx = primaryScreen.x() + primaryScreen.width() / 2;
        const int cy = primaryScreen.y() + primaryScreen.height() / 2;
        return QRect(QPoint(cx - DefaultSide / 2, cy - DefaultSide / 2),
                     QSize(DefaultSide, DefaultSide));
    }
    const QRect stored(left, top, width, height);
    for (const QRect &screen : screens) {
        if (screen.intersects(stored))
            return stored;
    }
    const QSize size(std::min(width, primaryScreen.width()),
                     std::min(height, primaryScreen.height()));
    return QRect(CentredOn(primaryScreen, size), size);
}

int NextNewNoteOffset(int offset)
{
    return offset < NewNoteOffsetLimit ? offset + NewNoteOffsetStep : 0;
}

int InactiveAlpha(int transparencyPercent)
{
    if (transparencyPercent < 1)
        return 255;
    // std::nearbyint rounds halves to even in the default rounding mode.
    return 255 - int(std::nearbyint(double(transparencyPercent) / 100.0 * 255.0));
}

QPoint CentredOn(const QRect &screen, const QSize &size)
{
    return QPoint(screen.x() + screen.width() / 2 - size.width() / 2,
                  screen.y() + screen.height() / 2 - size.height() / 2);
}

} // namespace NoteGeometry
