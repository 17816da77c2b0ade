// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/barrow.h"

#include <algorithm>

void BarRow::setShader(std::shared_ptr<const Shader> shader)
{
    // Kept as well as handed out, because build() gives it to new bars.
    m_shader = std::move(shader);
    for (SpriteNode *bar : m_bars)
        bar->shader = m_shader;
}

void BarRow::setHeights(std::span<const float> values, double height, double minimum)
{
    // Bars without a value keep their height.
    const std::size_t count = std::min(values.size(), m_bars.size());
    // With height 100 and minimum 2, a value of 0.5 gives 50 and 0 gives 2.
    for (std::size_t i = 0; i < count; ++i)
        m_bars[i]->size.setHeight(std::max(height * double(values[i]), minimum));
}
