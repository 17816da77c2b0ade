// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/coveragefill.h"

#include "render/columngroups.h"
#include "render/pixelloop.h"
#include "render/pixelplanes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

using pixel_blend::Channels;

namespace {

// A group of columns.
using Float4 = float __attribute__((vector_size(4 * CoverageFill::groupWidth)));
using Ints4 = int __attribute__((vector_size(4 * CoverageFill::groupWidth)));
using PixelQuad = PixelPlanes<Float4, Ints4>;

// Floats per row of the fill's coverage: room for the step past the last
// column, in whole vectors.
std::size_t coverageStride(int width)
{
    constexpr int groupWidth = CoverageFill::groupWidth;
    return (std::size_t(width) + 2 + groupWidth - 1) / groupWidth * groupWidth;
}

} // namespace

// An edge (pixels of the fill's box) is taken in the pieces it has left of
// the box, inside it and right of it: a piece left of the box covers the
// whole row to its right, as the same piece down the box's left side
// would; a piece right of it covers nothing inside.
void CoverageFill::accumulateEdge(QPointF a, QPointF b, int width, int height)
{
    // Where along the edge (0 at a, 1 at b) it crosses each side, in order.
    double crossLeft = -a.x() / (b.x() - a.x());
    double crossRight = (width - a.x()) / (b.x() - a.x());
    if (crossLeft > crossRight)
        std::swap(crossLeft, crossRight);
    std::array<double, 4> cuts{0.0, 0.0, 0.0, 0.0};
    std::size_t count = 1;
    for (const double t : {crossLeft, crossRight, 1.0}) {
        if (t > cuts[count - 1] && t <= 1.0)
            cuts[count++] = t;
    }
    for (std::size_t i = 0; i + 1 < count; ++i) {
        QPointF from = a + (b - a) * cuts[i];
        QPointF to = a + (b - a) * cuts[i + 1];
        const double middle = (from.x() + to.x()) / 2;
        if (middle >= width)
            continue;
        if (middle <= 0.0)
            from.rx() = to.rx() = 0.0;
        accumulateEdgeInBox(from, to, width, height);
    }
}

// An edge within the box changes the coverage of the pixels right of it by
// its height within each row, spread over the pixels it crosses by the
// share of each pixel that lies right of it.
SONOLUME_PIXEL_LOOP void CoverageFill::accumulateEdgeInBox(QPointF a, QPointF b, int width, int height)
{
    if (a.y() == b.y())
        return;
    float direction = 1.0f;
    if (a.y() > b.y()) {
        std::swap(a, b);
        direction = -1.0f;
    }
    const double slope = (b.x() - a.x()) / (b.y() - a.y());
    const int firstRow = std::max(int(std::floor(a.y())), 0);
    const int endRow = std::min(int(std::ceil(b.y())), height);
    const std::size_t stride = coverageStride(width);
    const std::size_t wordsPerRow = column_groups::wordsPerRow(stride, groupWidth);
    for (int row = firstRow; row < endRow; ++row) {
        const double top = std::max(double(row), a.y());
        const double bottom = std::min(double(row + 1), b.y());
        if (bottom <= top)
            continue;
        double x0 = std::clamp(a.x() + (top - a.y()) * slope, 0.0, double(width));
        double x1 = std::clamp(a.x() + (bottom - a.y()) * slope, 0.0, double(width));
        if (x0 > x1)
            std::swap(x0, x1);
        const float rise = float(bottom - top) * direction;
        float *steps = m_coverageSteps.data() + std::size_t(row) * stride;
        std::uint64_t *touched = m_touched.data() + std::size_t(row) * wordsPerRow;
        const int firstColumn = int(std::floor(x0));
        // Within one pixel (a steep edge, the usual case): the pixel keeps the
        // share right of the edge's mean place, the next ones all of it.
        if (x1 <= firstColumn + 1.0) {
            const auto right = float(firstColumn + 1.0 - (x0 + x1) / 2);
            steps[firstColumn] += rise * right;
            steps[firstColumn + 1] += rise * (1.0f - right);
            column_groups::mark<groupWidth>(touched, firstColumn, firstColumn + 2);
            continue;
        }
        // Integral from the left of the share of the edge left of x: the
        // part of a pixel [c, c + 1] right of the edge is right(c + 1) - right(c).
        const double run = x1 - x0;
        const double halfInverseRun = run < 1e-9 ? 0.0 : 0.5 / run;
        const auto leftOf = [&](double x) {
            if (x <= x0)
                return 0.0;
            if (x >= x1 || run < 1e-9)
                return x - x0 - run / 2;
            return (x - x0) * (x - x0) * halfInverseRun;
        };
        const int lastColumn = int(std::ceil(x1));
        column_groups::mark<groupWidth>(touched, firstColumn, lastColumn + 1);
        // The edge starts right of the first column's left side: nothing of it lies left of there.
        double left = 0.0, previous = 0.0;
        const auto step = [&](int c) {
            const double right = leftOf(c + 1.0);
            const double share = right - left;
            steps[c] += rise * float(share - previous);
            previous = share;
            left = right;
        };
        // Where a column and both its neighbours lie within the edge's
        // run, the share grows by 1 / run from one to the next: the same
        // step for all of them, along a long shallow edge most of its columns.
        const int interiorFrom = int(std::ceil(x0)) + 1, interiorTo = int(std::floor(x1)) - 1;
        int c = firstColumn;
        for (; c <= lastColumn && c < interiorFrom; ++c)
            step(c);
        if (c <= interiorTo) {
            const float interiorStep = rise * float(1.0 / run);
            for (; c <= interiorTo; ++c)
                steps[c] += interiorStep;
            left = leftOf(c);
            previous = left - leftOf(c - 1.0);
        }
        for (; c <= lastColumn; ++c)
            step(c);
    }
}

