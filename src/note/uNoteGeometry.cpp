/*
 * Pure arithmetic for the sizes, places and opacity of note windows: results depend on the
 * arguments alone and no state is kept. Stored edges and sizes enter RestoredRect and ExpandedSize
 * in 64 bits and are brought into range before they are narrowed to int. RestoredRect takes the
 * size from distance and uses CentredOn when the stored place cannot be kept.
 */
#include "note/uNoteGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace NoteGeometry {

int GroupHeight(int height)
{
    // A value outside the limits is not moved to the nearest one: 59 gives 250, while 60 and 1200
    // are kept.
    return (height < MinHeight || height > MaxHeight) ? DefaultSide : height;
}

int GroupWidth(int width)
{
    return (width < MinWidth || width > MaxWidth) ? DefaultSide : width;
}

namespace {
// Far beyond any desktop, and far enough from the int limits that a
// rectangle placed there cannot overflow.
constexpr qint64 FarAway = 1 << 24;

// b - a, saturated at the 64-bit limits.
qint64 distance(qint64 a, qint64 b)
{
    qint64 d = 0;
    // On overflow d holds a wrapped value, so the order of a and b picks the limit instead.
    if (__builtin_sub_overflow(b, a, &d))
        return b > a ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return d;
}
} // namespace

QRect RestoredRect(qint64 left, qint64 top, qint64 right, qint64 bottom, const QRect &primaryScreen,
                   const QList<QRect> &screens)
{
    const qint64 width = distance(left, right);
    const qint64 height = distance(top, bottom);
    if (right <= 0 || bottom <= 0 || width <= 0 || height <= 0) {
        const int cx = primaryScreen.x() + primaryScreen.width() / 2;
        const int cy = primaryScreen.y() + primaryScreen.height() / 2;
        return QRect(QPoint(cx - DefaultSide / 2, cy - DefaultSide / 2),
                     QSize(DefaultSide, DefaultSide));
    }
    // No note window is larger than this; the window would cut it anyway.
    const int w = int(std::min<qint64>(width, MaxWidth));
    const int h = int(std::min<qint64>(height, MaxHeight));
    if (left > -FarAway && left < FarAway && top > -FarAway && top < FarAway) {
        const QRect stored(int(left), int(top), w, h);
        for (const QRect &screen : screens) {
            if (screen.intersects(stored))
                return stored;
        }
    }
    const QSize size(std::min(w, primaryScreen.width()), std::min(h, primaryScreen.height()));
    return QRect(CentredOn(primaryScreen, size), size);
}

QSize ExpandedSize(qint64 storedWidth, qint64 storedHeight, int currentWidth)
{
    const int width = storedWidth > 0 ? int(std::clamp<qint64>(storedWidth, MinWidth, MaxWidth))
                                      : currentWidth;
    const int height = storedHeight > 0
            ? int(std::clamp<qint64>(storedHeight, MinHeight, MaxHeight))
            : DefaultSide;
    return QSize(width, height);
}

int NextNewNoteOffset(int offset)
{
    // Runs through 0, 20, 40, 60, 80 and 100, then starts again at 0.
    return offset < NewNoteOffsetLimit ? offset + NewNoteOffsetStep : 0;
}

int InactiveAlpha(int transparencyPercent)
{
    // Values below 1 mean fully opaque. Otherwise 50 gives 127.5, which rounds to the even 128, so
    // the result is 127.
    if (transparencyPercent < 1)
        return 255;
    // std::nearbyint rounds halves to even in the default rounding mode.
    return 255 - int(std::nearbyint(double(transparencyPercent) / 100.0 * 255.0));
}

QPoint CentredOn(const QRect &screen, const QSize &size)
{
    // Each half is cut to a whole number on its own: a window 250 wide on a screen 1920 wide at x
    // 0 starts at 960 - 125 = 835.
    return QPoint(screen.x() + screen.width() / 2 - size.width() / 2,
                  screen.y() + screen.height() / 2 - size.height() / 2);
}

} // namespace NoteGeometry
