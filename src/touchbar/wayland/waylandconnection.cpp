// SPDX-License-Identifier: GPL-3.0-or-later
#include "touchbar/wayland/waylandconnection.h"

#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstring>

namespace {

// The versions whose requests and events the strip uses.
constexpr uint32_t compositorVersion = 4; // wl_surface.damage_buffer
constexpr uint32_t outputVersion = 4;     // wl_output.name
// A pointer takes its version from its seat, so at 3 the pointer events that began with version 5,
// such as frame and axis_source, are not sent.
constexpr uint32_t seatVersion = 3;
constexpr uint32_t layerShellVersion = 4;
constexpr uint32_t outputManagerVersion = 3; // its done folded into wl_output's

// Binds at the lower of the two versions, since asking for more than the compositor offers is a
// protocol error. An output offered at 3 with 4 wanted is bound at 3, and then sends no name.
template <typename T>
T *bind(wl_registry *registry, uint32_t name, const wl_interface &interface, uint32_t offered, uint32_t wanted)
{
    return static_cast<T *>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

WaylandConnection *self(void *data)
{
    return static_cast<WaylandConnection *>(data);
}

// libwayland aborts when an event arrives whose listener entry is null, so events of no interest
// need a handler too.
void ignore() {}

} // namespace

const wl_registry_listener WaylandConnection::registryListener = {
    .global = [](void *data, wl_registry *, uint32_t name, const char *interface,
                 uint32_t version) { self(data)->addGlobal(name, interface, version); },
    .global_remove = [](void *data, wl_registry *, uint32_t name) { self(data)->removeGlobal(name); },
};

// Mode, scale and name are stored as they come, and outputsChanged() waits for done, so that its
// receivers see a whole description and not one half updated.
const wl_output_listener WaylandConnection::outputListener = {
    .geometry = [](void *, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *, const char *,
                   int32_t) { ignore(); },
    .mode =
        [](void *data, wl_output *output, uint32_t flags, int32_t width, int32_t height, int32_t) {
            // outputOf() hands out const pointers for the sake of callers outside; the entries
            // themselves are not const, so they may be written here. A mode that is not the
            // current one is passed over and cannot overwrite modeSize.
            if (auto *known = const_cast<WaylandOutput *>(self(data)->outputOf(output));
                known && (flags & WL_OUTPUT_MODE_CURRENT))
                known->modeSize = QSize(width, height);
        },
    .done = [](void *data, wl_output *) { Q_EMIT self(data)->outputsChanged(); },
    .scale =
        [](void *data, wl_output *output, int32_t factor) {
            // A factor below 1 is stored as 1, which keeps the division in logicalSize() sound.
            if (auto *known = const_cast<WaylandOutput *>(self(data)->outputOf(output)))
                known->scale = std::max(factor, 1);
        },
    .name =
        [](void *data, wl_output *output, const char *name) {
            if (auto *known = const_cast<WaylandOutput *>(self(data)->outputOf(output)))
                known->name = QString::fromUtf8(name);
        },
    .description = [](void *, wl_output *, const char *) { ignore(); },
};

const wl_seat_listener WaylandConnection::seatListener = {
    .capabilities = [](void *data, wl_seat *, uint32_t capabilities) { self(data)->setSeatCapabilities(capabilities); },
    .name = [](void *, wl_seat *, const char *) { ignore(); },
};

// Motion and button events do not name their surface, and button events carry no position either.
// Both are therefore remembered from enter and motion, and the surface is forgotten at leave.
const wl_pointer_listener WaylandConnection::pointerListener = {
    .enter =
        [](void *data, wl_pointer *, uint32_t, wl_surface *surface, wl_fixed_t x, wl_fixed_t y) {
            // Set before movePointer(), which sends its signal only while a surface is known; the
            // point of entry thus counts as a first move.
            self(data)->m_pointerSurface = surface;
            self(data)->movePointer(x, y);
        },
    .leave =
        [](void *data, wl_pointer *, uint32_t, wl_surface *surface) {
            self(data)->m_pointerSurface = nullptr;
            // The surface comes from the event, because the remembered one is already cleared.
            Q_EMIT self(data)->pointerLeft(surface);
        },
    .motion = [](void *data, wl_pointer *, uint32_t, wl_fixed_t x, wl_fixed_t y) { self(data)->movePointer(x, y); },
    .button =
        [](void *data, wl_pointer *, uint32_t serial, uint32_t, uint32_t button, uint32_t state) {
            WaylandConnection *connection = self(data);
            // Buttons other than left and right become NoButton and are dropped below.
            const Qt::MouseButton which = button == BTN_LEFT ? Qt::LeftButton
                : button == BTN_RIGHT                        ? Qt::RightButton
                                                             : Qt::NoButton;
            if (connection->m_pointerSurface && which != Qt::NoButton)
                Q_EMIT connection->pointerButton(connection->m_pointerSurface, connection->m_pointerPosition, which,
                                                 state == WL_POINTER_BUTTON_STATE_PRESSED, serial);
        },
    .axis = [](void *, wl_pointer *, uint32_t, uint32_t, wl_fixed_t) { ignore(); },
    .frame = [](void *, wl_pointer *) { ignore(); },
    .axis_source = [](void *, wl_pointer *, uint32_t) { ignore(); },
    .axis_stop = [](void *, wl_pointer *, uint32_t, uint32_t) { ignore(); },
    .axis_discrete = [](void *, wl_pointer *, uint32_t, int32_t) { ignore(); },
    .axis_value120 = [](void *, wl_pointer *, uint32_t, int32_t) { ignore(); },
};

// A client that does not answer the window manager's pings is taken for hung.
const xdg_wm_base_listener WaylandConnection::windowManagerListener = {
    .ping = [](void *, xdg_wm_base *windowManager, uint32_t serial) { xdg_wm_base_pong(windowManager, serial); },
};

// The data here is the WaylandOutput itself, not the connection as for wl_output. Its address must
// therefore stay the same for as long as the xdg-output lives.
const zxdg_output_v1_listener WaylandConnection::xdgOutputListener = {
    .logical_position = [](void *, zxdg_output_v1 *, int32_t, int32_t) { ignore(); },
    .logical_size =
        [](void *data, zxdg_output_v1 *, int32_t width, int32_t height) {
            static_cast<WaylandOutput *>(data)->toldLogicalSize = QSize(width, height);
        },
    // From version 3 on, wl_output's done tells that the description is whole.
    .done = [](void *, zxdg_output_v1 *) { ignore(); },
    .name = [](void *, zxdg_output_v1 *, const char *) { ignore(); },
    .description = [](void *, zxdg_output_v1 *, const char *) { ignore(); },
};

std::unique_ptr<WaylandConnection> WaylandConnection::open()
{
    // With the variable unset, wl_display_connect(nullptr) would fall back to the default socket
    // name; the check keeps to a compositor that was named.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display));
    // The first round trip lists the globals, the second brings what the
    // outputs tell of themselves.
    for (int trip = 0; trip < 2; ++trip) {
        // On failure the unique_ptr destroys the connection made so far, and its destructor
        // disconnects the display too.
        if (wl_display_roundtrip(display) < 0)
            return nullptr;
    }
    return connection;
}

// Takes over the display, which the destructor disconnects. The registry is only asked for here:
// the globals arrive when events are dispatched, first in open()'s round trips.
WaylandConnection::WaylandConnection(wl_display *display) : m_display(display)
{
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &WaylandConnection::readEvents);
}

