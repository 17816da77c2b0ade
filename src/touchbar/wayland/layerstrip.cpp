// SPDX-License-Identifier: GPL-3.0-or-later
#include "touchbar/wayland/layerstrip.h"

#include "touchbar/stripcontent.h"
#include "touchbar/wayland/menupopup.h"
#include "touchbar/wayland/surfacepainter.h"
#include "touchbar/wayland/waylandconnection.h"

#include "wlr-layer-shell-unstable-v1-client.h"

#include <wayland-client.h>

#include <QPointer>

#include <cstdio>

namespace {

// A compositor that closes the strip again at once is not asked again at
// once; a compositor that went away is looked for this often.
constexpr int retryMilliseconds = 1000;
// A compositor that asks for no frame this long shows the strip nowhere (its
// screen is off or something covers it): the views rest until it asks.
constexpr int unseenAfterMilliseconds = 1000;
const char *const surfaceNamespace = "sonolume";

LayerStrip *self(void *data)
{
    return static_cast<LayerStrip *>(data);
}

} // namespace

const zwlr_layer_surface_v1_listener LayerStrip::layerListener = {
    .configure = [](void *data, zwlr_layer_surface_v1 *, uint32_t serial, uint32_t width,
                    uint32_t height) { self(data)->configure(serial, width, height); },
    .closed = [](void *data, zwlr_layer_surface_v1 *) { self(data)->recreateSoon(); },
};

const wl_surface_listener LayerStrip::surfaceListener = {
    .enter =
        [](void *data, wl_surface *, wl_output *output) {
            self(data)->m_enteredOutput = output;
            self(data)->refit();
            self(data)->draw();
        },
    .leave =
        [](void *data, wl_surface *, wl_output *output) {
            if (self(data)->m_enteredOutput == output)
                self(data)->m_enteredOutput = nullptr;
        },
};

LayerStrip::LayerStrip(StripContent &content, std::unique_ptr<WaylandConnection> connection) : m_content(content)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryMilliseconds);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (!m_connection)
            reconnect();
        else if (m_wanted && !m_layerSurface)
            createSurface();
    });
    connect(&m_content, &StripContent::framesAdvanced, this, &LayerStrip::draw);
    m_content.setViewsSeen(false); // until the compositor has placed the surface
    adopt(std::move(connection));
}

LayerStrip::~LayerStrip()
{
    destroySurface();
}

void LayerStrip::adopt(std::unique_ptr<WaylandConnection> connection)
{
    m_connection = std::move(connection);
    connect(m_connection.get(), &WaylandConnection::outputsChanged, this, &LayerStrip::followOutputs);
    connect(m_connection.get(), &WaylandConnection::pointerButton, this, &LayerStrip::pointerButton);
    connect(m_connection.get(), &WaylandConnection::lost, this, &LayerStrip::connectionLost, Qt::QueuedConnection);
}

void LayerStrip::show(const StripPlacement &placement)
{
    const bool moved = placement != m_placement;
    m_placement = placement;
    m_wanted = true;
    if (!m_connection)
        return; // shown when the compositor is back
    if (moved || !m_layerSurface) {
        // Output, anchors and size are settled when the surface is made.
        destroySurface();
        createSurface();
    } else {
        draw();
    }
}

void LayerStrip::hide()
{
    m_wanted = false;
    m_retry.stop();
    destroySurface();
}

const WaylandOutput *LayerStrip::namedOutput() const
{
    if (m_placement.screen.isEmpty())
        return nullptr;
    for (const auto &output : m_connection->outputs()) {
        if (output->name == m_placement.screen)
            return output.get();
    }
    return nullptr;
}

