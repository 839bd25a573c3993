#pragma once

#include <QRect>

class QWindow;

// Limits where a window takes the pointer: presses and hovering outside the
// rectangle go to whatever lies below, as if the window were not there. A
// translucent window uses it to let its soft edges be seen but not touched.
namespace InputRegion {
// Sets the rectangle (window coordinates). False when the window system
// cannot do it (no X11, no SHAPE extension, no native window yet).
bool Set(QWindow *window, const QRect &rect);
} // namespace InputRegion
