// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/rainscene.h"

#include "scenes/styles/finitevalue.h"
#include "scenes/gradienttexture.h"

#include <algorithm>
#include <array>
#include <cmath>

RainScene::RainScene(QSizeF size) : BandScene(defaultBandCount, 0.75f, 0.06f)
{
    setSize(size);
}

void RainScene::didMove()
{
    m_pixelW = PixelCanvas::columnsFor(width());
    m_canvas.allocate(m_pixelW, pixelH);
    rebuildLUT();
    resetDrops();
    m_canvas.attach(*this, size());
}

void RainScene::didChangeSize(QSizeF)
{
    const int columns = PixelCanvas::columnsFor(width());
    if (columns != m_pixelW) {
        // The table keeps its length: moveDrops() stretches it over the new width.
        m_pixelW = columns;
        m_canvas.allocate(m_pixelW, pixelH);
        resetDrops();
    }
    m_canvas.fit(*this);
}

void RainScene::bandCountDidChange(int oldCount)
{
    if (bandCount() != oldCount)
        resetDrops();
}

// The picture is left to fade on its own.
void RainScene::resetDrops()
{
    m_drops.resize(std::size_t(m_pixelW));
    for (Drop &drop : m_drops)
        drop.y = m_random.uniform(0.0f, 1.0f);
    resetBands();
}

void RainScene::rebuildLUT()
{
    const auto columns = std::size_t(m_pixelW);
    std::optional<ColorTable> table =
        sampleColorTable(default_colors::orDefault(colors(), default_colors::standard()), columns);
    // Without a gradient the rain falls white.
    m_lut = table ? std::move(*table) : ColorTable(columns, {255, 255, 255});
}

bool RainScene::advance(const FrameStep &step)
{
    if (!m_canvas.isAllocated())
        return false; // not presented yet
    smoothBands(step);
    fadePixels(step);
    moveDrops(step);
    m_canvas.upload(*this);
    return true; // it rains on in silence too
}

// Pixels never painted are all zero and fade to themselves: no need to pass
// them by.
void RainScene::fadePixels(const FrameStep &step)
{
    if (const float kept = step.kept(fade); kept != m_fadeKept) {
        m_fadeKept = kept;
        for (std::size_t v = 0; v < m_fadeTable.size(); ++v)
            m_fadeTable[v] = uchar(float(v) * kept);
    }
    const std::array<uchar, 256> &fadeTable = m_fadeTable;
    std::span<uchar> pixels = m_canvas.pixels();
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        pixels[i] = fadeTable[pixels[i]];
        pixels[i + 1] = fadeTable[pixels[i + 1]];
        pixels[i + 2] = fadeTable[pixels[i + 2]];
    }
}

// The band under a pixel column: the bands spread evenly over the width.
float RainScene::levelUnder(int column) const
{
    const std::vector<float> &level = smoothed();
    if (level.empty())
        return 0.0f;
    const auto n = std::int64_t(level.size());
    const std::int64_t band = std::min(n * column / m_pixelW, n - 1);
    return level[std::size_t(band)];
}

void RainScene::moveDrops(const FrameStep &step)
{
    const auto tableSize = std::int64_t(m_lut.size());
    for (int x = 0; x < m_pixelW; ++x) {
        Drop &drop = m_drops[std::size_t(x)];
        // minimumStep first: std::max keeps its first argument when the other is not a number.
        drop.y += float(step.distance(std::max(minimumStep, levelUnder(x) * 0.18f + 0.01f)));
        if (drop.y > 1.0f)
            drop.y -= std::floor(drop.y); // on from the top by what it overshot
        // y exactly 1 reaches row 30, below the picture: nothing painted this frame.
        const int fallen = truncatedIndex(drop.y * float(pixelH), pixelH);
        if (fallen >= pixelH || tableSize == 0)
            continue;
        const ColorTableEntry column = m_lut[std::size_t(std::min(x * tableSize / m_pixelW, tableSize - 1))];
        const auto brighten = [](std::uint8_t c) { return std::uint8_t(std::min(c + headBrightening, 255)); };
        PixelCanvas::paint(m_canvas.pixel(x, pixelH - 1 - fallen), {brighten(column.r), brighten(column.g), brighten(column.b)});
    }
}
