// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stripwindow.h"

#include "settings/colormanager.h"
#include "touchbar/stripcontent.h"
#include "touchbar/stripsurface.h"
#include "touchbar/wayland/layerstrip.h"
#include "touchbar/wayland/waylandconnection.h"
#include "touchbar/x11/x11strip.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

// Puts one touch bar at a time on screen. present() records the bar, fills the content with its
// views and then shows the surface; dismiss() hides that surface again. Close and menu requests
// come back from the content as signals, while changed placement settings go through
// setPlacement() to the surface. One heap object serves the process from the first instance() call
// until aboutToQuit.
StripWindow *theStrip = nullptr;

// A layer surface where the Wayland compositor offers the layer shell;
// elsewhere a window of Qt's (on X11, or through XWayland, where the
// compositor keeps it above).
std::unique_ptr<StripSurface> makeSurface(StripContent &content)
{
    // Without the layer shell the connection is dropped at the end of this block, before the
    // X11Strip is made.
    if (std::unique_ptr<WaylandConnection> wayland = WaylandConnection::open()) {
        if (wayland->hasLayerShell())
            return std::make_unique<LayerStrip>(content, std::move(wayland));
        if (QGuiApplication::platformName() == QLatin1String("wayland"))
            std::fprintf(stderr, "sonolume: this Wayland compositor offers no layer shell and there is no X display: "
                                 "the strip is an ordinary window, which the compositor may place anywhere\n");
    }
    return std::make_unique<X11Strip>(content);
}

} // namespace

StripWindow &StripWindow::instance()
{
    if (!theStrip) {
        theStrip = new StripWindow;
        TouchBar::setSystemModalPresenter(theStrip);
        // The presenter is cleared before the delete, so the bars are not left with a pointer to a
        // destroyed strip.
        connect(qApp, &QCoreApplication::aboutToQuit, theStrip, [] {
            TouchBar::setSystemModalPresenter(nullptr);
            delete std::exchange(theStrip, nullptr);
        });
    }
    return *theStrip;
}

StripWindow::StripWindow() : m_content(std::make_unique<StripContent>())
{
    // The content has to exist first, because the surface is built around a reference to it.
    m_surface = makeSurface(*m_content);
    connect(m_content.get(), &StripContent::closeRequested, this, [this] {
        // Hiding comes before the signal, so receivers of closedByUser() already find the strip
        // hidden.
        dismiss(m_bar);
        Q_EMIT closedByUser();
    });
    connect(m_content.get(), &StripContent::menuRequested, this, [this](QPoint globalPosition) {
        // The QPointer turns null when the menu's owner deletes it; a right click then does
        // nothing.
        if (m_contextMenu)
            m_surface->popUpMenu(*m_contextMenu, globalPosition);
    });
}

StripWindow::~StripWindow()
{
    // The surface may hold the content as a child: the content leaves it first.
    m_content->setParent(nullptr);
    m_surface.reset();
}

void StripWindow::present(TouchBar &bar, Presentation presentation, const QString &systemTrayItemIdentifier)
{
    m_presentation = presentation;
    m_trayIdentifier = systemTrayItemIdentifier;
    m_bar = &bar;
    // A value given to setShowsCloseBox() takes effect here, at the next present().
    m_content->setShowsCloseBox(m_showsCloseBox);
    m_content->showViews(bar);
    m_surface->show(m_placement);
}

void StripWindow::dismiss(const TouchBar *bar)
{
    // Only the bar presented last can hide the strip: once B has replaced A, dismiss(&A) changes
    // nothing. m_bar stays set after hiding.
    if (!bar || bar != m_bar)
        return;
    m_surface->hide();
}

bool StripWindow::isShown() const
{
    return m_surface->isShown();
}

void StripWindow::showNote(const QString &text)
{
    if (isShown())
        m_surface->showNote(text);
}

bool StripWindow::closeBoxShown() const
{
    return m_content->showsCloseBox();
}

void StripWindow::followPlacement(ColorManager &store)
{
    m_placementSubscriptions.clear();
    // Each delivery comes before the store holds the value: the placement
    // is put together from the delivered values.
    const auto change = [this](auto field) {
        // field picks one member of StripPlacement: a new width is put into a copy that keeps the
        // current screen, edge and reserveSpace.
        return [this, field](const auto &value) {
            StripPlacement placement = m_placement;
            placement.*field = value;
            setPlacement(placement);
        };
    };
    m_placementSubscriptions.push_back(store.stripScreen.subscribe(change(&StripPlacement::screen)));
    m_placementSubscriptions.push_back(store.stripEdge.subscribe(change(&StripPlacement::edge)));
    m_placementSubscriptions.push_back(store.stripWidth.subscribe(change(&StripPlacement::width)));
    m_placementSubscriptions.push_back(store.reserveSpace.subscribe(change(&StripPlacement::reserveSpace)));
}

void StripWindow::setPlacement(const StripPlacement &placement)
{
    if (placement == m_placement)
        return;
    m_placement = placement;
    // A hidden strip only stores the placement; the next present() hands it to the surface.
    if (m_surface->isShown())
        m_surface->show(m_placement);
}
