// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/framestep.h"
#include "scenes/node.h"
#include "settings/codablecolor.h"

#include <QColor>
#include <QSizeF>

#include <memory>
#include <vector>

// One visual style: a size in points, a background colour and the nodes it
// draws, plus the hooks through which the strip controller drives every
// style alike. Scenes know nothing of widgets; SceneRenderer draws them.
//
// The controller's order of calls: construct; setSize(); setBandCount()
// (band scenes); setColors(); present(); then, for as long as the scene
// lives, updateWith() / updateWaveform() / setSensitivity() /
// setLineThickness() as data and settings arrive, and update() before every
// frame. A scene ignores the data calls it takes no data from.
class Scene {
public:
    explicit Scene(QSizeF size = {}) : m_size(size) {}
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;
    virtual ~Scene();

    QSizeF size() const { return m_size; }
    double width() const { return m_size.width(); }
    double height() const { return m_size.height(); }
    // Runs didChangeSize() with the old size when the size changes.
    void setSize(QSizeF size);

    QColor backgroundColor = Qt::black;

    // Takes ownership; the node is drawn from the next frame on.
    template <typename T>
    T *addChild(std::unique_ptr<T> node)
    {
        T *raw = node.get();
        adopt(std::move(node));
        return raw;
    }
    // Removes and destroys the node (nothing when it is not a child).
    void removeChild(const Node *node);
    const std::vector<std::unique_ptr<Node>> &children() const { return m_children; }

    // Shows the scene: black background, then didMove() builds the nodes.
    void present();
    // The per-frame step: the frame's time in seconds and the time since
    // the frame before (one frame of 60 Hz unless told). False when the
    // picture would look exactly as after the update before: the scene is
    // at rest, and stays so until its data or a setting changes.
    bool update(double currentTime, double elapsedSeconds = FrameStep::referencePeriod);

    // The gradient colours, first = low end; empty selects the scene's
    // default colours. Every assignment, also of an equal list, runs the
    // scene's recolour operation.
    const ColorList &colors() const { return m_colors; }
    void setColors(ColorList colors);

    // Data and settings the controller hands to the scenes that take them.
    virtual void setBandCount(int count);
    virtual void updateWith(const std::vector<float> &bands);
    virtual void updateWaveform(const std::vector<float> &samples);
    virtual void setSensitivity(float sensitivity);
    virtual void setLineThickness(double thickness);

protected:
    // Builds the node tree and the colour resources.
    virtual void didMove() {}
    virtual void didChangeSize(QSizeF oldSize);
    // Moves the picture on by one update's step; false when nothing it
    // shows changed.
    virtual bool advance(const FrameStep &step);
    // The recolour operation: rebuilds shaders, textures or colour tables.
    virtual void colorsDidChange() = 0;

private:
    void adopt(std::unique_ptr<Node> node);

    QSizeF m_size;
    ColorList m_colors;
    std::vector<std::unique_ptr<Node>> m_children;
};
