// SPDX-License-Identifier: GPL-3.0-or-later
#include "x11display.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <memory>

// Reads pixels from an X server, puts up windows there and forces repaints, over one xcb
// connection. A failed connection leaves both members null and the other methods use them
// unchecked, so they may be called only once opened() is true. xcb queues requests, so the window
// methods end by waiting for the answer to an unrelated query: that flushes the queue and shows
// the server has handled what came before. Window ids are not kept; the server destroys the
// windows when the destructor disconnects.
X11Display::X11Display(const QString &name)
{
    xcb_connection_t *connection = xcb_connect(name.toLocal8Bit().constData(), nullptr);
    // xcb_connect returns an object even on failure, and that object still has to be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
}

X11Display::~X11Display()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

QImage X11Display::grab(const QRect &area, xcb_window_t window) const
{
    // The area is relative to the window's own corner. One that reaches outside the screen makes
    // the server answer with an error, which arrives here as a null reply.
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window ? window : m_screen->root, std::int16_t(area.x()),
                      std::int16_t(area.y()), std::uint16_t(area.width()), std::uint16_t(area.height()), ~0u);
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(m_connection, cookie, nullptr), &std::free);
    // Other pixel sizes are turned away by length: a 10 by 5 area must bring exactly 200 bytes.
    if (!reply || xcb_get_image_data_length(reply.get()) != area.width() * area.height() * 4)
        return {};
    // 32 bits a pixel, blue in the lowest byte, as QImage's RGB32; the top byte is padding.
    QImage image(area.size(), QImage::Format_RGB32);
    const std::uint8_t *data = xcb_get_image_data(reply.get());
    for (int y = 0; y < area.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Rows follow one another without padding: in an area 10 wide, row 2 starts at byte 80.
        const auto *pixels = reinterpret_cast<const std::uint32_t *>(data + std::size_t(y) * std::size_t(area.width()) * 4);
        for (int x = 0; x < area.width(); ++x)
            row[x] = pixels[x] | 0xff000000u;
    }
    return image;
}

xcb_window_t X11Display::openWindow(const QRect &area)
{
    const xcb_window_t window = xcb_generate_id(m_connection);
    // The values must stand in the order of their mask bits, background pixel before
    // override-redirect.
    const std::uint32_t values[] = {m_screen->black_pixel, 1};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, std::int16_t(area.x()),
                      std::int16_t(area.y()), std::uint16_t(area.width()), std::uint16_t(area.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(m_connection, window);
    // Mapped once the server has answered a request sent after the map.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return window;
}

void X11Display::expose(const QRect &area)
{
    const xcb_window_t cover = openWindow(area);
    // Removing the mapped cover makes the server send the expose events. The wait below covers the
    // server's part, not the redrawing by other programs.
    xcb_destroy_window(m_connection, cover);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

xcb_atom_t X11Display::atom(const char *name) const
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t X11Display::openBottomDock(const QRect &area)
{
    const xcb_window_t window = xcb_generate_id(m_connection);
    // With no override-redirect here, the window manager handles this window. The properties are
    // set before mapping so that it finds them when it takes the window over.
    const std::uint32_t background = 0x303030;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, std::int16_t(area.x()),
                      std::int16_t(area.y()), std::uint16_t(area.width()), std::uint16_t(area.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL, &background);
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &dock);
    // left, right, top, bottom, then the start and end of each along its edge.
    std::uint32_t strut[12] = {};
    // Counted from the screen's bottom edge: height 1080 and top 1040 reserve 40 rows.
    strut[3] = std::uint32_t(m_screen->height_in_pixels - area.top());
    strut[10] = std::uint32_t(area.left());
    // QRect's right() is the last column inside, as the strut wants: left 0 and width 1920 give 0
    // to 1919.
    strut[11] = std::uint32_t(area.right());
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                        32, 12, strut);
    // Where it is put, as a panel asks (the user's position and size).
    std::uint32_t hints[18] = {1 | 2, std::uint32_t(area.x()), std::uint32_t(area.y()), std::uint32_t(area.width()),
                               std::uint32_t(area.height())};
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, 18, hints);
    xcb_map_window(m_connection, window);
    // The window manager may still have to act on the map request, so the window can appear after
    // this returns.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return window;
}
