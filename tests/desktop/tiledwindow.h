// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <thread>

struct wl_display;

// An ordinary Wayland window (an xdg toplevel painted grey), which a tiling
// compositor lays out in the space the layer surfaces leave. Its events are
// served on a thread of its own until it is destroyed.
class TiledWindow {
public:
    // Connects to the compositor at that socket; check opened().
    explicit TiledWindow(const char *socket);
    ~TiledWindow();
    TiledWindow(const TiledWindow &) = delete;
    TiledWindow &operator=(const TiledWindow &) = delete;

    bool opened() const { return m_display != nullptr; }

private:
    void serve();

    wl_display *m_display = nullptr;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
