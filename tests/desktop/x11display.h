// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

// A connection of the test's own to an X display: what the screen shows,
// windows of its own, and exposing what lies under a place.
class X11Display {
public:
    // Connects to the display named (":1"); check opened().
    explicit X11Display(const QString &name);
    ~X11Display();
    X11Display(const X11Display &) = delete;
    X11Display &operator=(const X11Display &) = delete;

    bool opened() const { return m_connection != nullptr; }
    xcb_connection_t *connection() const { return m_connection; }

    // The pixels of a window (the root window: the screen), opaque RGB32.
    QImage grab(const QRect &area, xcb_window_t window = 0) const;
    // A window at that place that the window manager leaves alone, black and
    // mapped; destroyed with the display.
    xcb_window_t openWindow(const QRect &area);
    // A panel at that place, as a desktop's bottom panel is: a window of the
    // dock type, managed by the window manager, that reserves the bottom
    // rows it covers. Destroyed with the display.
    xcb_window_t openBottomDock(const QRect &area);
    // Covers the place with a window and takes it away again: the windows
    // beneath are told to show that part of themselves once more.
    void expose(const QRect &area);

private:
    xcb_atom_t atom(const char *name) const;

    xcb_connection_t *m_connection = nullptr;
    xcb_screen_t *m_screen = nullptr;
};