void LayerStrip::createSurface()
{
    // Without any screen there is nowhere to put it: it is made when one comes.
    if (!m_connection || !m_connection->hasLayerShell() || m_connection->outputs().empty())
        return;
    // Without the named screen the compositor chooses one; the strip moves
    // to the named one when it comes back.
    const WaylandOutput *output = namedOutput();
    m_onNamedOutput = output != nullptr;
    m_surface = wl_compositor_create_surface(m_connection->compositor());
    wl_surface_add_listener(m_surface, &surfaceListener, this);
    // A buffer that holds the content as it is laid out now needs only the
    // views' new pictures; the close box and the rest stay as painted.
    m_painter = std::make_unique<SurfacePainter>(*m_connection, m_surface, [this](QImage &image, int &stamp) {
        if (stamp == m_content.layoutRevision()) {
            m_content.renderViews(image);
        } else {
            m_content.render(&image);
            stamp = m_content.layoutRevision();
        }
    });
    m_painter->onFrame = [this] {
        // Seen again: the views pick up where they would be.
        if (std::exchange(m_unseen, false))
            m_content.setViewsSeen(true);
    };
    m_layerSurface = zwlr_layer_shell_v1_get_layer_surface(m_connection->layerShell(), m_surface,
                                                           output ? output->output : nullptr,
                                                           ZWLR_LAYER_SHELL_V1_LAYER_TOP, surfaceNamespace);
    zwlr_layer_surface_v1_add_listener(m_layerSurface, &layerListener, this);

    uint32_t anchor = m_placement.edge == StripEdge::top ? ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP
                                                         : ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
    if (m_placement.width == StripWidth::screen)
        anchor |= ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
    m_askedWidth = askedWidth();
    zwlr_layer_surface_v1_set_size(m_layerSurface, m_askedWidth, StripContent::height);
    zwlr_layer_surface_v1_set_anchor(m_layerSurface, anchor);
    zwlr_layer_surface_v1_set_exclusive_zone(m_layerSurface, m_placement.reserveSpace ? StripContent::height : 0);
    zwlr_layer_surface_v1_set_keyboard_interactivity(m_layerSurface,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    // The first commit carries no buffer; the compositor answers with a configure.
    wl_surface_commit(m_surface);
    m_connection->flush();
}

void LayerStrip::destroySurface()
{
    m_menu.reset(); // a popup goes before its parent
    m_painter.reset();
    if (m_layerSurface)
        zwlr_layer_surface_v1_destroy(std::exchange(m_layerSurface, nullptr));
    if (m_surface)
        wl_surface_destroy(std::exchange(m_surface, nullptr));
    m_enteredOutput = nullptr;
    m_configured = false;
    m_unseen = false;
    m_content.setViewsSeen(false);
    if (m_connection)
        m_connection->flush();
}

void LayerStrip::recreateSoon()
{
    destroySurface();
    if (m_wanted)
        m_retry.start();
}

void LayerStrip::configure(uint32_t serial, uint32_t width, uint32_t height)
{
    zwlr_layer_surface_v1_ack_configure(m_layerSurface, serial);
    m_content.setStripWidth(m_content.stripWidthWithin(m_placement.width, int(width)));
    m_size = QSize(width > 0 ? int(width) : m_content.naturalWidth(), height > 0 ? int(height) : StripContent::height);
    m_content.resize(m_size);
    if (!std::exchange(m_configured, true))
        m_content.setViewsSeen(true);
    draw();
}

const WaylandOutput *LayerStrip::currentOutput() const
{
    if (!m_connection)
        return nullptr;
    const WaylandOutput *entered = m_connection->outputOf(m_enteredOutput);
    return entered ? entered : namedOutput();
}

int LayerStrip::scale() const
{
    if (const WaylandOutput *output = currentOutput())
        return output->scale;
    // Not on an output yet: the largest scale is never blurred.
    int largest = 1;
    if (m_connection) {
        for (const auto &output : m_connection->outputs())
            largest = std::max(largest, output->scale);
    }
    return largest;
}

uint32_t LayerStrip::askedWidth() const
{
    // Zero: as wide as the output, which the configure tells.
    if (m_placement.width == StripWidth::screen)
        return 0;
    // Not on an output yet: the narrowest fits wherever the compositor puts it.
    int areaWidth = 0;
    if (const WaylandOutput *output = currentOutput()) {
        areaWidth = output->logicalSize().width();
    } else if (m_connection) {
        for (const auto &output : m_connection->outputs()) {
            const int width = output->logicalSize().width();
            if (width > 0 && (areaWidth == 0 || width < areaWidth))
                areaWidth = width;
        }
    }
    const int clamped = m_content.stripWidthWithin(StripWidth::strip, areaWidth);
    return uint32_t(clamped > 0 ? clamped : m_content.naturalWidth());
}

void LayerStrip::refit()
{
    // The strip is on another output now, or its output's size in points
    // changed: a strip that no longer fits asks for a width that does.
    const uint32_t width = askedWidth();
    if (!m_layerSurface || width == m_askedWidth)
        return;
    m_askedWidth = width;
    zwlr_layer_surface_v1_set_size(m_layerSurface, m_askedWidth, StripContent::height);
    wl_surface_commit(m_surface);
    m_connection->flush();
}

void LayerStrip::draw()
{
    if (!m_configured)
        return;
    if (m_painter->waitingForFrame()) {
        if (!m_unseen && m_sinceCommit.hasExpired(unseenAfterMilliseconds)) {
            m_unseen = true;
            m_content.setViewsSeen(false); // back when the compositor asks for a frame
        }
    } else {
        m_sinceCommit.start();
    }
    m_painter->draw(m_size, scale());
}

void LayerStrip::followOutputs()
{
    // A screen that went away is no longer the one the strip is on.
    if (!m_connection->outputOf(m_enteredOutput))
        m_enteredOutput = nullptr;
    if (!m_wanted)
        return;
    if (!m_layerSurface) {
        createSurface(); // a screen has come
        return;
    }
    // The named screen is back: the strip returns to it.
    if (!m_onNamedOutput && namedOutput()) {
        destroySurface();
        createSurface();
        return;
    }
    // A scale or a mode may have changed.
    refit();
    draw();
}

void LayerStrip::connectionLost()
{
    destroySurface();
    m_connection.reset();
    std::fprintf(stderr, "sonolume: the Wayland compositor went away; the strip comes back with it\n");
    m_retry.start();
}

void LayerStrip::reconnect()
{
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::open();
    if (!connection || !connection->hasLayerShell()) {
        m_retry.start();
        return;
    }
    adopt(std::move(connection));
    if (m_wanted)
        createSurface();
}

void LayerStrip::pointerButton(wl_surface *surface, QPointF position, Qt::MouseButton button, bool pressed,
                               uint32_t serial)
{
    if (!pressed || !surface || surface != m_surface)
        return;
    m_pressSerial = serial;
    // The content's own points are the surface's: a menu it asks for opens
    // at the point of the press.
    m_content.pointerPressed(position.toPoint(), button, position.toPoint());
}

void LayerStrip::popUpMenu(QMenu &menu, QPoint position)
{
    if (!m_layerSurface || !m_connection->windowManager() || !m_connection->seat())
        return;
    // One menu at a time: a popup that takes the pointer may not open beside
    // another, so the one shown goes first.
    m_menu.reset();
    m_menu = std::make_unique<MenuPopup>(*m_connection, m_layerSurface, menu, position, scale(), m_pressSerial);
    // Ended from within its own event: destroyed once that has returned.
    connect(m_menu.get(), &MenuPopup::finished, this, [this, popup = QPointer<MenuPopup>(m_menu.get())] {
        QMetaObject::invokeMethod(
            this,
            [this, popup] {
                if (popup && m_menu.get() == popup)
                    m_menu.reset();
            },
            Qt::QueuedConnection);
    });
}
