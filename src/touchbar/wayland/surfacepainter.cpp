// SPDX-License-Identifier: GPL-3.0-or-later
#include "touchbar/wayland/surfacepainter.h"

#include "touchbar/wayland/waylandconnection.h"

#include <wayland-client.h>

#include <climits>
#include <utility>

// Paces the pictures by the compositor's frame callbacks. draw() paints into a free buffer,
// commits it and leaves a callback pending; frameDone() clears that callback, tells the owner and
// draws again if a picture is due. Requests made in the meantime overwrite one another, so the
// latest size and scale are what gets painted.
const wl_callback_listener SurfacePainter::frameListener = {
    .done = [](void *data, wl_callback *, uint32_t) { static_cast<SurfacePainter *>(data)->frameDone(); },
};

SurfacePainter::SurfacePainter(WaylandConnection &connection, wl_surface *surface, Paint paint)
    : m_connection(connection), m_surface(surface), m_paint(std::move(paint))
{
}

SurfacePainter::~SurfacePainter()
{
    if (m_frameCallback)
        wl_callback_destroy(m_frameCallback);
}

void SurfacePainter::draw(QSize points, int scale)
{
    m_points = points;
    m_scale = scale;
    m_waiting = true;
    if (m_frameCallback)
        return;
    // Both buffers still shown: the compositor releases one before it asks
    // for the next frame, or the next request finds one free.
    ShmBuffer *buffer = m_buffers.freeBuffer(m_connection.shm(), points * scale);
    if (!buffer)
        return;
    m_waiting = false;
    buffer->image().setDevicePixelRatio(scale);
    m_paint(buffer->image(), buffer->stamp());

    wl_surface_set_buffer_scale(m_surface, scale);
    wl_surface_attach(m_surface, buffer->buffer(), 0, 0);
    wl_surface_damage_buffer(m_surface, 0, 0, INT32_MAX, INT32_MAX);
    // The frame request is part of the state that the commit applies, so it has to come before it.
    m_frameCallback = wl_surface_frame(m_surface);
    wl_callback_add_listener(m_frameCallback, &frameListener, this);
    buffer->markBusy();
    wl_surface_commit(m_surface);
    m_connection.flush();
}

void SurfacePainter::frameDone()
{
    // Cleared before onFrame runs, so that a draw() called from there is not put off by the old
    // callback.
    wl_callback_destroy(std::exchange(m_frameCallback, nullptr));
    if (onFrame)
        onFrame();
    if (m_waiting)
        draw(m_points, m_scale);
}
