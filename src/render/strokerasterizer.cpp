// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/strokerasterizer.h"

#include "render/columngroups.h"
#include "render/pixelloop.h"
#include "render/pixelplanes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <numbers>
#include <utility>

#if defined(__SSE__)
#include <immintrin.h>
#endif

using pixel_blend::Channels;

namespace {

// Eight columns of a row at once, through the compiler's portable vector
// types: the distance pass and the composite are the hot loops of every
// waveform style, one AVX vector wide (two SSE vectors on older
// processors). Rows are contiguous in memory, as in the image, so both
// passes stream.
constexpr int lanes = StrokeRasterizer::groupWidth;
using Floats = float __attribute__((vector_size(4 * lanes)));

// Signed: the processor converts between floats and signed integers in
// one instruction, and unsigned ones in several.
using Ints = int __attribute__((vector_size(4 * lanes)));
using Mask = Ints; // a comparison's lanes: all bits set where true

// In place, and vectors passed by reference: a function that takes or
// returns them by value would be called differently by the copies built
// with and without AVX. Inlined, so that the vector stays in registers.
[[gnu::always_inline]] inline void takeSquareRoot(Floats &x)
{
#if defined(__SSE__)
    // A half at a time, through registers: the portable vector types have
    // no square root.
    static_assert(lanes == 8);
    using Half = float __attribute__((vector_size(16)));
    const Half low = Half(_mm_sqrt_ps(__m128(__builtin_shufflevector(x, x, 0, 1, 2, 3))));
    const Half high = Half(_mm_sqrt_ps(__m128(__builtin_shufflevector(x, x, 4, 5, 6, 7))));
    x = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
#else
    for (int lane = 0; lane < lanes; ++lane)
        x[lane] = std::sqrt(x[lane]);
#endif
}

[[gnu::always_inline]] inline bool anyLane(const Mask &mask)
{
    std::array<std::uint64_t, sizeof(Mask) / sizeof(std::uint64_t)> words;
    std::memcpy(words.data(), &mask, sizeof words);
    return std::any_of(words.begin(), words.end(), [](std::uint64_t word) { return word != 0; });
}

// A stroke's group of columns.
using PixelGroup = PixelPlanes<Floats, Ints>;

// The slant of each pixel's nearest segment rides in the lowest bits of
// its squared distance, so that the distance pass reads and writes one
// plane: a second plane costs the widest strokes a fifth of their time.
// The bits taken change a distance by less than a part in 30000.
constexpr int slantBits = 8;
constexpr int slantMask = (1 << slantBits) - 1;
// Steps of the slant's inverse, from 1 (level or upright) to the square
// root of 2 (45 degrees).
constexpr float slantStep = (std::numbers::sqrt2_v<float> - 1.0f) / slantMask;

int slantCode(float inverseSlant)
{
    return std::clamp(int(std::lround((inverseSlant - 1.0f) / slantStep)), 0, slantMask);
}

// Vectors by reference and inlined, as takeSquareRoot.
[[gnu::always_inline]] inline void packSlant(Floats &d2, int code)
{
    d2 = Floats((Ints(d2) & ~slantMask) | code);
}

[[gnu::always_inline]] inline void unpackInverseSlant(const Floats &d2, Floats &inverseSlant)
{
    inverseSlant = 1.0f + __builtin_convertvector(Ints(d2) & slantMask, Floats) * slantStep;
}

// The first and the last pixel whose centre lies within reach of the span
// low..high: farther ones are beyond every layer's coverage. Inlined, as
// takeSquareRoot.
[[gnu::always_inline]] inline int firstCentreWithin(float low, float reach)
{
    return int(std::ceil(low - reach - 0.5f));
}

[[gnu::always_inline]] inline int lastCentreWithin(float high, float reach)
{
    return int(std::floor(high + reach - 0.5f));
}

} // namespace

void StrokeRasterizer::prepare(int width, int height, float reach)
{
    if (width != m_width || height != m_height || reach != m_reach) {
        m_width = width;
        m_height = height;
        m_reach = reach;
        m_groups = (width + lanes - 1) / lanes;
        m_stride = m_groups * lanes;
        m_distance2.assign(std::size_t(lanes) * std::size_t(height), reach * reach);
        m_rowsReached.assign(column_groups::wordsPerRow(std::size_t(height), 1), 0);
    }
}

