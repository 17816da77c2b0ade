// SPDX-License-Identifier: GPL-3.0-or-later
#include "virtualpointer.h"

#include "wlr-virtual-pointer-unstable-v1-client.h"

#include <wayland-client.h>

#include <cstring>

namespace {

// Drives a pointer device of its own through the wlr virtual pointer protocol. The constructor
// binds the seat and the manager and creates the device; moveTo() and click() then queue events on
// it and hand them over through send(). Both need the device, so the manager must have been found.
// They share m_time, a counter that gives each event a later timestamp than the last.
struct Globals {
    wl_seat *seat = nullptr;
    zwlr_virtual_pointer_manager_v1 *manager = nullptr;
};

const wl_registry_listener registryListener = {
    .global =
        [](void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
            auto *globals = static_cast<Globals *>(data);
            if (!std::strcmp(interface, wl_seat_interface.name) && !globals->seat)
                globals->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
            else if (!std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name))
                globals->manager = static_cast<zwlr_virtual_pointer_manager_v1 *>(
                    wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
        },
    .global_remove = [](void *, wl_registry *, uint32_t) {},
};

} // namespace

VirtualPointer::VirtualPointer(const char *socket, QSize screen) : m_screen(screen)
{
    m_display = wl_display_connect(socket);
    if (!m_display)
        return;
    Globals globals;
    wl_registry *registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(m_display);
    if (globals.manager) {
        m_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
        // The device outlives the manager that made it.
        zwlr_virtual_pointer_manager_v1_destroy(globals.manager);
    }
    if (globals.seat)
        wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    // The seat now has a pointer: clients learn of it before the first move.
    wl_display_roundtrip(m_display);
}

VirtualPointer::~VirtualPointer()
{
    if (m_pointer)
        zwlr_virtual_pointer_v1_destroy(m_pointer);
    if (m_display) {
        // Waits until the compositor has handled the destroy request before the connection closes.
        wl_display_roundtrip(m_display);
        wl_display_disconnect(m_display);
    }
}

void VirtualPointer::moveTo(QPoint point)
{
    // The position goes as a fraction of the extent: x 960 of 1920 is the middle of the output,
    // whatever its scale.
    zwlr_virtual_pointer_v1_motion_absolute(m_pointer, ++m_time, uint32_t(point.x()), uint32_t(point.y()),
                                            uint32_t(m_screen.width()), uint32_t(m_screen.height()));
    send();
}

void VirtualPointer::click(unsigned button)
{
    // Press and release each get a frame and a roundtrip, so they arrive as two separate steps.
    for (const auto state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        zwlr_virtual_pointer_v1_button(m_pointer, ++m_time, button, state);
        send();
    }
}

void VirtualPointer::send()
{
    // The frame marks the events before it as one complete group; the roundtrip returns once the
    // compositor has processed them.
    zwlr_virtual_pointer_v1_frame(m_pointer);
    wl_display_roundtrip(m_display);
}