// Every proxy goes before the display it belongs to, and the notifier before them all, so that it
// no longer watches the descriptor that disconnecting closes. What others made through this
// connection, such as buffers and frame callbacks, must be destroyed before it.
WaylandConnection::~WaylandConnection()
{
    m_notifier.reset();
    for (const auto &output : m_outputs) {
        if (output->xdgOutput)
            zxdg_output_v1_destroy(output->xdgOutput);
        wl_output_destroy(output->output);
    }
    if (m_outputManager)
        zxdg_output_manager_v1_destroy(m_outputManager);
    if (m_pointer)
        wl_pointer_destroy(m_pointer);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_windowManager)
        xdg_wm_base_destroy(m_windowManager);
    if (m_layerShell) {
        // The layer shell has a destroy request from version 3 on. Sending it to an older one
        // would be a protocol error, so there just the client's side is dropped.
        if (m_layerShellVersion >= 3)
            zwlr_layer_shell_v1_destroy(m_layerShell);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy *>(m_layerShell));
    }
    if (m_shm)
        wl_shm_destroy(m_shm);
    if (m_compositor)
        wl_compositor_destroy(m_compositor);
    wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

// Null for an output that is not listed. The pointer stays good while other outputs come and go,
// since the list holds each entry by unique_ptr; it ends when removeGlobal() drops that output.
const WaylandOutput *WaylandConnection::outputOf(const wl_output *output) const
{
    for (const auto &known : m_outputs) {
        if (known->output == output)
            return known.get();
    }
    return nullptr;
}

void WaylandConnection::flush()
{
    wl_display_flush(m_display);
}

void WaylandConnection::readEvents()
{
    // Readable: the read does not block. An error or a hang-up ends the
    // connection; the notifier goes quiet so that a dead socket cannot spin.
    if (wl_display_dispatch(m_display) < 0) {
        m_notifier->setEnabled(false);
        Q_EMIT lost();
        return;
    }
    // The handlers run inside the dispatch, and what they asked for, such as a pong, waits in the
    // client's buffer until it is flushed.
    flush();
}

