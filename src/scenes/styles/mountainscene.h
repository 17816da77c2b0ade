// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/scene.h"
#include "scenes/scenepath.h"
#include "scenes/shapenode.h"

#include <array>
#include <memory>
#include <vector>

// The mountain style: the spectrum as three filled silhouettes one behind
// the other, each rising from the bottom edge through one point per band.
// The layers follow the same bands at their own speeds, heights and
// opacities: a tall, faint, slowly falling range at the back and a quick,
// opaque, lower one in front, so peaks linger behind the music like a
// distant range. Each is filled with the gradient and outlined in its last
// colour.
class MountainScene : public Scene {
public:
    static constexpr int defaultBandCount = 150;
    static constexpr double outlineWidth = 0.8;

    // One silhouette: its own smoothing and how it is drawn.
    struct Layer {
        float riseAlpha;
        float fallAlpha;
        double nodeAlpha;
        double heightScale;
        std::vector<float> smoothed;
    };
    static constexpr std::size_t layerCount = 3;

    explicit MountainScene(QSizeF size = {});

    int bandCount() const { return m_bandCount; }
    // A different count clears the bands and every layer's smoothing; the
    // nodes stay and take the new number of points at the next frame.
    void setBandCount(int count) override;
    void updateWith(const std::vector<float> &bands) override;

    const std::vector<float> &target() const { return m_target; }
    // Back to front; empty until the scene is presented or its count changes.
    const std::vector<Layer> &layers() const { return m_layers; }
    const std::vector<ShapeNode *> &layerNodes() const { return m_layerNodes; }

protected:
    bool advance(const FrameStep &step) override;
    void didMove() override;
    void colorsDidChange() override { rebuildShaders(); }

private:
    void resetData();
    void buildLayers();
    void rebuildShaders();
    void traceLayer(const Layer &layer, ScenePath &path) const;

    int m_bandCount = defaultBandCount;
    std::vector<Layer> m_layers;
    std::vector<ShapeNode *> m_layerNodes;
    std::vector<float> m_target;
    // One outline per layer, rewritten in place every frame.
    std::array<std::shared_ptr<ScenePath>, layerCount> m_paths;
};
