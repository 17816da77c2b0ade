// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/styles/bandscene.h"
#include "scenes/shader.h"
#include "scenes/spritenode.h"

#include <memory>
#include <vector>

// The bars style: one bar per band side by side across the strip, standing
// on the bottom edge, as tall as its smoothed band value, each painted with
// the whole gradient from its foot to its tip.
class VisualizerScene : public BandScene {
public:
    static constexpr int defaultBandCount = 100;
    static constexpr double barGap = 0.5;       // points between neighbouring bars
    static constexpr double minimumHeight = 2.0; // a silent band still shows a stub

    explicit VisualizerScene(QSizeF size = {});

    const std::vector<SpriteNode *> &bars() const { return m_bars; }
    const std::shared_ptr<const Shader> &barShader() const { return m_barShader; }

protected:
    bool advance(const FrameStep &step) override;
    void didMove() override;
    void didChangeSize(QSizeF oldSize) override;
    void colorsDidChange() override { rebuildShader(); }
    void bandCountDidChange(int oldCount) override;

private:
    void rebuildShader();
    void buildBars();
    // Each band owns a slot of width W / n; its bar is barGap narrower and centred in it.
    void placeBar(SpriteNode &bar, int index) const;

    std::vector<SpriteNode *> m_bars;
    std::shared_ptr<const Shader> m_barShader;
};
