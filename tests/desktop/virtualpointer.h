// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QSize>

struct wl_display;
struct zwlr_virtual_pointer_v1;

// A pointer device of the test's own on a Wayland compositor that has none
// (a headless sway): moves to points of the screen and clicks, and the
// compositor hands that to the surfaces beneath as from a mouse.
class VirtualPointer {
public:
    // Connects to the compositor at that socket; check opened().
    VirtualPointer(const char *socket, QSize screen);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer &) = delete;
    VirtualPointer &operator=(const VirtualPointer &) = delete;

    bool opened() const { return m_pointer != nullptr; }
    void moveTo(QPoint point);
    // A press and a release of a button (BTN_LEFT, BTN_RIGHT) where the pointer is.
    void click(unsigned button);

private:
    void send();

    wl_display *m_display = nullptr;
    zwlr_virtual_pointer_v1 *m_pointer = nullptr;
    QSize m_screen;
    unsigned m_time = 0;
};
