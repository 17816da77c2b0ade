// SPDX-License-Identifier: GPL-3.0-or-later
#include "touchbar/sceneview.h"

#include "scenes/scene.h"

#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <chrono>

namespace {

double secondsNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

SceneView::SceneView(QSize sizeInPoints, QWidget *parent) : QWidget(parent), m_sizeInPoints(sizeInPoints)
{
    setFixedSize(sizeInPoints);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&m_clock, &FrameClock::frame, this, &SceneView::advanceFrame);
    followScreen();
}

void SceneView::presentScene(std::shared_ptr<Scene> scene)
{
    m_scene = std::move(scene);
    if (m_scene)
        m_scene->present();
    update();
    redraw();
}

void SceneView::advanceFrame()
{
    if (!m_scene)
        return;
    const bool changed = m_scene->update(secondsNow(), m_clock.elapsed());
    if (!changed && !m_redrawDue) {
        m_clock.stop(); // at rest: the same picture again needs no frame
        if (m_framesTaken && isVisible())
            update();
        return;
    }
    m_redrawDue = false;
    if (isVisible() && !m_framesTaken)
        update();
    Q_EMIT frameAdvanced();
}

void SceneView::setFramesTaken(bool taken)
{
    m_framesTaken = taken;
}

void SceneView::drawFrame(QImage &target)
{
    if (m_scene)
        m_renderer.render(*m_scene, target);
    else
        target.fill(Qt::black);
}

void SceneView::wake()
{
    if (m_seen && m_scene)
        m_clock.start();
}

void SceneView::redraw()
{
    m_redrawDue = true;
    wake();
}

void SceneView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_scene)
        m_scene->setSize(QSizeF(size()));
    redraw();
}

void SceneView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_scene) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (QImage target = pixelsBeneath(painter); !target.isNull()) {
        m_renderer.render(*m_scene, target);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    if (m_frame.isNull() || m_frameRatio != ratio || m_frameSize != m_scene->size()) {
        m_frame = SceneRenderer::makeTarget(m_scene->size(), ratio);
        m_frameRatio = ratio;
        m_frameSize = m_scene->size();
    }
    m_renderer.render(*m_scene, m_frame);
    // The frame is opaque: copy it rather than blend it over what was there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect(), m_frame);
}

QImage SceneView::pixelsBeneath(QPainter &painter) const
{
    // The window's backing store is an image in memory on raster
    // platforms: the scene is drawn straight into the view's part of it,
    // which spares a copy of every frame (half a megabyte at full width).
    const QPaintEngine *engine = painter.paintEngine();
    QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || !qFuzzyCompare(toDevice.m11(), toDevice.m22()))
        return {};
    return pixelsOf(*static_cast<QImage *>(device), toDevice.mapRect(QRectF(rect())).toAlignedRect(), toDevice.m11());
}

QImage SceneView::pixelsOf(const QImage &image, const QRect &pixels, qreal ratio) const
{
    // Opaque pixels in either format have the same bytes; the alpha byte of
    // an RGB32 image is not shown.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        return {};
    if (!image.rect().contains(pixels) || pixels.size() != (QSizeF(m_scene->size()) * ratio).toSize())
        return {};
    // The memory the painter draws into: bits() would copy the image first
    // if anything shared it, and the frame would land in a copy nobody shows.
    uchar *const memory = const_cast<uchar *>(image.constBits());
    QImage view(memory + pixels.top() * image.bytesPerLine() + pixels.left() * 4, pixels.width(), pixels.height(),
                image.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    view.setDevicePixelRatio(ratio);
    return view;
}

void SceneView::paintInto(QImage &image, QRect place)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect pixels(place.topLeft() * ratio, place.size() * ratio);
    if (QImage target = m_scene ? pixelsOf(image, pixels, ratio) : QImage(); !target.isNull())
        drawFrame(target);
}

void SceneView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followScreen();
    setSeen(true);
}

void SceneView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    setSeen(false);
}

void SceneView::setSeen(bool seen)
{
    m_seen = seen;
    if (seen)
        redraw();
    else
        m_clock.stop(); // nothing to show: no frames until seen again
}

void SceneView::followScreen()
{
    // The window exists only once the view sits in a shown window.
    if (QWindow *window = this->window()->windowHandle()) {
        connect(window, &QWindow::screenChanged, this, &SceneView::followScreen, Qt::UniqueConnection);
        if (QScreen *screen = window->screen())
            m_clock.setRate(screen->refreshRate());
    } else if (QScreen *screen = this->screen()) {
        m_clock.setRate(screen->refreshRate());
    }
}