bool CoverageFill::accumulateOutline(QSize size, const ScenePath &path, const DeviceMapping &mapping, FillBox &box)
{
    if (path.isEmpty())
        return false;
    const QRectF extent = mapping.mapRect(path.boundingRect());
    if (!std::isfinite(extent.width()) || !std::isfinite(extent.height()))
        return false;
    const int left = int(std::clamp(std::floor(extent.left()), 0.0, double(size.width())));
    const int right = int(std::clamp(std::ceil(extent.right()), 0.0, double(size.width())));
    const int top = int(std::clamp(std::floor(extent.top()), 0.0, double(size.height())));
    const int bottom = int(std::clamp(std::ceil(extent.bottom()), 0.0, double(size.height())));
    box = {left, top, right - left, bottom - top, extent};
    if (box.width <= 0 || box.height <= 0)
        return false;

    // Both stay all zero between fills: each row is cleared as it is swept.
    const std::size_t stride = coverageStride(box.width);
    const std::size_t wordsPerRow = column_groups::wordsPerRow(stride, groupWidth);
    if (m_coverageSteps.size() < stride * std::size_t(box.height))
        m_coverageSteps.resize(stride * std::size_t(box.height), 0.0f);
    if (m_touched.size() < wordsPerRow * std::size_t(box.height))
        m_touched.resize(wordsPerRow * std::size_t(box.height), 0);
    const QPointF origin(left, top);
    for (const ScenePath::Subpath &subpath : path.subpaths()) {
        const std::span<const QPointF> points = path.pointsOf(subpath);
        if (!subpath.closed || points.size() < 3)
            continue;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const QPointF a = mapping.map(points[i]) - origin;
            const QPointF b = mapping.map(points[(i + 1) % points.size()]) - origin;
            accumulateEdge(a, b, box.width, box.height);
        }
    }
    return true;
}

// The steps of the coverage fill's loops are inlined into it: called, they would
// run the plain copy of the code whatever the processor.
#define PIXEL_STEP __attribute__((always_inline))

// The coverage of a row of the box is the running sum of its steps, which
// are 0 away from the groups of columns that edges touched: run(from, to,
// covered) gets the columns between those groups, where the coverage holds,
// and group(start, covered) each group, with the coverage of its columns
// (those past the width too). Winding either way
// covers, overlapping outlines cover once. Leaves the row's steps and bits
// cleared for the next fill. Inlined, so that fillCoverage()'s copy for
// wider vectors blends with them.
template <typename Run, typename Group>
[[gnu::always_inline]] inline void CoverageFill::sweepCoverage(int row, int width, Run run, Group group)
{
    const std::size_t stride = coverageStride(width);
    const std::size_t wordsPerRow = column_groups::wordsPerRow(stride, groupWidth);
    float *steps = m_coverageSteps.data() + std::size_t(row) * stride;
    std::uint64_t *touched = m_touched.data() + std::size_t(row) * wordsPerRow;
    const auto runTo = [&](int from, int to, float sum) PIXEL_STEP {
        to = std::min(to, width);
        if (from < to)
            run(from, to, std::min(std::abs(sum), 1.0f));
    };
    float sum = 0.0f;
    int x = 0;
    for (std::size_t word = 0; word < wordsPerRow; ++word) {
        for (std::uint64_t bits = std::exchange(touched[word], 0); bits != 0; bits &= bits - 1) {
            const int start = (int(word) * column_groups::bitsPerWord + std::countr_zero(bits)) * groupWidth;
            runTo(x, start, sum);
            // The running sum through the group: each lane adds the steps of those before it.
            Float4 covered;
            std::memcpy(&covered, steps + start, sizeof covered);
            std::memset(steps + start, 0, sizeof covered);
            covered += __builtin_shufflevector(covered, Float4{}, 4, 0, 1, 2);
            covered += __builtin_shufflevector(covered, Float4{}, 4, 4, 0, 1);
            covered += sum;
            sum = covered[groupWidth - 1];
            covered = covered < 0.0f ? -covered : covered;
            group(start, covered > 1.0f ? Float4{} + 1.0f : covered);
            x = start + groupWidth;
        }
    }
    runTo(x, width, sum);
}

