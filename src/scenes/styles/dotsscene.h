// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/styles/bandscene.h"
#include "scenes/scenepath.h"
#include "scenes/shapenode.h"

#include <memory>
#include <vector>

// The dots style: one small glowing dot per band, spread evenly from the
// left edge to the right, each as high as its smoothed band value, joined
// by a faint thin line through all of them. Each dot keeps the gradient
// colour of its place across the strip and brightens what lies beneath it.
class DotsScene : public BandScene {
public:
    static constexpr int defaultBandCount = 150;
    static constexpr double dotRadius = 1.8;
    static constexpr double lineWidth = 0.5;
    static constexpr double lineAlpha = 0.35;
    // Dot centres run from twice the margin (silence) to the height less the
    // margin (a full band), which keeps the dots inside the strip.
    static constexpr double margin = 2.0;

    explicit DotsScene(QSizeF size = {});

    const std::vector<ShapeNode *> &dots() const { return m_dots; }
    ShapeNode *lineNode() const { return m_lineNode; }

protected:
    bool advance(const FrameStep &step) override;
    void didMove() override { buildNodes(); }
    void colorsDidChange() override { rebuildColors(); }
    void bandCountDidChange(int oldCount) override;

private:
    void buildNodes();
    void rebuildColors();
    QPointF dotCentre(int index, float value) const;

    std::vector<ShapeNode *> m_dots;
    ShapeNode *m_lineNode = nullptr;
    std::shared_ptr<ScenePath> m_linePath = std::make_shared<ScenePath>();
};
