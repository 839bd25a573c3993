/*
 * Borrows the X connection Qt already holds and looks up the root window of its screen. When Qt
 * has no usable connection, the returned value tests false.
 */
#include "platform/uX11Connection.h"

#include <QGuiApplication>

TX11Connection TX11Connection::application()
{
    TX11Connection x11;
    if (!qGuiApp)
        return x11;
    const auto *native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!native || !native->connection())
        return x11;
    x11.connection = native->connection();
    if (xcb_connection_has_error(x11.connection))
        return {};

    // The screen named by DISPLAY, as Qt itself picks it.
    int screenNumber = 0;
    char *host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber))
        free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x11.connection));
    for (int i = 0; it.rem && i < screenNumber; ++i)
        xcb_screen_next(&it);
    // A screen number past the last screen leaves nothing to iterate, so the first screen's root
    // is used.
    if (!it.rem)
        it = xcb_setup_roots_iterator(xcb_get_setup(x11.connection));
    if (it.rem)
        x11.rootWindow = it.data->root;
    return x11;
}