// Runs for each global that the registry lists at the start and for each that appears later;
// interfaces not named here are passed over. The first seat is kept and further ones are ignored,
// while every output gets an entry of its own.
void WaylandConnection::addGlobal(uint32_t name, const char *interface, uint32_t version)
{
    if (!std::strcmp(interface, wl_compositor_interface.name)) {
        m_compositor = bind<wl_compositor>(m_registry, name, wl_compositor_interface, version, compositorVersion);
    } else if (!std::strcmp(interface, wl_shm_interface.name)) {
        m_shm = bind<wl_shm>(m_registry, name, wl_shm_interface, version, 1);
    } else if (!std::strcmp(interface, zwlr_layer_shell_v1_interface.name)) {
        // The version actually bound, kept because the destructor chooses by it how to let the
        // layer shell go.
        m_layerShellVersion = std::min(version, layerShellVersion);
        m_layerShell = bind<zwlr_layer_shell_v1>(m_registry, name, zwlr_layer_shell_v1_interface, version,
                                                  layerShellVersion);
    } else if (!std::strcmp(interface, xdg_wm_base_interface.name)) {
        m_windowManager = bind<xdg_wm_base>(m_registry, name, xdg_wm_base_interface, version, 1);
        xdg_wm_base_add_listener(m_windowManager, &windowManagerListener, this);
    } else if (!std::strcmp(interface, wl_seat_interface.name) && !m_seat) {
        m_seat = bind<wl_seat>(m_registry, name, wl_seat_interface, version, seatVersion);
        wl_seat_add_listener(m_seat, &seatListener, this);
    } else if (!std::strcmp(interface, wl_output_interface.name)) {
        auto output = std::make_unique<WaylandOutput>();
        output->globalName = name;
        output->output = bind<wl_output>(m_registry, name, wl_output_interface, version, outputVersion);
        wl_output_add_listener(output->output, &outputListener, this);
        // Does nothing while the manager is unknown; the manager's own branch below then catches
        // up.
        describe(*output);
        // Moving the unique_ptr leaves the WaylandOutput at its address, which describe() may
        // already have given to the xdg-output listener.
        m_outputs.push_back(std::move(output));
    } else if (!std::strcmp(interface, zxdg_output_manager_v1_interface.name)) {
        m_outputManager = bind<zxdg_output_manager_v1>(m_registry, name, zxdg_output_manager_v1_interface, version,
                                                       outputManagerVersion);
        // Outputs listed before the manager are described now.
        for (const auto &output : m_outputs)
            describe(*output);
    }
}

// The manager and the outputs may be listed in either order, so this is called from both sides.
// The check on xdgOutput keeps it to one xdg-output for each output, however often it runs.
void WaylandConnection::describe(WaylandOutput &output)
{
    if (!m_outputManager || output.xdgOutput)
        return;
    output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(m_outputManager, output.output);
    zxdg_output_v1_add_listener(output.xdgOutput, &xdgOutputListener, &output);
}

// Acts on outputs alone: the name of another global matches no entry, and nothing happens.
void WaylandConnection::removeGlobal(uint32_t name)
{
    const auto gone = std::find_if(m_outputs.begin(), m_outputs.end(),
                                   [name](const auto &output) { return output->globalName == name; });
    if (gone == m_outputs.end())
        return;
    // Told first, so that no one holds the output when it is destroyed.
    std::unique_ptr<WaylandOutput> output = std::move(*gone);
    // The entry leaves the list before the signal, so that receivers find the outputs without it,
    // while the local pointer keeps the object alive until they have run.
    m_outputs.erase(gone);
    Q_EMIT outputsChanged();
    if (output->xdgOutput)
        zxdg_output_v1_destroy(output->xdgOutput);
    wl_output_destroy(output->output);
}

// wl_fixed_t counts in 256ths, so 2688 becomes 10.5. The position is stored even when no surface
// is known, but signalled only with one.
void WaylandConnection::movePointer(wl_fixed_t x, wl_fixed_t y)
{
    m_pointerPosition = QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
    if (m_pointerSurface)
        Q_EMIT pointerMoved(m_pointerSurface, m_pointerPosition);
}

// Compares what the seat announces with what is held, so that a repeated announcement neither
// makes a second pointer nor destroys one twice.
void WaylandConnection::setSeatCapabilities(uint32_t capabilities)
{
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (hasPointer && !m_pointer) {
        m_pointer = wl_seat_get_pointer(m_seat);
        wl_pointer_add_listener(m_pointer, &pointerListener, this);
    } else if (!hasPointer && m_pointer) {
        wl_pointer_destroy(m_pointer);
        m_pointer = nullptr;
        // A destroyed pointer gets no leave event, so the surface it was over is forgotten here.
        m_pointerSurface = nullptr;
    }
}
