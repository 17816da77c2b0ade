// SPDX-License-Identifier: GPL-3.0-or-later
#include "touchbar/x11/ewmh.h"

#include "touchbar/x11/xcbconnection.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Sets and reads the window manager's hints on X11 windows and on the root window. The public
// functions fetch the xcb connection first and, without one, return at once with nothing done or a
// neutral value. The helpers look up atoms by name, read properties of 32-bit values and send
// client messages; each lookup or read waits for the server's reply. Workspace and state are
// written as properties for a window about to be mapped, but asked for by message once it is
// managed. Functions that change something end with a flush, or their requests would stay in the
// client's buffer.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// A property of 32-bit values (cardinals, windows, atoms); empty when unset.
std::vector<uint32_t> values(xcb_connection_t *c, xcb_window_t window, const char *property, xcb_atom_t type)
{
    // The length is counted in units of four bytes, so at most 4096 values are read.
    const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, atom(c, property), type, 0, 4096);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr);
    std::vector<uint32_t> result;
    // An unset property is answered with format 0, and one of another type with its own format but
    // no bytes; both give an empty result.
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        // The reply's length is in bytes here, so 16 bytes make 4 values.
        result.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return result;
}

xcb_window_t rootWindow(xcb_connection_t *c)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

// A request to the window manager about a window, as a client message to
// the root window; the last value says it comes from an ordinary program.
void ask(xcb_connection_t *c, WId window, const char *message, std::array<uint32_t, 4> data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = atom(c, message);
    std::copy(data.begin(), data.end(), event.data.data32);
    event.data.data32[4] = 0;
    // The window manager has selected substructure redirection on the root window, so these masks,
    // not the window named in the event, bring the message to it.
    xcb_send_event(c, 0, rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

// Stands for all workspaces in _NET_WM_DESKTOP; it is not an index.
constexpr uint32_t everyDesktop = 0xFFFFFFFFu;
// The number of names must stay even, because askToKeepOnEveryWorkspace() takes them in pairs: 0
// with 1, then 2 with 3. An odd one would make it read past the end.
constexpr std::array keptStates{"_NET_WM_STATE_STICKY", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                                "_NET_WM_STATE_SKIP_PAGER"};

// xcb takes format 32 as packed 32-bit values, where Xlib wants longs, so the vector's memory can
// be sent as it is.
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
    setCardinals(c, window, "_NET_WM_DESKTOP", {everyDesktop});
    // Qt merges its own states into the list when it maps the window.
    std::vector<xcb_atom_t> states;
    for (const char *name : keptStates)
        states.push_back(atom(c, name));
    // Replaces the whole list, so a state set earlier that is not among keptStates is dropped.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.data());
    xcb_flush(c);
}

void askToKeepOnEveryWorkspace(WId window)
{
    xcb_connection_t *c = xcbConnection();
    if (!c)
        return;
    constexpr uint32_t fromProgram = 1;
    ask(c, window, "_NET_WM_DESKTOP", {everyDesktop, fromProgram, 0, 0});
    // Two states a message; 1 adds them.
    for (std::size_t i = 0; i < keptStates.size(); i += 2)
        ask(c, window, "_NET_WM_STATE", {1, atom(c, keptStates[i]), atom(c, keptStates[i + 1]), fromProgram});
    xcb_flush(c);
}

void dropResizeSteps(WId window)
{
    xcb_connection_t *c = xcbConnection();
    if (!c)
        return;
    // The whole list is read, changed in one bit and written back, so that the other size hints,
    // such as the smallest and largest size, survive.
    std::vector<uint32_t> hints = values(c, xcb_window_t(window), "WM_NORMAL_HINTS", XCB_ATOM_WM_SIZE_HINTS);
    constexpr uint32_t resizeSteps = 1u << 6; // the flag of the resize increment
    if (hints.empty() || !(hints.front() & resizeSteps))
        return;
    // The first value holds the flags. Flags of 0x70 become 0x30, and the steps still stored
    // further on no longer count.
    hints.front() &= ~resizeSteps;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, uint32_t(hints.size()), hints.data());
    xcb_flush(c);
}

