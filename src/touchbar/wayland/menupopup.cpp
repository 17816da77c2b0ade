// SPDX-License-Identifier: GPL-3.0-or-later
#include "touchbar/wayland/menupopup.h"

#include "touchbar/wayland/surfacepainter.h"
#include "touchbar/wayland/waylandconnection.h"

#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-shell-client.h"

#include <wayland-client.h>

#include <QMenu>

namespace {

MenuPopup *self(void *data)
{
    return static_cast<MenuPopup *>(data);
}

} // namespace

const xdg_surface_listener MenuPopup::surfaceListener = {
    .configure = [](void *data, xdg_surface *, uint32_t serial) { self(data)->configure(serial); },
};

const xdg_popup_listener MenuPopup::popupListener = {
    // The size is ours: the compositor only chooses the place.
    .configure = [](void *, xdg_popup *, int32_t, int32_t, int32_t, int32_t) {},
    .popup_done = [](void *data, xdg_popup *) { Q_EMIT self(data)->finished(); },
    .repositioned = [](void *, xdg_popup *, uint32_t) {},
};

MenuPopup::MenuPopup(WaylandConnection &connection, zwlr_layer_surface_v1 *parent, QMenu &menu, QPoint position,
                     int scale, uint32_t serial)
    : m_connection(connection), m_menu(&menu), m_scale(scale)
{
    // The menu is never shown by Qt here: laid out for its size alone.
    menu.ensurePolished();
    m_size = menu.sizeHint();
    menu.resize(m_size);
    menu.setActiveAction(nullptr);

    m_surface = wl_compositor_create_surface(connection.compositor());
    m_painter = std::make_unique<SurfacePainter>(connection, m_surface, [this](QImage &image, int &) {
        if (m_menu)
            m_menu->render(&image);
    });
    m_xdgSurface = xdg_wm_base_get_xdg_surface(connection.windowManager(), m_surface);
    xdg_surface_add_listener(m_xdgSurface, &surfaceListener, this);

    // Below and right of the point where there is room, else above or left
    // of it: the menu is never cut off by the screen's edge, and leaves the
    // point itself clear, so that no item is under the pointer at first.
    xdg_positioner *positioner = xdg_wm_base_create_positioner(connection.windowManager());
    xdg_positioner_set_size(positioner, m_size.width(), m_size.height());
    xdg_positioner_set_anchor_rect(positioner, position.x(), position.y(), 1, 1);
    xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_BOTTOM_RIGHT);
    xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    xdg_positioner_set_constraint_adjustment(positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X
                                                             | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y
                                                             | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X
                                                             | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
    // The layer surface becomes the popup's parent.
    m_popup = xdg_surface_get_popup(m_xdgSurface, nullptr, positioner);
    xdg_positioner_destroy(positioner);
    xdg_popup_add_listener(m_popup, &popupListener, this);
    zwlr_layer_surface_v1_get_popup(parent, m_popup);
    xdg_popup_grab(m_popup, connection.seat(), serial);
    wl_surface_commit(m_surface);
    connection.flush();

    connect(&connection, &WaylandConnection::pointerMoved, this, &MenuPopup::pointerMoved);
    connect(&connection, &WaylandConnection::pointerLeft, this, [this](wl_surface *surface) {
        if (surface == m_surface)
            highlight(nullptr);
    });
    connect(&connection, &WaylandConnection::pointerButton, this,
            [this](wl_surface *surface, QPointF position, Qt::MouseButton button, bool pressed, uint32_t) {
                pointerButton(surface, position, button, pressed);
            });
}

MenuPopup::~MenuPopup()
{
    if (m_menu)
        m_menu->setActiveAction(nullptr);
    m_painter.reset();
    xdg_popup_destroy(m_popup);
    xdg_surface_destroy(m_xdgSurface);
    wl_surface_destroy(m_surface);
    m_connection.flush();
}

void MenuPopup::configure(uint32_t serial)
{
    xdg_surface_ack_configure(m_xdgSurface, serial);
    m_configured = true;
    draw();
}

void MenuPopup::draw()
{
    if (m_configured)
        m_painter->draw(m_size, m_scale);
}

QAction *MenuPopup::commandAt(QPointF position) const
{
    QAction *action = m_menu ? m_menu->actionAt(position.toPoint()) : nullptr;
    return action && action->isEnabled() && !action->isSeparator() ? action : nullptr;
}

void MenuPopup::highlight(QAction *action)
{
    if (!m_menu || m_menu->activeAction() == action)
        return;
    m_menu->setActiveAction(action);
    draw();
}

void MenuPopup::pointerMoved(wl_surface *surface, QPointF position)
{
    if (surface == m_surface)
        highlight(commandAt(position));
}

void MenuPopup::pointerButton(wl_surface *surface, QPointF position, Qt::MouseButton, bool pressed)
{
    if (surface != m_surface)
        return;
    QAction *action = commandAt(position);
    if (pressed) {
        m_pressed = action;
        return;
    }
    // The release of the press that opened the menu, or one that ends on
    // another item, runs nothing.
    if (!action || action != std::exchange(m_pressed, nullptr))
        return;
    // Run once the popup is gone: the command may hide the strip or quit.
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
    Q_EMIT finished();
}
