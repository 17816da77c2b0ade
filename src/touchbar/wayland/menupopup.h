// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>

#include <memory>

class QAction;
class QMenu;
class SurfacePainter;
class WaylandConnection;
struct wl_surface;
struct xdg_popup;
struct xdg_positioner;
struct xdg_surface;
struct zwlr_layer_surface_v1;

// A menu opened on a layer surface, as a popup of that surface on our own
// connection, where Qt's popups cannot reach: the menu's own look painted
// into the popup, its commands chosen with the pointer (the item under the
// pointer lit, a click runs it). Placed at the point given, on whichever
// side of it the screen has room for; it takes the pointer, so that a click
// anywhere else ends it.
class MenuPopup : public QObject {
    Q_OBJECT

public:
    // position: in the parent surface's units; serial: of the press that
    // asked for the menu.
    MenuPopup(WaylandConnection &connection, zwlr_layer_surface_v1 *parent, QMenu &menu, QPoint position, int scale,
              uint32_t serial);
    ~MenuPopup() override;

Q_SIGNALS:
    // A command was chosen (and runs next), or the compositor ended the
    // popup: it may be destroyed now.
    void finished();

private:
    void configure(uint32_t serial);
    void draw();
    void pointerMoved(wl_surface *surface, QPointF position);
    void pointerButton(wl_surface *surface, QPointF position, Qt::MouseButton button, bool pressed);
    // The command at the point, if any can run.
    QAction *commandAt(QPointF position) const;
    void highlight(QAction *action);

    static const struct xdg_surface_listener surfaceListener;
    static const struct xdg_popup_listener popupListener;

    WaylandConnection &m_connection;
    QPointer<QMenu> m_menu;
    QSize m_size; // in points
    int m_scale;
    wl_surface *m_surface = nullptr;
    xdg_surface *m_xdgSurface = nullptr;
    xdg_popup *m_popup = nullptr;
    std::unique_ptr<SurfacePainter> m_painter;
    bool m_configured = false;
    QAction *m_pressed = nullptr; // a click runs a command where it began
};
