// The second yardstick for the cold-start figure: the same empty windows as
// bench_bare_windows, made straight with xcb and no toolkit at all. They are
// never painted; what the start takes is the X server's, the window
// manager's and the compositor's share alone.
//
// Usage: bench_bare_x11_windows COUNT

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// A 32-bit visual, as a translucent Qt window gets with a compositor.
xcb_visualid_t argbVisual(xcb_screen_t *screen)
{
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem;
         xcb_depth_next(&d)) {
        if (d.data->depth == 32 && xcb_depth_visuals_length(d.data) > 0)
            return xcb_depth_visuals_iterator(d.data).data->visual_id;
    }
    return XCB_NONE;
}
} // namespace

int main(int argc, char *argv[])
{
    const int count = argc > 1 ? atoi(argv[1]) : 100;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_visualid_t visual = argbVisual(screen);
    if (visual == XCB_NONE)
        return 1;
    const xcb_colormap_t colormap = xcb_generate_id(c);
    xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);

    const xcb_atom_t windowType = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t utility = atom(c, "_NET_WM_WINDOW_TYPE_UTILITY");
    const xcb_atom_t motifHints = atom(c, "_MOTIF_WM_HINTS");
    const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");
    const uint32_t pid = uint32_t(getpid());
    const uint32_t noDecorations[5] = { 2, 0, 0, 0, 0 };
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        const uint32_t values[] = { 0, 0, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                                    colormap };
        xcb_create_window(
                c, 32, w, screen->root, int16_t(40 + (i * 23) % 1200), int16_t(40 + (i * 17) % 600),
                276, 276, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                values);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, windowType, XCB_ATOM_ATOM, 32, 1,
                            &utility);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, motifHints, motifHints, 32, 5,
                            noDecorations);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, wmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_map_window(c, w);
    }
    xcb_flush(c);
    while (xcb_generic_event_t *event = xcb_wait_for_event(c))
        free(event);
    xcb_disconnect(c);
    return 0;
}
