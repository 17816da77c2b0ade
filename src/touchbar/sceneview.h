// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/scenerenderer.h"
#include "touchbar/frameclock.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QPainter;
class Scene;

// The drawing view: presents one scene, runs its per-frame step once per
// displayed frame at the screen's refresh rate, and paints it at the
// screen's device pixel ratio. Frames run only while they can show
// something new: not while the view is hidden, and not once the scene is
// at rest (a frame that changed nothing) until new data or a setting wakes
// it. Styles move by the time passed, so a view shown or woken again picks
// up where one that kept ticking would be.
class SceneView : public QWidget {
    Q_OBJECT

public:
    explicit SceneView(QSize sizeInPoints, QWidget *parent = nullptr);

    // The view shares the scene with whoever made it.
    void presentScene(std::shared_ptr<Scene> scene);
    Scene *scene() const { return m_scene.get(); }
    const FrameClock &frameClock() const { return m_clock; }

    // One frame: the scene's update with the current time, then a repaint
    // if the picture changed; at rest the frames stop.
    void advanceFrame();
    // New data reached the scene: frames run again until it comes to rest.
    void wake();
    // A setting changed the scene: the next frame is drawn whatever the
    // scene's update says.
    void redraw();

    // Whether the view's pictures can be seen. A window that shows the view
    // says so by showing and hiding it; a surface that draws the view into
    // buffers of its own says so here: unseen, nothing draws and no frame
    // runs until it is seen again.
    void setSeen(bool seen);

    // A surface that puts each frame on the screen itself takes the frames:
    // a frame then steps the scene and tells frameAdvanced, and the surface
    // draws it with drawFrame(). The window is painted as before only once
    // the scene comes to rest, so that it shows the latest picture when it
    // is exposed.
    void setFramesTaken(bool taken);
    // The scene's current picture, into an image of the view's size in
    // device pixels at the image's device pixel ratio.
    void drawFrame(QImage &target);
    // Draws the scene into its place (in points) in an image that a surface
    // of its own shows, at the image's pixel ratio.
    void paintInto(QImage &image, QRect place);

    // The size the view was made with; a strip wider than that may stretch it.
    QSize sizeHint() const override { return m_sizeInPoints; }

Q_SIGNALS:
    // A frame has stepped the scene. The view repaints itself while it is
    // visible; a surface that draws it into buffers of its own redraws then.
    void frameAdvanced();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // The scene takes the view's size (the scenes' resize-fill mode).
    void resizeEvent(QResizeEvent *event) override;

private:
    void followScreen();
    // The view's pixels in the image the painter paints on, as an image of
    // the scene's size in device pixels; null where the painter paints on
    // anything else.
    QImage pixelsBeneath(QPainter &painter) const;
    // The pixels of the image in the rectangle, seen as an image of the
    // scene's size at the ratio; null where they do not fit.
    QImage pixelsOf(const QImage &image, const QRect &pixels, qreal ratio) const;

    QSize m_sizeInPoints;
    bool m_redrawDue = true;
    bool m_framesTaken = false;
    bool m_seen = true; // a view never shown is seen until told otherwise
    std::shared_ptr<Scene> m_scene;
    FrameClock m_clock;
    SceneRenderer m_renderer;
    // Where the view cannot draw in place: made again only when the size or
    // the pixel ratio changes.
    QImage m_frame;
    QSizeF m_frameSize;
    qreal m_frameRatio = 0.0;
};