void StrokeRasterizer::stroke(QImage &target, const ScenePath &path, const DeviceMapping &mapping, LineCap cap,
                              std::span<const StrokeLayer> layers)
{
    if (path.isEmpty() || layers.empty() || target.isNull())
        return;
    std::array<StrokeLayer, maxLayers> drawn{};
    const std::size_t count = std::min(layers.size(), maxLayers);
    double largest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        drawn[i] = {std::max(layers[i].halfWidth, thinnestHalfWidth), layers[i].paint};
        largest = std::max(largest, drawn[i].halfWidth);
    }
    layers = std::span(drawn).first(count);
    m_sharedWidths = false;
    for (std::size_t i = count; i-- > 0;) {
        const bool shared = i + 1 < count && drawn[i + 1].halfWidth == drawn[i].halfWidth;
        m_runEnd[i] = shared ? m_runEnd[i + 1] : i + 1;
        m_sharedWidths = m_sharedWidths || shared;
    }
    prepare(target.width(), target.height(), float(largest + 0.5));

    QRectF extent = mapping.mapRect(path.boundingRect());
    const QPointF shift = largest <= thinnestHalfWidth ? hairlineShift(extent) : QPointF();
    extent.translate(shift);
    const auto place = [&](QPointF p) { return mapping.map(p) + shift; };
    m_segments.clear();
    for (const ScenePath::Subpath &subpath : path.subpaths()) {
        const std::span<const QPointF> points = path.pointsOf(subpath);
        const bool butt = cap == LineCap::butt && !subpath.closed;
        if (points.size() == 1) {
            if (!butt)
                addSegment(place(points[0]), place(points[0]), false, false);
            continue;
        }
        const std::size_t last = points.size() - 1;
        for (std::size_t i = 0; i < last; ++i)
            addSegment(place(points[i]), place(points[i + 1]), butt && i == 0, butt && i + 1 == last);
        if (subpath.closed)
            addSegment(place(points[last]), place(points[0]), false, false);
    }
    if (m_segments.empty())
        return;
    sortIntoGroups();
    paintColumns(extent, layers);
    paintRows(extent, layers);
    drawGroups(target, layers);
}

QPointF StrokeRasterizer::hairlineShift(QRectF extent)
{
    const auto toCentre = [](double at) { return std::floor(at) + 0.5 - at; };
    return {extent.width() == 0 ? toCentre(extent.left()) : 0.0, extent.height() == 0 ? toCentre(extent.top()) : 0.0};
}

void StrokeRasterizer::addSegment(QPointF a, QPointF b, bool buttStart, bool buttEnd)
{
    Segment segment;
    segment.ax = float(a.x());
    segment.ay = float(a.y());
    segment.dx = float(b.x() - a.x());
    segment.dy = float(b.y() - a.y());
    const float dx = segment.dx, dy = segment.dy;
    const float length2 = dx * dx + dy * dy;
    segment.inverseLength2 = length2 > 0.0f ? 1.0f / length2 : 0.0f;
    // The slant's inverse: the length over the larger of the two extents (a
    // point is round, level either way).
    const float largerExtent = std::max(std::abs(dx), std::abs(dy));
    segment.slant = slantCode(largerExtent > 0.0f ? std::sqrt(length2) / largerExtent : 1.0f);
    // Square ends leave what lies beyond the path's first or last point uncovered.
    segment.lowest = buttStart ? 0.0f : -HUGE_VALF;
    segment.highest = buttEnd ? 1.0f : HUGE_VALF;

    const float reach = m_reach;
    // Rows and columns whose pixel centres lie within reach of the segment's box.
    segment.firstRow = std::max(0, firstCentreWithin(std::min(segment.ay, segment.ay + dy), reach));
    segment.lastRow = std::min(m_height - 1, lastCentreWithin(std::max(segment.ay, segment.ay + dy), reach));
    const int firstColumn = std::max(0, firstCentreWithin(std::min(segment.ax, segment.ax + dx), reach));
    const int endColumn = std::min(m_width, lastCentreWithin(std::max(segment.ax, segment.ax + dx), reach) + 1);
    if (segment.firstRow > segment.lastRow || firstColumn >= endColumn)
        return;
    segment.firstGroup = firstColumn / lanes;
    segment.lastGroup = (endColumn - 1) / lanes;
    m_segments.push_back(segment);
}

// A counting sort: each group's segments stay in the path's order.
void StrokeRasterizer::sortIntoGroups()
{
    m_groupStart.assign(std::size_t(m_groups) + 1, 0);
    for (const Segment &segment : m_segments) {
        for (int group = segment.firstGroup; group <= segment.lastGroup; ++group)
            ++m_groupStart[std::size_t(group) + 1];
    }
    std::partial_sum(m_groupStart.begin(), m_groupStart.end(), m_groupStart.begin());
    m_groupSegments.resize(std::size_t(m_groupStart.back()));
    // Each group's start moves on as its segments are placed, to where the next group starts.
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        for (int group = m_segments[i].firstGroup; group <= m_segments[i].lastGroup; ++group)
            m_groupSegments[std::size_t(m_groupStart[std::size_t(group)]++)] = int(i);
    }
    std::shift_right(m_groupStart.begin(), m_groupStart.end(), 1);
    m_groupStart.front() = 0;
}

