// SPDX-License-Identifier: GPL-3.0-or-later
#include "touchbar/x11/x11strip.h"

#include "touchbar/sceneview.h"
#include "touchbar/stripcontent.h"
#include "touchbar/x11/ewmh.h"
#include "touchbar/x11/shmpresenter.h"
#include "touchbar/x11/xcbconnection.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QToolTip>

#include <cmath>

namespace {

QRect toPixels(const QRect &points, qreal ratio)
{
    return QRect((QPointF(points.topLeft()) * ratio).toPoint(), (QSizeF(points.size()) * ratio).toSize());
}

// Qt puts a point p points from its screen's corner on the device pixel
// qRound(p * ratio) from it: the point nearest to a pixel that lands at or
// before it, or at or after it.
int pointAtOrBefore(int pixel, qreal ratio)
{
    int point = int(std::floor(pixel / ratio));
    while (qRound((point + 1) * ratio) <= pixel)
        ++point;
    while (qRound(point * ratio) > pixel)
        --point;
    return point;
}

int pointAtOrAfter(int pixel, qreal ratio)
{
    const int point = pointAtOrBefore(pixel, ratio);
    return qRound(point * ratio) < pixel ? point + 1 : point;
}

} // namespace

X11Strip::X11Strip(StripContent &content)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_content(content)
{
    setObjectName(QStringLiteral("sonolumeStrip"));
    setWindowTitle(QStringLiteral("Sonolume"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    m_content.setParent(this);
    m_content.move(0, 0);
    m_content.show();

    // Follow the screens around: resolution changes, panels, docking, a
    // named screen unplugged and plugged in again.
    const auto replace = [this] {
        if (isVisible())
            place();
    };
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, replace);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, replace](QScreen *screen) {
        watchScreen(screen);
        replace();
    });
    // Qt moves the window to another screen first; the place is chosen again
    // once the screen is gone.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, replace, Qt::QueuedConnection);
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(&m_content, &StripContent::framesAdvanced, this, &X11Strip::presentFrames);
}

X11Strip::~X11Strip() = default;

void X11Strip::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] {
        if (isVisible())
            place();
    });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] {
        if (isVisible())
            place();
    });
}

QScreen *X11Strip::screenFor(const QString &name)
{
    if (!name.isEmpty()) {
        for (QScreen *screen : QGuiApplication::screens()) {
            if (screen->name() == name)
                return screen;
        }
    }
    return QGuiApplication::primaryScreen();
}

void X11Strip::show(const StripPlacement &placement)
{
    m_hidePending = false;
    m_placement = placement;
    place();
    if (!isVisible()) {
        // The window manager reads these as it maps the window.
        ewmh::keepOnEveryWorkspace(winId());
        QWidget::show();
        ewmh::dropResizeSteps(winId());
    }
    raise();
    takeFrames();
}

void X11Strip::takeFrames()
{
    if (!m_presenterTried) {
        m_presenterTried = true;
        m_presenter = ShmPresenter::open(xcbConnection(), xcb_window_t(winId()));
    }
    // The content shows the views of the bar presented last.
    m_views.clear();
    for (SceneView *view : m_content.findChildren<SceneView *>()) {
        view->setFramesTaken(m_presenter != nullptr);
        m_views.append(view);
    }
}

void X11Strip::presentFrames()
{
    if (!m_presenter || !isVisible())
        return;
    const qreal ratio = devicePixelRatioF();
    for (const QPointer<SceneView> &view : std::as_const(m_views)) {
        if (!view || !view->isVisible())
            continue;
        const QPoint at = (view->mapTo(this, QPointF(0, 0)) * ratio).toPoint();
        const QSize pixels = (QSizeF(view->size()) * ratio).toSize();
        if (!m_presenter->present(at, pixels, ratio, [&view](QImage &picture) { view->drawFrame(picture); })) {
            giveFramesBack();
            return;
        }
    }
}

