/*
 * Scales a rectangle to device pixels and makes it the window's whole input shape through the X
 * SHAPE extension, leaving what is drawn unchanged.
 */
#include "platform/uInputRegion.h"

#include "platform/uX11Connection.h"

#include <QWindow>

#include <xcb/shape.h>

#include <algorithm>

bool InputRegion::Set(QWindow *window, const QRect &rect)
{
    // Checked before winId() below, which would otherwise create the native window.
    if (!window || !window->handle())
        return false;
    const TX11Connection x11 = TX11Connection::application();
    if (!x11)
        return false;
    const xcb_query_extension_reply_t *shape =
            xcb_get_extension_data(x11.connection, &xcb_shape_id);
    if (!shape || !shape->present)
        return false;
    // The rectangle is in the window's logical pixels; X11 counts device
    // pixels, which differ when the display is scaled.
    const qreal ratio = window->devicePixelRatio();
    // At a ratio of 1.5, x 10 becomes 15 and width 101 becomes 152.
    const QRect device(QPoint(qRound(rect.x() * ratio), qRound(rect.y() * ratio)),
                       QSize(qRound(rect.width() * ratio), qRound(rect.height() * ratio)));
    // A negative size must become 0, since -1 would wrap to 65535 as uint16_t.
    const xcb_rectangle_t r { int16_t(device.x()), int16_t(device.y()),
                              uint16_t(std::max(0, device.width())),
                              uint16_t(std::max(0, device.height())) };
    // SO_SET replaces the previous input shape, so repeated calls do not add up.
    xcb_shape_rectangles(x11.connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         XCB_CLIP_ORDERING_UNSORTED, xcb_window_t(window->winId()), 0, 0, 1, &r);
    xcb_flush(x11.connection);
    return true;
}
