#pragma once

#include <QPoint>

// Where a popup of the given size goes next to a point (the tray icon):
// above and to the left of it where there is room, otherwise below or to
// the right.
QPoint PositionPopup(const QPoint &point, int width, int height);