// Writes all twelve values each time, so reserving one edge gives up the other. A strip 60 deep at
// the top from 0 to 1919 sets value 2 to 60, value 8 to 0 and value 9 to 1919.
void reserveEdge(WId window, StripEdge edge, int thickness, int start, int end)
{
    xcb_connection_t *c = xcbConnection();
    if (!c)
        return;
    // left, right, top, bottom, then the start and end of each along its edge.
    std::vector<uint32_t> partial(12, 0);
    const bool top = edge == StripEdge::top;
    // A negative number would turn into a huge unsigned one, so it is raised to 0 first, as are
    // the start and end.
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


QRect workArea()
{
    xcb_connection_t *c = xcbConnection();
    if (!c)
        return {};
    const xcb_window_t root = rootWindow(c);
    const std::vector<uint32_t> areas = values(c, root, "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    const std::vector<uint32_t> current = values(c, root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    // x, y, width, height for each workspace.
    const std::size_t at = 4 * std::size_t(current.empty() ? 0 : current.front());
    // Workspace 1 uses values 4 to 7 and so needs a list of at least eight; a shorter one gives an
    // empty rectangle.
    if (areas.size() < at + 4)
        return {};
    return QRect(int(areas[at]), int(areas[at + 1]), int(areas[at + 2]), int(areas[at + 3]));
}

// Starts with the whole area and moves each side inwards to the deepest reservation that meets it.
// Reservations count from the edges of the root window, not of area, so one that ends before area
// begins changes nothing.
QRect areaLeftByOthers(WId self, const QRect &area)
{
    xcb_connection_t *c = xcbConnection();
    if (!c)
        return area;
    const QSize root = rootSize();
    QRect left = area;
    for (const uint32_t window : values(c, rootWindow(c), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
        if (window == xcb_window_t(self))
            continue;
        std::vector<uint32_t> strut = values(c, window, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL);
        if (strut.size() < 12) {
            // The older hint reserves whole edges.
            strut = values(c, window, "_NET_WM_STRUT", XCB_ATOM_CARDINAL);
            if (strut.size() < 4)
                continue;
            // Cut to four values, so that the ranges added next land where the longer hint has
            // them.
            strut.resize(4);
            for (int edge = 0; edge < 4; ++edge) {
                strut.push_back(0);
                // On a root of 1920 by 1080, left and right run from 0 to 1079, top and bottom
                // from 0 to 1919.
                strut.push_back(uint32_t(edge < 2 ? root.height() : root.width()) - 1);
            }
        }
        // left, right, top, bottom, then the start and end of each along its edge.
        const auto reaches = [&](int edge, int first, int last) {
            // For the top edge, 2, the range is in values 8 and 9. Both ends are inclusive, so an
            // overlap of one pixel is enough.
            return strut[std::size_t(edge)] > 0 && int(strut[std::size_t(4 + 2 * edge)]) <= last
                && int(strut[std::size_t(5 + 2 * edge)]) >= first;
        };
        const auto depth = [&](int edge) { return int(strut[std::size_t(edge)]); };
        if (reaches(0, area.top(), area.bottom()))
            left.setLeft(std::max(left.left(), depth(0)));
        // QRect's right and bottom are the last pixels inside, hence the 1 taken off: 50 reserved
        // at the right of a root 1920 wide leaves column 1869 as the last free one.
        if (reaches(1, area.top(), area.bottom()))
            left.setRight(std::min(left.right(), root.width() - depth(1) - 1));
        if (reaches(2, area.left(), area.right()))
            left.setTop(std::max(left.top(), depth(2)));
        if (reaches(3, area.left(), area.right()))
            left.setBottom(std::min(left.bottom(), root.height() - depth(3) - 1));
    }
    // When the reservations leave nothing, the caller gets the full area and not an invalid
    // rectangle.
    return left.isValid() ? left : area;
}

} // namespace ewmh
