#include "shell/uPositionPopup.h"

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

// How far a bar that keeps no area free is taken to reach past the icon:
// as far as from the screen's edge to the icon, as bars centre their icons.
// Nothing when the icon is further from the edge than its own size (not in
// a bar along that edge) or when only the pointer is known.
int innerMargin(int gap, int iconSide)
{
    return gap > 0 && gap <= iconSide ? gap : 0;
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
    // The inner edge of the bar around the icon (the side facing the free
    // part of the screen), and the popup lined up against it.
    const TEdge edge = trayEdge(anchor, screen, area);
    int x = 0;
    int y = 0;
    switch (edge) {
    case TEdge::Bottom: {
        const int barTop =
                anchor.top() - innerMargin(screen.bottom() - anchor.bottom(), anchor.height());
        y = std::min(barTop, area.bottom() + 1) - h;
        break;
    }
    case TEdge::Top: {
        const int barBottom =
                anchor.bottom() + 1 + innerMargin(anchor.top() - screen.top(), anchor.height());
        y = std::max(barBottom, area.top());
        break;
    }
    case TEdge::Right: {
        const int barLeft =
                anchor.left() - innerMargin(screen.right() - anchor.right(), anchor.width());
        x = std::min(barLeft, area.right() + 1) - w;
        break;
    }
    case TEdge::Left: {
        const int barRight =
                anchor.right() + 1 + innerMargin(anchor.left() - screen.left(), anchor.width());
        x = std::max(barRight, area.left());
        break;
    }
    }
    // Along the bar: lined up with the icon's far edge where that fits,
    // else from its near edge.
    switch (edge) {
    case TEdge::Bottom:
    case TEdge::Top:
        x = anchor.right() + 1 - w;
        if (x < area.left())
            x = anchor.left();
        break;
    case TEdge::Right:
    case TEdge::Left:
        y = anchor.bottom() + 1 - h;
        if (y < area.top())
            y = anchor.top();
        break;
    }
    return QPoint(clampInto(x, w, area.left(), area.right()),
                  clampInto(y, h, area.top(), area.bottom()));
}
