#include "touchbar/x11/ewmh.h"

#include "touchbar/x11/xcbconnection.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

void setCardinals(xcb_connection_t *c, WId window, const char *property, const std::vector<uint32_t> &values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), atom(c, property), XCB_ATOM_CARDINAL, 32,
                        uint32_t(values.size()), values.data());
}

} // namespace

namespace ewmh {

void keepOnEveryWorkspace(WId window)
{
    xcb_connection_t *c = xcbConnection();
    if (!c)
        return;
    setCardinals(c, window, "_NET_WM_DESKTOP", {0xFFFFFFFFu});
    // Qt merges its own states into the list when it maps the window.
    std::vector<xcb_atom_t> states;
    for (const char *name : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                             "_NET_WM_STATE_SKIP_PAGER"})
        states.push_back(atom(c, name));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
    xcb_flush(c);
}

void reserveEdge(WId window, StripEdge edge, int thickness, int start, int end)
{
    xcb_connection_t *c = xcbConnection();
    if (!c)
        return;
    // left, right, top, bottom, then the start and end of each along its edge.
    std::vector<uint32_t> partial(12, 0);
    const bool top = edge == StripEdge::top;
    partial[top ? 2 : 3] = uint32_t(std::max(thickness, 0));
    partial[top ? 8 : 10] = uint32_t(std::max(start, 0));
    partial[top ? 9 : 11] = uint32_t(std::max(end, 0));
    setCardinals(c, window, "_NET_WM_STRUT_PARTIAL", partial);
    // For window managers that know only the older, whole-edge hint.
    setCardinals(c, window, "_NET_WM_STRUT", std::vector<uint32_t>(partial.begin(), partial.begin() + 4));
    xcb_flush(c);
}

void releaseEdges(WId window)
{
    xcb_connection_t *c = xcbConnection();
    if (!c)
        return;
    for (const char *name : {"_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT"})
        xcb_delete_property(c, xcb_window_t(window), atom(c, name));
    xcb_flush(c);
}

QSize rootSize()
{
    xcb_connection_t *c = xcbConnection();
    if (!c)
        return {};
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? QSize(screen->width_in_pixels, screen->height_in_pixels) : QSize();
}

} // namespace ewmh
