// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "touchbar/wayland/waylandoutput.h"

#include <QMetaType>
#include <QObject>
#include <QPointF>
#include <QSocketNotifier>

#include <memory>
#include <vector>

struct wl_compositor;
struct wl_display;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct xdg_wm_base;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;

Q_DECLARE_OPAQUE_POINTER(wl_surface *)

// A connection of our own to the Wayland compositor, beside whatever Qt
// uses: its events are read and dispatched on the main thread when its
// socket has data. Holds the globals the strip needs and tells when outputs
// come and go, when the pointer is pressed on a surface, and when the
// compositor is gone.
class WaylandConnection : public QObject {
    Q_OBJECT

public:
    // Connects to the compositor that WAYLAND_DISPLAY names and learns its
    // globals; null when there is none to reach.
    static std::unique_ptr<WaylandConnection> open();
    ~WaylandConnection() override;

    bool hasLayerShell() const { return m_layerShell && m_compositor && m_shm; }
    wl_compositor *compositor() const { return m_compositor; }
    wl_shm *shm() const { return m_shm; }
    zwlr_layer_shell_v1 *layerShell() const { return m_layerShell; }
    // For popups of a layer surface; null where the compositor has none.
    xdg_wm_base *windowManager() const { return m_windowManager; }
    wl_seat *seat() const { return m_seat; }
    const std::vector<std::unique_ptr<WaylandOutput>> &outputs() const { return m_outputs; }
    const WaylandOutput *outputOf(const wl_output *output) const;

    // Sends what was asked of the compositor.
    void flush();

Q_SIGNALS:
    void outputsChanged();
    // The pointer is over the surface at that point (in surface units).
    void pointerMoved(wl_surface *surface, QPointF position);
    void pointerLeft(wl_surface *surface);
    // A button went down or up over the surface; the serial of a press lets
    // a popup take the pointer.
    void pointerButton(wl_surface *surface, QPointF position, Qt::MouseButton button, bool pressed, uint32_t serial);
    // The compositor closed the connection or went away; nothing here may be
    // used any more.
    void lost();

private:
    explicit WaylandConnection(wl_display *display);
    void readEvents();
    void addGlobal(uint32_t name, const char *interface, uint32_t version);
    void removeGlobal(uint32_t name);
    void setSeatCapabilities(uint32_t capabilities);
    void movePointer(int32_t x, int32_t y); // wl_fixed_t
    void describe(WaylandOutput &output);

    static const struct wl_registry_listener registryListener;
    static const struct wl_output_listener outputListener;
    static const struct wl_seat_listener seatListener;
    static const struct wl_pointer_listener pointerListener;
    static const struct xdg_wm_base_listener windowManagerListener;
    static const struct zxdg_output_v1_listener xdgOutputListener;

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    wl_compositor *m_compositor = nullptr;
    wl_shm *m_shm = nullptr;
    zwlr_layer_shell_v1 *m_layerShell = nullptr;
    uint32_t m_layerShellVersion = 0;
    xdg_wm_base *m_windowManager = nullptr;
    zxdg_output_manager_v1 *m_outputManager = nullptr;
    wl_seat *m_seat = nullptr;
    wl_pointer *m_pointer = nullptr;
    wl_surface *m_pointerSurface = nullptr;
    QPointF m_pointerPosition;
    std::vector<std::unique_ptr<WaylandOutput>> m_outputs;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
