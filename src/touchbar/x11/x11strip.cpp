#include "touchbar/x11/x11strip.h"

#include "touchbar/sceneview.h"
#include "touchbar/stripcontent.h"
#include "touchbar/x11/ewmh.h"
#include "touchbar/x11/shmpresenter.h"
#include "touchbar/x11/xcbconnection.h"

#include <QGuiApplication>
#include <QScreen>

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
    m_placement = placement;
    place();
    if (!isVisible()) {
        // The window manager reads these as it maps the window.
        ewmh::keepOnEveryWorkspace(winId());
        QWidget::show();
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
    QWidget::hide();
}

void X11Strip::place()
{
    const QScreen *screen = screenFor(m_placement.screen);
    if (!screen)
        return;
    m_content.setStripWidth(m_placement.width == StripWidth::screen ? screen->geometry().width() : 0);
    const QSize size = m_content.size().expandedTo(QSize(1, StripContent::height));
    setFixedSize(size);
    // A strip that reserves its edge sits on it; one that does not stays
    // clear of the panels that do.
    const QRect area = m_placement.reserveSpace ? screen->geometry() : screen->availableGeometry();
    const int x = area.left() + (area.width() - size.width()) / 2;
    const int y = m_placement.edge == StripEdge::top ? area.top() : area.bottom() + 1 - size.height();
    move(x, y);
    reserve(*screen);
}

void X11Strip::reserve(const QScreen &screen)
{
    const QSize root = ewmh::rootSize();
    if (!m_placement.reserveSpace || root.isEmpty()) {
        ewmh::releaseEdges(winId());
        return;
    }
    // The hint counts device pixels from the root window's edge.
    const qreal ratio = screen.devicePixelRatio();
    const int depth = qRound(height() * ratio);
    const int left = qRound(x() * ratio);
    const int right = left + qRound(width() * ratio) - 1;
    const int fromEdge = m_placement.edge == StripEdge::top
        ? qRound(screen.geometry().top() * ratio)
        : root.height() - qRound((screen.geometry().bottom() + 1) * ratio);
    ewmh::reserveEdge(winId(), m_placement.edge, fromEdge + depth, left, right);
}
