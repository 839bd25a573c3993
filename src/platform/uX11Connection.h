#pragma once

#include <xcb/xcb.h>

// The X11 connection the application's windows use, or none. Only an
// application on the xcb platform has one: under the offscreen platform the
// X11 native interface exists but hands out a null connection, so both are
// checked before any X11 call.
struct TX11Connection
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t rootWindow = XCB_NONE;

    explicit operator bool() const { return connection != nullptr && rootWindow != XCB_NONE; }

    static TX11Connection application();
};
