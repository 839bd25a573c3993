/*
 * Detects a compositing manager on X11 by whether the _NET_WM_CM_S0 selection has an owner. One
 * function asks the server once and waits for the replies. The watch starts from such an answer,
 * has XFixes report changes of owner, and picks those events out of the application's native event
 * stream. It emits a signal only when the state really flips.
 */
#include "platform/uCompositor.h"

#include "platform/uX11Connection.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

bool Compositor::IsCompositingActive()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Other platforms (offscreen, Wayland) either composite themselves or
    // have no screen to composite on; only X11 is asked.
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *c = x11->connection();
    const int screen = 0;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    // The 1 asks for the atom only if it exists already: a name nobody has used comes back as
    // XCB_ATOM_NONE, so nobody can own the selection.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!owner)
        return false;
    const bool active = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return active;
}

TCompositorWatch::TCompositorWatch(bool activeNow, QObject *parent)
    : QObject(parent), m_active(activeNow)
{
    // Each early return below leaves m_watching false, so isActive() keeps the start-up answer.
    const TX11Connection x11 = TX11Connection::application();
    if (!x11)
        return;
    xcb_connection_t *c = x11.connection;
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return;
    // The version must be asked before the extension may be used.
    free(xcb_xfixes_query_version_reply(
            c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
            nullptr));
    const QByteArray name = "_NET_WM_CM_S0";
    // Here the 0 creates a missing atom, so the selection can be watched before the first manager
    // starts.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return;
    m_selection = atom->atom;
    free(atom);
    // The server assigns first_event when it runs, so the event number cannot be a constant.
    m_selectionNotifyType = quint8(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
    // A manager that crashes sets no new owner; the window and client masks report that case.
    xcb_xfixes_select_selection_input(
            c, x11.rootWindow, m_selection,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // The request has no reply to wait for, so without a flush it could sit in the output buffer.
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_watching = true;
}

TCompositorWatch::~TCompositorWatch()
{
    if (m_watching && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TCompositorWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !m_watching)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event->response_type & 0x7f) != m_selectionNotifyType)
        return false;
    const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    if (notify->selection != m_selection)
        return false;
    // A destroyed window, a closed client or an owner of none all count as stopped.
    const bool active = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER
            && notify->owner != XCB_WINDOW_NONE;
    // One manager replacing another directly stays active and gives no signal.
    if (active != m_active) {
        m_active = active;
        emit compositingChanged(active);
    }
    // The toolkit follows the selection too: the event goes on to it.
    return false;
}