SONOLUME_PIXEL_LOOP void StrokeRasterizer::paintColumns(QRectF extent, std::span<const StrokeLayer> layers)
{
    m_columnPlanes.resize(paintSlots * 4 * std::size_t(m_stride));
    const unsigned stroke = ++m_strokeCount;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const StrokeLayer &layer = layers[i];
        m_layerPlanes[i] = nullptr;
        if (!layer.paint.variesAlongRow())
            continue;
        const std::span<const QRgb> samples = layer.paint.shader->ramp();
        const auto madeFrom = [&](const ColumnPaintSource &source) {
            return source.lastUse != stroke && std::equal(samples.begin(), samples.end(), source.ramp.begin(), source.ramp.end()) &&
                   source.alpha == layer.paint.alpha && source.left == extent.left() && source.width == extent.width() &&
                   source.columns == m_width;
        };
        auto slot = std::find_if(m_columnSources.begin(), m_columnSources.end(), madeFrom);
        const bool made = slot != m_columnSources.end();
        if (!made) {
            // The slot least recently used, never one of this stroke's.
            slot = std::min_element(m_columnSources.begin(), m_columnSources.end(),
                                    [](const ColumnPaintSource &a, const ColumnPaintSource &b) { return a.lastUse < b.lastUse; });
        }
        slot->lastUse = stroke;
        float *planes = m_columnPlanes.data() + std::size_t(slot - m_columnSources.begin()) * 4 * std::size_t(m_stride);
        m_layerPlanes[i] = planes;
        if (made)
            continue;
        slot->ramp.assign(samples.begin(), samples.end());
        slot->alpha = layer.paint.alpha;
        slot->left = extent.left();
        slot->width = extent.width();
        slot->columns = m_width;
        for (int x = 0; x < m_width; ++x) {
            const Channels paint = layer.paint.at(extent, x + 0.5, 0.5);
            for (std::size_t channel = 0; channel < 4; ++channel)
                planes[channel * std::size_t(m_stride) + std::size_t(x)] = paint[channel];
        }
    }
}

void StrokeRasterizer::paintRows(QRectF extent, std::span<const StrokeLayer> layers)
{
    m_rowPaints.resize(layers.size() * std::size_t(m_height));
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (m_layerPlanes[i])
            continue;
        for (int y = 0; y < m_height; ++y)
            m_rowPaints[i * std::size_t(m_height) + std::size_t(y)] = layers[i].paint.at(extent, 0.5, y + 0.5);
    }
}

// The distances of a group of columns to a segment, on the rows within
// reach of the part of it over the group. Square ends are tested only on
// the first and last segments of an open path with square caps. Inlined
// into drawGroups(), so that its copy for wider vectors measures with them.
template <bool squareEnds>
[[gnu::always_inline]] inline void StrokeRasterizer::addDistances(const Segment &segment, int x)
{
    const float ax = segment.ax, ay = segment.ay, dx = segment.dx, dy = segment.dy;
    const float reach = m_reach;
    int firstRow = segment.firstRow, lastRow = segment.lastRow;
    if (std::abs(dx) > 1e-6f) {
        float t0 = (float(x) + 0.5f - reach - ax) / dx;
        float t1 = (float(x + lanes) - 0.5f + reach - ax) / dx;
        if (t0 > t1)
            std::swap(t0, t1);
        t0 = std::clamp(t0, 0.0f, 1.0f);
        t1 = std::clamp(t1, 0.0f, 1.0f);
        const float y0 = ay + t0 * dy, y1 = ay + t1 * dy;
        firstRow = std::max(firstRow, firstCentreWithin(std::min(y0, y1), reach));
        lastRow = std::min(lastRow, lastCentreWithin(std::max(y0, y1), reach));
    }
    if (firstRow > lastRow)
        return;
    column_groups::mark<1>(m_rowsReached.data(), firstRow, lastRow + 1);

    const float inverseLength2 = segment.inverseLength2;
    const Floats columnCentres = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f};
    const Floats px = columnCentres + (float(x) - ax);
    for (int y = firstRow; y <= lastRow; ++y) {
        const float py = float(y) + 0.5f - ay;
        const Floats t = (px * dx + py * dy) * inverseLength2;
        const Floats u = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const Floats ex = px - u * dx, ey = py - u * dy;
        Floats d2 = ex * ex + ey * ey;
        packSlant(d2, segment.slant);
        if constexpr (squareEnds)
            d2 = (t < segment.lowest) | (t > segment.highest) ? HUGE_VALF : d2;
        float *cell = m_distance2.data() + std::size_t(y) * lanes;
        Floats kept;
        std::memcpy(&kept, cell, sizeof kept);
        kept = d2 < kept ? d2 : kept;
        std::memcpy(cell, &kept, sizeof kept);
    }
}

