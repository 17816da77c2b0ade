// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiledwindow.h"

#include "xdg-shell-client.h"

#include <wayland-client.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// Keeps one xdg toplevel open on a Wayland connection and answers the compositor from a thread of
// its own. The constructor connects and starts serve(), which binds the globals, creates the
// window and dispatches events until m_stop is set. The listeners run on that same thread, inside
// the roundtrip and the dispatch, so the Globals on serve()'s stack needs no lock. serve() also
// frees the objects and disconnects, and the destructor waits for that.
struct Globals {
    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    xdg_wm_base *shell = nullptr;
    wl_surface *surface = nullptr;
    xdg_surface *role = nullptr;
    xdg_toplevel *toplevel = nullptr;
    std::vector<wl_buffer *> buffers;

    // Disconnecting frees none of the client's objects.
    void destroy()
    {
        for (wl_buffer *buffer : buffers)
            wl_buffer_destroy(buffer);
        // xdg-shell wants the role objects gone before what they were made from: toplevel, then
        // xdg_surface, then wl_surface. The other order is a protocol error.
        if (toplevel)
            xdg_toplevel_destroy(toplevel);
        if (role)
            xdg_surface_destroy(role);
        if (surface)
            wl_surface_destroy(surface);
        if (shell)
            xdg_wm_base_destroy(shell);
        if (shm)
            wl_shm_destroy(shm);
        if (compositor)
            wl_compositor_destroy(compositor);
    }
};

const wl_registry_listener registryListener = {
    .global =
        [](void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t) {
            auto *globals = static_cast<Globals *>(data);
            if (!std::strcmp(interface, wl_compositor_interface.name))
                globals->compositor = static_cast<wl_compositor *>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
            else if (!std::strcmp(interface, wl_shm_interface.name))
                globals->shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
            else if (!std::strcmp(interface, xdg_wm_base_interface.name))
                globals->shell = static_cast<xdg_wm_base *>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        },
    .global_remove = [](void *, wl_registry *, uint32_t) {},
};

const xdg_wm_base_listener pingListener = {
    .ping = [](void *, xdg_wm_base *shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); },
};

// Each configure is answered with a grey picture of the size asked for.
const xdg_surface_listener configureListener = {
    .configure =
        [](void *data, xdg_surface *surface, uint32_t serial) {
            auto *globals = static_cast<Globals *>(data);
            // The acknowledgement has to precede the commit below, which then counts as the answer
            // to this configure.
            xdg_surface_ack_configure(surface, serial);
            constexpr int width = 64, height = 64;
            const int fd = memfd_create("tiled-window", MFD_CLOEXEC);
            if (fd < 0 || ftruncate(fd, width * height * 4) < 0)
                return;
            // XRGB8888 takes four bytes a pixel: a row is 64 * 4 = 256 bytes, the whole pool 64 *
            // 256 = 16384.
            wl_shm_pool *pool = wl_shm_create_pool(globals->shm, fd, width * height * 4);
            wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
            // The buffer keeps the pool's memory alive, and the request holds its own duplicate of
            // the descriptor, so both can go here.
            wl_shm_pool_destroy(pool);
            close(fd);
            // The compositor may still read the buffer after the commit, so it is kept until
            // destroy(); each configure answered adds one.
            globals->buffers.push_back(buffer);
            wl_surface_attach(globals->surface, buffer, 0, 0);
            wl_surface_commit(globals->surface);
        },
};

const xdg_toplevel_listener toplevelListener = {
    .configure = [](void *, xdg_toplevel *, int32_t, int32_t, wl_array *) {},
    .close = [](void *, xdg_toplevel *) {},
    .configure_bounds = [](void *, xdg_toplevel *, int32_t, int32_t) {},
    .wm_capabilities = [](void *, xdg_toplevel *, wl_array *) {},
};

} // namespace

TiledWindow::TiledWindow(const char *socket)
{
    m_display = wl_display_connect(socket);
    if (!m_display)
        return;
    m_thread = std::thread([this] { serve(); });
}

TiledWindow::~TiledWindow()
{
    // Without a connection no thread was started, and there is nothing to join.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void TiledWindow::serve()
{
    Globals globals;
    wl_registry *registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    // Runs the registry listener for the globals announced so far; a pointer still null afterwards
    // means that the compositor did not offer that interface.
    wl_display_roundtrip(m_display);
    if (globals.compositor && globals.shm && globals.shell) {
        xdg_wm_base_add_listener(globals.shell, &pingListener, nullptr);
        globals.surface = wl_compositor_create_surface(globals.compositor);
        globals.role = xdg_wm_base_get_xdg_surface(globals.shell, globals.surface);
        xdg_surface_add_listener(globals.role, &configureListener, &globals);
        globals.toplevel = xdg_surface_get_toplevel(globals.role);
        xdg_toplevel_add_listener(globals.toplevel, &toplevelListener, nullptr);
        xdg_toplevel_set_title(globals.toplevel, "tiled window");
        // This commit carries no buffer: it asks for the first configure, and only after that may
        // a picture be attached.
        wl_surface_commit(globals.surface);
    }
    pollfd socket{wl_display_get_fd(m_display), POLLIN, 0};
    while (!m_stop) {
        wl_display_flush(m_display);
        // The 50 ms limit lets a quiet connection notice m_stop. Dispatch would block with nothing
        // to read, so it runs only once poll reports the socket; a lost connection makes it
        // negative and ends the loop.
        if (poll(&socket, 1, 50) > 0 && wl_display_dispatch(m_display) < 0)
            break;
    }
    // Closing the connection takes the window with it on the compositor's side.
    globals.destroy();
    wl_registry_destroy(registry);
    wl_display_disconnect(m_display);
}