void X11Strip::giveFramesBack()
{
    m_presenter.reset();
    for (const QPointer<SceneView> &view : std::as_const(m_views)) {
        if (view) {
            view->setFramesTaken(false);
            view->update();
        }
    }
}

void X11Strip::hide()
{
    if (!isVisible() || m_hidePending)
        return;
    m_hidePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (std::exchange(m_hidePending, false))
                QWidget::hide();
        },
        Qt::QueuedConnection);
}

void X11Strip::showNote(const QString &text)
{
    constexpr int shownFor = 10000; // milliseconds
    // Qt puts a tip 16 points below the point it is given: centred over
    // the strip at the bottom edge, under it at the top edge.
    const QFontMetrics metrics(QToolTip::font());
    const int x = width() / 2 - metrics.horizontalAdvance(text) / 2;
    const int y = m_placement.edge == StripEdge::top ? height() : -(16 + 2 * metrics.height());
    QToolTip::showText(mapToGlobal(QPoint(x, y)), text, this, QRect(), shownFor);
}

bool X11Strip::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    // Mapped, the window is the window manager's: it takes requests about
    // it now, whatever it made of the hints set before.
    if (eventType == "xcb_generic_event_t"
        && (static_cast<const xcb_generic_event_t *>(message)->response_type & 0x7f) == XCB_MAP_NOTIFY)
        ewmh::askToKeepOnEveryWorkspace(winId());
    return QWidget::nativeEvent(eventType, message, result);
}

void X11Strip::place()
{
    const QScreen *screen = screenFor(m_placement.screen);
    if (!screen)
        return;
    const qreal ratio = screen->devicePixelRatio();
    const QRect area = allowedArea(*screen);
    m_content.setStripWidth(m_content.stripWidthWithin(m_placement.width, int(area.width() / ratio)));
    const QSize size = m_content.size().expandedTo(QSize(1, StripContent::height));
    setFixedSize(size);

    // Placed in device pixels, so that rounding at a fractional scale never
    // reaches into a panel beside the area.
    const QRect screenPixels = toPixels(screen->geometry(), ratio);
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    const QPoint wanted(area.left() + (area.width() - pixels.width()) / 2,
                        m_placement.edge == StripEdge::top ? area.top() : area.bottom() + 1 - pixels.height());
    const QPoint offset(pointAtOrAfter(wanted.x() - screenPixels.left(), ratio),
                        m_placement.edge == StripEdge::top ? pointAtOrAfter(wanted.y() - screenPixels.top(), ratio)
                                                           : pointAtOrBefore(wanted.y() - screenPixels.top(), ratio));
    move(screen->geometry().topLeft() + offset);
    ewmh::dropResizeSteps(winId());
    reserve(QRect(screenPixels.topLeft() + (QPointF(offset) * ratio).toPoint(), pixels));
}

QRect X11Strip::allowedArea(const QScreen &screen) const
{
    const qreal ratio = screen.devicePixelRatio();
    const QRect whole = toPixels(screen.geometry(), ratio);
    // The work area counts the strip's own reservation: a reserving strip
    // sits beside the other panels instead.
    if (m_placement.reserveSpace)
        return ewmh::areaLeftByOthers(winId(), whole);
    const QRect work = ewmh::workArea() & whole;
    return work.isEmpty() ? toPixels(screen.availableGeometry(), ratio) : work;
}

void X11Strip::reserve(const QRect &pixels)
{
    const QSize root = ewmh::rootSize();
    if (!m_placement.reserveSpace || root.isEmpty()) {
        ewmh::releaseEdges(winId());
        return;
    }
    // Counted from the root window's edge, over the panels the strip sits beside.
    const bool top = m_placement.edge == StripEdge::top;
    ewmh::reserveEdge(winId(), m_placement.edge, top ? pixels.bottom() + 1 : root.height() - pixels.top(), pixels.left(),
                      pixels.right());
}
