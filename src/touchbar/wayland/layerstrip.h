// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "touchbar/stripsurface.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QTimer>

#include <memory>

class MenuPopup;
class StripContent;
class SurfacePainter;
class WaylandConnection;
struct WaylandOutput;
struct wl_output;
struct wl_surface;
struct zwlr_layer_surface_v1;

// The strip as a layer surface of a Wayland compositor that offers the
// layer shell: in the top layer on its output, above every window and on
// every workspace, anchored to the chosen edge, never taking the keyboard.
// Its pictures are the content painted into shared-memory buffers at the
// output's scale, one per frame the compositor asks for. When the
// compositor closes the surface, loses the output or goes away, the strip
// comes back as soon as it can.
class LayerStrip : public QObject, public StripSurface {
    Q_OBJECT

public:
    LayerStrip(StripContent &content, std::unique_ptr<WaylandConnection> connection);
    ~LayerStrip() override;

    void show(const StripPlacement &placement) override;
    void hide() override;
    bool isShown() const override { return m_wanted; }
    // As a popup of the layer surface, at the point of the press that asked
    // for it (in the content's points, which are the surface's).
    void popUpMenu(QMenu &menu, QPoint position) override;

private:
    void adopt(std::unique_ptr<WaylandConnection> connection);
    void createSurface();
    void destroySurface();
    void recreateSoon();
    void configure(uint32_t serial, uint32_t width, uint32_t height);
    void draw();
    void followOutputs();
    void connectionLost();
    void reconnect();
    void pointerButton(wl_surface *surface, QPointF position, Qt::MouseButton button, bool pressed, uint32_t serial);
    const WaylandOutput *namedOutput() const;
    const WaylandOutput *currentOutput() const;
    int scale() const;
    uint32_t askedWidth() const;
    void refit();

    static const struct zwlr_layer_surface_v1_listener layerListener;
    static const struct wl_surface_listener surfaceListener;

    StripContent &m_content;
    std::unique_ptr<WaylandConnection> m_connection;
    StripPlacement m_placement;
    bool m_wanted = false;

    wl_surface *m_surface = nullptr;
    zwlr_layer_surface_v1 *m_layerSurface = nullptr;
    wl_output *m_enteredOutput = nullptr;
    bool m_onNamedOutput = false;
    bool m_configured = false;
    bool m_unseen = false; // the compositor has asked for no frame for a while
    QSize m_size;          // in surface units (points)
    uint32_t m_askedWidth = 0; // of the compositor, 0 for the output's whole width
    std::unique_ptr<SurfacePainter> m_painter;
    QElapsedTimer m_sinceCommit; // since the latest picture the compositor was ready for
    std::unique_ptr<MenuPopup> m_menu;
    uint32_t m_pressSerial = 0;

    QTimer m_retry;
};
