#include "uPositionPopup.h"

#include <algorithm>

namespace {
enum class TEdge { Bottom, Top, Right, Left };

// The screen edge the tray bar lies along: the side of the free area the
// anchor lies beyond, else the screen edge nearest to it (a bar that keeps
// no area free). Ties go to the horizontal bars, the common ones.
TEdge trayEdge(const QRect &anchor, const QRect &screen, const QRect &available)
{
    if (available.isValid()) {
        if (anchor.top() > available.bottom())
            return TEdge::Bottom;
        if (anchor.bottom() < available.top())
            return TEdge::Top;
        if (anchor.left() > available.right())
            return TEdge::Right;
        if (anchor.right() < available.left())
            return TEdge::Left;
    }
    const int distances[] = { screen.bottom() - anchor.bottom(), anchor.top() - screen.top(),
                              screen.right() - anchor.right(), anchor.left() - screen.left() };
    return TEdge(std::min_element(std::begin(distances), std::end(distances)) - distances);
}

// Keeps [start, start + length) within [low, high]; starts at low when it
// is longer than the room.
int clampInto(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high + 1 - length));
}
} // namespace

QPoint PositionPopup(const QRect &anchor, const QSize &size, const QRect &screen,
                     const QRect &available)
{
    const QRect area = available.isValid() ? available : screen;
    const int w = size.width();
    const int h = size.height();
    const TEdge edge = trayEdge(anchor, screen, area);
    int x = 0;
    int y = 0;
    switch (edge) {
    case TEdge::Bottom:
    case TEdge::Top:
        y = edge == TEdge::Bottom ? std::min(anchor.top(), area.bottom() + 1) - h
                                  : std::max(anchor.bottom() + 1, area.top());
        x = anchor.right() + 1 - w;
        if (x < area.left())
            x = anchor.left();
        break;
    case TEdge::Right:
    case TEdge::Left:
        x = edge == TEdge::Right ? std::min(anchor.left(), area.right() + 1) - w
                                 : std::max(anchor.right() + 1, area.left());
        y = anchor.bottom() + 1 - h;
        if (y < area.top())
            y = anchor.top();
        break;
    }
    return QPoint(clampInto(x, w, area.left(), area.right()),
                  clampInto(y, h, area.top(), area.bottom()));
}