// The layers blended over one row of a group of columns by its distances,
// which it leaves untouched for the next group.
template <bool sharedWidths>
[[gnu::always_inline]] inline void StrokeRasterizer::blendRow(TargetRows target, int x, int y,
                                                              std::span<const StrokeLayer> layers)
{
    const float reach2 = m_reach * m_reach;
    float *cell = m_distance2.data() + std::size_t(y) * lanes;
    Floats d2;
    std::memcpy(&d2, cell, sizeof d2);
    const Floats untouched = Floats{} + reach2;
    std::memcpy(cell, &untouched, sizeof untouched);
    if (!anyLane(d2 < reach2))
        return;
    // Beyond the reach every layer's coverage is 0, which leaves a pixel as it was.
    Floats d = d2;
    takeSquareRoot(d);
    // Distances across the column (or the row) rather than across the line.
    Floats inverseSlant;
    unpackInverseSlant(d2, inverseSlant);
    const Floats across = d * inverseSlant;
    auto *pixels = reinterpret_cast<QRgb *>(target.bits + y * target.bytesPerLine) + x;
    // The last group of a row may stick out of the image.
    const int count = std::min(lanes, m_width - x);
    std::array<QRgb, lanes> spare{};
    QRgb *group = pixels;
    if (count < lanes) {
        std::copy_n(pixels, count, spare.begin());
        group = spare.data();
    }
    PixelGroup under(group);
    const auto blendLayer = [&](std::size_t i, const Floats &coverage) {
        const float *planes = m_layerPlanes[i];
        const Channels row = planes ? Channels{} : m_rowPaints[i * std::size_t(m_height) + std::size_t(y)];
        std::array<Floats, 4> source;
        for (std::size_t channel = 0; channel < 4; ++channel) {
            Floats plane = Floats{} + row[channel];
            if (planes)
                std::memcpy(&plane, planes + channel * std::size_t(m_stride) + std::size_t(x), sizeof plane);
            source[channel] = plane * coverage;
        }
        under.blend(source, coverage, layers[i].paint.blendMode);
    };
    for (std::size_t i = 0; i < layers.size();) {
        const Floats halfWidth = float(layers[i].halfWidth) * inverseSlant;
        Floats coverage = halfWidth - across + 0.5f;
        coverage = coverage > 1.0f ? 1.0f : coverage;
        coverage = coverage < 0.0f ? 0.0f : coverage;
        const std::size_t end = sharedWidths ? m_runEnd[i] : i + 1;
        if (end == i + 1) {
            blendLayer(i, coverage);
        } else {
            // Layers of one width (a glow and a core both drawn a pixel wide)
            // cover each pixel alike and are blended as one: the core over
            // the glows by parts would light a line split between two rows
            // more than one lying on a row.
            const PixelGroup before = under;
            for (std::size_t k = i; k < end; ++k)
                blendLayer(k, Floats{} + 1.0f);
            for (std::size_t channel = 0; channel < 4; ++channel)
                under.planes[channel] = before.planes[channel] + (under.planes[channel] - before.planes[channel]) * coverage;
        }
        i = end;
    }
    under.store(group);
    if (count < lanes)
        std::copy_n(spare.begin(), count, pixels);
}

// Blends the layers over a group of columns on the rows that segments
// reached: the others hold no distance. Inlined into drawGroups(), as
// addDistances().
template <bool sharedWidths>
[[gnu::always_inline]] inline void StrokeRasterizer::composite(TargetRows target, int x,
                                                               std::span<const StrokeLayer> layers)
{
    for (std::size_t word = 0; word < m_rowsReached.size(); ++word) {
        for (std::uint64_t reached = std::exchange(m_rowsReached[word], 0); reached != 0; reached &= reached - 1) {
            const int y = int(word) * column_groups::bitsPerWord + std::countr_zero(reached);
            blendRow<sharedWidths>(target, x, y, layers);
        }
    }
}

// A group of columns at a time: its distances to the segments that reach
// it, then the layers blended by them. The group's distances stay in the
// nearest cache throughout.
SONOLUME_PIXEL_LOOP void StrokeRasterizer::drawGroups(QImage &image, std::span<const StrokeLayer> layers)
{
    const TargetRows target{image.bits(), image.bytesPerLine()};
    for (int group = 0; group < m_groups; ++group) {
        const int begin = m_groupStart[std::size_t(group)], end = m_groupStart[std::size_t(group) + 1];
        if (begin == end)
            continue;
        const int x = group * lanes;
        for (int k = begin; k < end; ++k) {
            const Segment &segment = m_segments[std::size_t(m_groupSegments[std::size_t(k)])];
            if (segment.endsSquare())
                addDistances<true>(segment, x);
            else
                addDistances<false>(segment, x);
        }
        if (m_sharedWidths)
            composite<true>(target, x, layers);
        else
            composite<false>(target, x, layers);
    }
}
