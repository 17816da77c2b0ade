// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/styles/spectrogramscene.h"

#include "scenes/styles/bandscene.h"
#include "scenes/styles/finitevalue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int tableSize = 256;

// Black, navy, orange-red, lime.
ColorList defaultSpectrogramColors()
{
    return {QColor::fromRgbF(0.0f, 0.0f, 0.0f), QColor::fromRgbF(0.0f, 0.0f, 0.5f), QColor::fromRgbF(0.9f, 0.3f, 0.0f),
            QColor::fromRgbF(0.5f, 1.0f, 0.1f)};
}

} // namespace

void SpectrogramScene::updateWith(const std::vector<float> &bands)
{
    m_latestBands.resize(bands.size());
    receiveBands(m_latestBands, bands);
}

void SpectrogramScene::didMove()
{
    m_pixelW = PixelCanvas::columnsFor(width());
    m_canvas.allocate(m_pixelW, pixelH);
    m_sameColumns = 0;
    rebuildLUT();
    m_canvas.attach(*this, QSizeF(m_pixelW, pixelH));
}

void SpectrogramScene::didChangeSize(QSizeF)
{
    const int columns = PixelCanvas::columnsFor(width());
    if (columns != m_pixelW) {
        m_pixelW = columns;
        m_canvas.allocate(m_pixelW, pixelH); // the history is lost
        m_sameColumns = 0;
    }
    m_canvas.fit(*this);
}

void SpectrogramScene::rebuildLUT()
{
    // Silence is black whatever the user's colours.
    ColorList stops = defaultSpectrogramColors();
    if (!colors().empty()) {
        stops = {Qt::black};
        stops.insert(stops.end(), colors().begin(), colors().end());
    }
    std::optional<ColorTable> table = sampleColorTable(stops, tableSize);
    m_lut = table ? std::move(*table) : ColorTable(tableSize, {255, 255, 255});
    m_sameColumns = 0; // the columns to come take other colours
}

bool SpectrogramScene::advance(const FrameStep &step)
{
    // Nothing scrolls before the first bands arrive.
    if (m_latestBands.empty() || !m_canvas.isAllocated())
        return false;
    const int columns = m_columnsDue.take(step, m_pixelW);
    if (columns == 0)
        return false;
    const Column column = columnFor(m_latestBands);
    // Once every column shows the same, scrolling in more of it changes
    // nothing: silence that has scrolled across comes to rest.
    const bool same = column == m_lastColumn;
    if (same && m_sameColumns >= m_pixelW)
        return false;
    m_sameColumns = same ? m_sameColumns + columns : columns;
    m_lastColumn = column;
    scroll(columns);
    paintRightColumns(columns, column);
    m_canvas.upload(*this);
    return true;
}

void SpectrogramScene::scroll(int columns)
{
    const std::size_t rowBytes = 4 * std::size_t(m_pixelW);
    const std::size_t shift = 4 * std::size_t(columns);
    for (int y = 0; y < pixelH; ++y) {
        uchar *row = m_canvas.pixel(0, y);
        std::memmove(row, row + shift, rowBytes - shift);
    }
}

// Row 0 shows the first band and the top row the last, the rows between
// spread evenly over the bands.
SpectrogramScene::Column SpectrogramScene::columnFor(std::span<const float> bands) const
{
    const auto count = int(bands.size());
    const int lastEntry = int(m_lut.size()) - 1;
    Column column{};
    for (int y = 0; y < pixelH; ++y) {
        const int band = std::min(count - 1, truncatedIndex(float(y) / float(pixelH - 1) * float(count), count));
        const float value = std::min(bands[std::size_t(band)], 1.0f);
        const float level = value > 0.0f ? std::pow(value, levelExponent) : 0.0f;
        column[std::size_t(y)] = truncatedIndex(level * float(lastEntry), lastEntry);
    }
    return column;
}

// Columns scrolled in together show the same bands.
void SpectrogramScene::paintRightColumns(int columns, const Column &column)
{
    for (int y = 0; y < pixelH; ++y)
        for (int x = m_pixelW - columns; x < m_pixelW; ++x)
            PixelCanvas::paint(m_canvas.pixel(x, y), m_lut[std::size_t(column[std::size_t(y)])]);
}