void CoverageFill::fill(QImage &target, const ScenePath &path, const DeviceMapping &mapping, const Paint &paint)
{
    fillCoverage(target, path, mapping, paint, std::nullopt);
}

void CoverageFill::fillOverBackground(QImage &target, const ScenePath &path, const DeviceMapping &mapping,
                                      const Paint &paint, QRgb background)
{
    fillCoverage(target, path, mapping, paint, background);
}

SONOLUME_PIXEL_LOOP void CoverageFill::fillCoverage(QImage &target, const ScenePath &path, const DeviceMapping &mapping,
                                                    const Paint &paint, std::optional<QRgb> backgroundBeneath)
{
    // Over the background every pixel is written, from what is known to lie beneath.
    const bool overBackground = backgroundBeneath.has_value();
    const QRgb background = backgroundBeneath.value_or(0);
    uchar *const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    const auto paintBackground = [&](int fromRow, int toRow, int fromColumn, int toColumn) {
        for (int y = fromRow; overBackground && y < toRow; ++y) {
            auto *row = reinterpret_cast<QRgb *>(bits + y * bytesPerLine);
            std::fill(row + fromColumn, row + toColumn, background);
        }
    };
    FillBox box;
    if (target.isNull() || !accumulateOutline(target.size(), path, mapping, box)) {
        paintBackground(0, target.height(), 0, target.width());
        return;
    }
    const int left = box.left, width = box.width;
    paintBackground(0, box.top, 0, target.width());
    paintBackground(box.top + box.height, target.height(), 0, target.width());
    const bool alongRow = paint.variesAlongRow();
    m_columnPaints.resize(std::size_t(width));
    m_columnColors.resize(std::size_t(width));
    if (alongRow) {
        for (int x = 0; x < width; ++x) {
            m_columnPaints[std::size_t(x)] = paint.at(box.extent, left + x + 0.5, 0.5);
            m_columnColors[std::size_t(x)] = pixel_blend::pixelOf(m_columnPaints[std::size_t(x)]);
        }
    }
    for (int y = 0; y < box.height; ++y) {
        const int row = box.top + y;
        paintBackground(row, row + 1, 0, left);
        paintBackground(row, row + 1, left + width, target.width());
        auto *pixels = reinterpret_cast<QRgb *>(bits + row * bytesPerLine) + left;
        const Channels rowPaint = paint.at(box.extent, 0.5, row + 0.5);
        const QRgb rowColor = pixel_blend::pixelOf(rowPaint);
        const auto blendCovered = [&](int x, float covered) PIXEL_STEP {
            const QRgb below = overBackground ? background : pixels[x];
            if (covered > wholeCoverage) {
                pixels[x] = pixel_blend::blend(alongRow ? m_columnColors[std::size_t(x)] : rowColor, below, paint.blendMode);
            } else if (covered >= leastCoverage) {
                const Channels colour = alongRow ? m_columnPaints[std::size_t(x)] : rowPaint;
                pixels[x] = pixel_blend::blendPart(colour, covered, below, paint.blendMode);
            }
        };
        // Between the groups that edges touched the coverage holds.
        const auto blendRun = [&](int from, int to, float covered) PIXEL_STEP {
            if (overBackground && covered < leastCoverage)
                return std::fill(pixels + from, pixels + to, background);
            if (covered < leastCoverage)
                return;
            if (covered > wholeCoverage && !alongRow) {
                if (overBackground)
                    return std::fill(pixels + from, pixels + to, pixel_blend::blend(rowColor, background, paint.blendMode));
                return pixel_blend::blendRun(pixels + from, to - from, rowColor, paint.blendMode);
            }
            for (int x = from; x < to; ++x)
                blendCovered(x, covered);
        };
        // The columns of a group at once, each by its own coverage.
        const auto blendGroup = [&](int start, const Float4 &covered) PIXEL_STEP {
            // The last group of the box may stick out of it: that one is
            // blended in a copy. The others straight from the row: a vector
            // read of what was just written a pixel at a time stalls.
            const int count = std::min(groupWidth, width - start);
            const bool inBox = count == groupWidth;
            std::array<QRgb, groupWidth> partial{};
            if (!overBackground && !inBox)
                std::copy_n(pixels + start, count, partial.begin());
            QRgb *group = inBox ? pixels + start : partial.data();
            PixelQuad quad = overBackground ? PixelQuad(background) : PixelQuad(group);
            const Float4 coverage = covered < leastCoverage ? Float4{} : covered;
            std::array<Float4, 4> source;
            for (std::size_t channel = 0; channel < 4; ++channel) {
                source[channel] = Float4{} + rowPaint[channel];
                for (int lane = 0; alongRow && lane < count; ++lane)
                    source[channel][lane] = m_columnPaints[std::size_t(start + lane)][channel];
                source[channel] *= coverage;
            }
            quad.blend(source, coverage, paint.blendMode);
            quad.store(group);
            if (!inBox)
                std::copy_n(partial.begin(), count, pixels + start);
        };
        sweepCoverage(y, width, blendRun, blendGroup);
    }
}
