// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/scene.h"
#include "scenes/shader.h"
#include "scenes/spritenode.h"

#include <memory>
#include <span>
#include <vector>

// One bar sprite per band across a scene, all painted by one shader (or
// none), and sized from the band values every frame: the nodes the bar
// styles share.
class BarRow {
public:
    const std::vector<SpriteNode *> &bars() const { return m_bars; }
    bool empty() const { return m_bars.empty(); }

    // Replaces the row's bars in scene by count white bars of size, standing
    // on anchorPoint, each with the row's shader; place(bar, index) puts
    // each in its place.
    template <typename Place>
    void build(Scene &scene, int count, QSizeF size, QPointF anchorPoint, Place place)
    {
        for (SpriteNode *bar : m_bars)
            scene.removeChild(bar);
        m_bars.clear();
        for (int i = 0; i < count; ++i) {
            SpriteNode *bar = scene.addChild(std::make_unique<SpriteNode>(Qt::white, size));
            bar->anchorPoint = anchorPoint;
            bar->shader = m_shader;
            place(*bar, i);
            m_bars.push_back(bar);
        }
    }

    // Calls place(bar, index) for every bar, as after a resize.
    template <typename Place>
    void place(Place place)
    {
        for (std::size_t i = 0; i < m_bars.size(); ++i)
            place(*m_bars[i], int(i));
    }

    // Paints every bar, and every bar built later, with shader.
    void setShader(std::shared_ptr<const Shader> shader);
    const std::shared_ptr<const Shader> &shader() const { return m_shader; }

    // Bar i becomes values[i] times height tall, never less than minimum;
    // its width stays.
    void setHeights(std::span<const float> values, double height, double minimum);

private:
    std::vector<SpriteNode *> m_bars;
    std::shared_ptr<const Shader> m_shader;
};
