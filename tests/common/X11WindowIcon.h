#pragma once

#include "platform/uX11Connection.h"

#include <QList>
#include <QSize>
#include <QWidget>

#include <cstdlib>
#include <cstring>

// A window's _NET_WM_ICON as the X server holds it: what its icon costs on
// the wire, and the sizes it carries. Empty without an icon or an X server.
struct TWindowIconOnServer
{
    quint32 bytes = 0;
    QList<QSize> sizes;

    static TWindowIconOnServer read(QWidget &window)
    {
        TWindowIconOnServer icon;
        const TX11Connection x11 = TX11Connection::application();
        if (!x11)
            return icon;
        const char name[] = "_NET_WM_ICON";
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
                x11.connection, xcb_intern_atom(x11.connection, 0, std::strlen(name), name),
                nullptr);
        if (!atom)
            return icon;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
                x11.connection,
                xcb_get_property(x11.connection, 0, xcb_window_t(window.winId()), atom->atom,
                                 XCB_ATOM_CARDINAL, 0, 16 * 1024 * 1024),
                nullptr);
        std::free(atom);
        if (!reply)
            return icon;
        const int words = xcb_get_property_value_length(reply) / 4;
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
        icon.bytes = quint32(words) * 4;
        // Width, height, then width × height pixels, for each size.
        for (int i = 0; i + 2 <= words;) {
            const QSize size(int(data[i]), int(data[i + 1]));
            icon.sizes << size;
            i += 2 + size.width() * size.height();
        }
        std::free(reply);
        return icon;
    }
};
