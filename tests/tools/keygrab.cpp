// A second X client for the desktop tests: it takes a key combination on the
// root window (a passive grab, as a program's global hotkey does) and holds
// it until its standard input closes, so that the program under test finds
// the combination taken.
//
//   dd_keygrab ctrl+alt+n
//
// Prints "grabbed" once the server has accepted the grab; exits with 1 when
// it could not take it.

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ctrl+alt+KEY (KEY one letter or digit)\n", argv[0]);
        return 2;
    }
    std::uint16_t modifiers = 0;
    xcb_keysym_t keySym = 0;
    std::string combination = argv[1];
    std::size_t start = 0;
    while (start <= combination.size()) {
        const std::size_t end = combination.find('+', start);
        const std::string part = combination.substr(
                start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "ctrl")
            modifiers |= XCB_MOD_MASK_CONTROL;
        else if (part == "alt")
            modifiers |= XCB_MOD_MASK_1;
        else if (part == "shift")
            modifiers |= XCB_MOD_MASK_SHIFT;
        else if (part.size() == 1 && std::isalnum(static_cast<unsigned char>(part[0])))
            keySym = xcb_keysym_t(std::tolower(static_cast<unsigned char>(part[0])));
        else {
            std::fprintf(stderr, "unknown key \"%s\"\n", part.c_str());
            return 2;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;

    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keySym);
    if (!codes || codes[0] == XCB_NO_SYMBOL) {
        std::fprintf(stderr, "the key is not on the keyboard\n");
        return 1;
    }
    // Every Caps Lock and Num Lock state (Num Lock is Mod2 on the test
    // desktop), as the program grabs them.
    bool grabbed = true;
    const std::uint16_t lockStates[] = { 0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                         XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 };
    for (std::uint16_t locks : lockStates) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
                c, 1, root, modifiers | locks, codes[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
            std::free(error);
            grabbed = false;
        }
    }
    std::free(codes);
    xcb_key_symbols_free(symbols);
    if (!grabbed) {
        std::fprintf(stderr, "another client holds the combination\n");
        xcb_disconnect(c);
        return 1;
    }
    std::printf("grabbed\n");
    std::fflush(stdout);

    // Held until the test closes our input (or ends).
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
    xcb_disconnect(c);
    return 0;
}
