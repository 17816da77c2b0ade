// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/flamescene.h"

#include "scenes/styles/finitevalue.h"

#include <algorithm>

namespace {

constexpr int heatLevels = 256;
// After a pause, the flicker of this many frames: enough to forget what it was.
constexpr int maxFlickersCaughtUp = 16;

// Dark red, orange-red, orange, yellow.
ColorList defaultFlameColors()
{
    return {QColor::fromRgbF(0.45f, 0.0f, 0.0f), QColor::fromRgbF(0.9f, 0.2f, 0.0f), QColor::fromRgbF(1.0f, 0.55f, 0.0f),
            QColor::fromRgbF(1.0f, 0.9f, 0.1f)};
}

} // namespace

FlameScene::FlameScene(QSizeF size) : BandScene(defaultBandCount, 0.92f, 0.04f)
{
    // No buffers until the scene is built or its band count changes.
    resetBands(0);
    setSize(size);
}

void FlameScene::didMove()
{
    buildLUT();
    rebuild();
    m_canvas.attach(*this, size());
}

void FlameScene::didChangeSize(QSizeF)
{
    m_canvas.fit(*this);
}

void FlameScene::bandCountDidChange(int oldCount)
{
    if (bandCount() != oldCount)
        rebuild();
}

void FlameScene::rebuild()
{
    m_fireW = std::max(bandCount(), 1);
    const std::size_t cells = std::size_t(m_fireW) * fireH;
    m_heat.assign(cells, 0);
    m_repaintDue = true;
    m_canvas.allocate(m_fireW, fireH);
    resetBands(std::size_t(m_fireW));
    m_noise.assign(std::size_t(m_fireW), 0.0f);
}

void FlameScene::buildLUT()
{
    // Heat 0 is always black and full heat always the near-white, whatever the user's colours.
    ColorList stops{Qt::black};
    const ColorList user = colors().empty() ? defaultFlameColors() : colors();
    stops.insert(stops.end(), user.begin(), user.end());
    stops.push_back(QColor::fromRgbF(1.0f, 0.98f, 0.85f));
    if (std::optional<ColorTable> table = sampleColorTable(stops, heatLevels))
        m_lut = std::move(*table);
    m_repaintDue = true;
}

bool FlameScene::advance(const FrameStep &step)
{
    if (m_heat.empty())
        return false; // not built yet
    const bool bandsMoved = smoothBands(step);
    for (int i = m_flickersDue.take(step, maxFlickersCaughtUp); i > 0; --i)
        flicker();
    // The whole fire follows from its fuel. Once the bands have settled and
    // the fuel is all 0, no flicker can light it again: the fire has burnt
    // out and the picture comes to rest.
    const bool fuelChanged = burnFuel();
    const bool burntOut = std::all_of(m_heat.begin(), m_heat.begin() + m_fireW, [](std::uint8_t h) { return h == 0; });
    if (!bandsMoved && !fuelChanged && burntOut && !m_repaintDue)
        return false;
    rise();
    paintPixels();
    m_canvas.upload(*this);
    m_repaintDue = false;
    return true;
}

void FlameScene::flicker()
{
    for (float &noise : m_noise)
        noise = noise * flickerDecay + m_random.uniform(-flickerStep, flickerStep);
}

bool FlameScene::burnFuel()
{
    const std::vector<float> &level = smoothed();
    bool changed = false;
    for (std::size_t x = 0; x < m_noise.size(); ++x) {
        const auto fuel = std::uint8_t(truncatedIndex(level[x] * (m_noise[x] + 1.0f) * fuelScale, heatLevels - 1));
        changed = changed || fuel != m_heat[x];
        m_heat[x] = fuel;
    }
    return changed;
}

// Each row is derived afresh from the row below, so the fuel row alone
// carries the fire from frame to frame.
void FlameScene::rise()
{
    const int w = m_fireW;
    for (int y = 1; y < fireH; ++y) {
        const std::uint8_t *below = m_heat.data() + std::size_t(y - 1) * std::size_t(w);
        std::uint8_t *row = m_heat.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            const int left = below[std::max(x - 1, 0)];
            const int centre = below[x];
            const int right = below[std::min(x + 1, w - 1)];
            const int average = (wL * left + wC * centre + wR * right) / (wL + wC + wR);
            row[x] = std::uint8_t(std::max(average - cooling, 0));
        }
    }
}

void FlameScene::paintPixels()
{
    std::span<uchar> pixels = m_canvas.pixels();
    for (std::size_t i = 0; i < m_heat.size(); ++i)
        PixelCanvas::paint(pixels.data() + 4 * i, m_lut[m_heat[i]]);
}
