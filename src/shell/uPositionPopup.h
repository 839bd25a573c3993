#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the Control Panel goes beside the tray icon.
//
// anchor is the tray icon's rectangle on the screen, or an empty rectangle
// at the pointer (QRect(point, QSize(0, 0))) when the icon's place is not
// known. screen is the whole screen the anchor is on, available its part
// that panels and docks leave free (QScreen::availableGeometry).
//
// The popup opens on the screen side of the tray bar: above an icon in a
// bottom bar, below one in a top bar, beside one in a side bar, lined up
// with the icon's far edge (its right edge in a horizontal bar, its bottom
// edge in a vertical one) where it fits, from the icon's near edge where it
// does not. It never overlaps the bar when the bar keeps its area free, and
// never the icon itself; it always lies within the available area. With
// only a pointer in the middle of the screen, the popup's lower right corner
// is at the pointer when it fits above and to the left of it, else the
// corner that keeps it on the screen's side of the pointer.
QPoint PositionPopup(const QRect &anchor, const QSize &size, const QRect &screen,
                     const QRect &available);
