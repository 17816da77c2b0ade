// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "touchbar/wayland/shmbuffer.h"

#include <QSize>

#include <functional>

class WaylandConnection;
struct wl_callback;
struct wl_surface;

// Puts pictures on a Wayland surface: each painted by the caller into a
// free shared-memory buffer at the scale given, one per frame the
// compositor asks for. A picture asked for while the compositor still shows
// the one before is painted when it asks for the next frame.
class SurfacePainter {
public:
    // Paints a picture into the buffer's pixels, given the stamp that the
    // painter left on the buffer last time (0 on a new one).
    using Paint = std::function<void(QImage &pixels, int &stamp)>;

    SurfacePainter(WaylandConnection &connection, wl_surface *surface, Paint paint);
    ~SurfacePainter();
    SurfacePainter(const SurfacePainter &) = delete;
    SurfacePainter &operator=(const SurfacePainter &) = delete;

    // A picture of that many points at that scale, now or at the next frame.
    void draw(QSize points, int scale);
    // A picture went to the compositor and it has not asked for another yet.
    bool waitingForFrame() const { return m_frameCallback != nullptr; }

    // Called when the compositor asks for the next frame, before a waiting
    // picture is painted.
    std::function<void()> onFrame;

private:
    void frameDone();

    static const struct wl_callback_listener frameListener;

    WaylandConnection &m_connection;
    wl_surface *m_surface;
    Paint m_paint;
    ShmBufferPair m_buffers;
    wl_callback *m_frameCallback = nullptr;
    QSize m_points;
    int m_scale = 1;
    bool m_waiting = false; // a picture is due at the next frame
};
