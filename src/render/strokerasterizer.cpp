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

bool anyLane(const Mask &mask)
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

} // namespace

void StrokeRasterizer::prepare(int width, int height, float reach)
{
    if (width != m_width || height != m_height || reach != m_reach) {
        m_width = width;
        m_height = height;
        m_reach = reach;
        m_stride = (width + lanes - 1) / lanes * lanes;
        m_wordsPerRow = int(column_groups::wordsPerRow(std::size_t(m_stride), groupWidth));
        m_distance2.assign(std::size_t(m_stride) * std::size_t(height), reach * reach);
        m_touched.assign(std::size_t(m_wordsPerRow) * std::size_t(height), 0);
    }
}

void StrokeRasterizer::stroke(QImage &target, const ScenePath &path, const DeviceMapping &mapping, LineCap cap,
                              std::span<const StrokeLayer> layers)
{
    if (path.isEmpty() || layers.empty() || target.isNull())
        return;
    double largest = 0;
    for (const StrokeLayer &layer : layers)
        largest = std::max(largest, layer.halfWidth);
    prepare(target.width(), target.height(), float(largest + 0.5));

    for (const ScenePath::Subpath &subpath : path.subpaths()) {
        const std::span<const QPointF> points = path.pointsOf(subpath);
        const bool butt = cap == LineCap::butt && !subpath.closed;
        if (points.size() == 1) {
            if (!butt)
                addSegment(mapping.map(points[0]), mapping.map(points[0]));
            continue;
        }
        const std::size_t last = points.size() - 1;
        for (std::size_t i = 0; i < last; ++i) {
            const bool squareStart = butt && i == 0, squareEnd = butt && i + 1 == last;
            if (squareStart || squareEnd)
                addSquareEndedSegment(mapping.map(points[i]), mapping.map(points[i + 1]), squareStart, squareEnd);
            else
                addSegment(mapping.map(points[i]), mapping.map(points[i + 1]));
        }
        if (subpath.closed)
            addSegment(mapping.map(points[last]), mapping.map(points[0]));
    }

    const QRectF bounds = path.boundingRect();
    composite(target, mapping.mapRect(bounds), layers);
}

// Most segments join others at both ends: only the first and last of an
// open path with square ends need the test for what lies beyond them.
// Its own copies per processor, rather than inlined into copies of its
// callers: whether the compiler inlines it depends on the optimisation
// level. Defined before its callers: the compiler ignores the copies of a
// template that was used before.
template <bool squareEnds>
SONOLUME_PIXEL_LOOP void StrokeRasterizer::addSegmentDistances(QPointF a, QPointF b, bool buttStart, bool buttEnd)
{
    const auto ax = float(a.x()), ay = float(a.y());
    const auto dx = float(b.x() - a.x()), dy = float(b.y() - a.y());
    const float length2 = dx * dx + dy * dy;
    const float inverseLength2 = length2 > 0.0f ? 1.0f / length2 : 0.0f;
    // The slant's inverse: the length over the larger of the two extents (a
    // point is round, level either way).
    const float largerExtent = std::max(std::abs(dx), std::abs(dy));
    const int slant = slantCode(largerExtent > 0.0f ? std::sqrt(length2) / largerExtent : 1.0f);
    const float reach = m_reach;
    // Square ends leave what lies beyond the path's first or last point uncovered.
    const float lowest = buttStart ? 0.0f : -HUGE_VALF;
    const float highest = buttEnd ? 1.0f : HUGE_VALF;
    const Floats columnCentres = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f};
    const bool slanted = std::abs(dy) > 1e-6f;
    const float inverseDy = slanted ? 1.0f / dy : 0.0f;

    const int firstRow = std::max(0, int(std::floor(std::min(ay, ay + dy) - reach)));
    const int lastRow = std::min(m_height - 1, int(std::ceil(std::max(ay, ay + dy) + reach)));
    // A segment whose padded box is a couple of vectors wide visits the
    // whole box in every row: finding each row's part would cost more than
    // it saves, unless the segment is steep, when each row's part is far
    // narrower.
    const bool narrow = std::abs(dx) + 2 * reach <= 2 * lanes && std::abs(dy) <= 2 * std::abs(dx);
    for (int y = firstRow; y <= lastRow; ++y) {
        const float cy = float(y) + 0.5f;
        // The part of the segment within reach of this row bounds the columns to visit.
        float t0 = 0.0f, t1 = 1.0f;
        if (!narrow && slanted) {
            t0 = std::clamp((cy - reach - ay) * inverseDy, 0.0f, 1.0f);
            t1 = std::clamp((cy + reach - ay) * inverseDy, 0.0f, 1.0f);
            if (t0 > t1)
                std::swap(t0, t1);
        } else if (!narrow && std::abs(cy - ay) >= reach) {
            continue;
        }
        const float x0 = ax + t0 * dx, x1 = ax + t1 * dx;
        const int firstColumn = std::max(0, int(std::ceil(std::min(x0, x1) - reach - 0.5f))) / lanes * lanes;
        const int endColumn = std::min(m_width, int(std::floor(std::max(x0, x1) + reach - 0.5f)) + 1);
        if (firstColumn >= endColumn)
            continue;

        float *row = m_distance2.data() + std::size_t(y) * std::size_t(m_stride);
        const float py = cy - ay;
        // Whole vectors: the columns up to the end of the last one get true distances too.
        for (int x = firstColumn; x < endColumn; x += lanes) {
            const Floats px = columnCentres + (float(x) - ax);
            const Floats t = (px * dx + py * dy) * inverseLength2;
            const Floats u = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const Floats ex = px - u * dx, ey = py - u * dy;
            Floats d2 = ex * ex + ey * ey;
            packSlant(d2, slant);
            if constexpr (squareEnds)
                d2 = (t < lowest) | (t > highest) ? HUGE_VALF : d2;
            Floats kept;
            std::memcpy(&kept, row + x, sizeof kept);
            kept = d2 < kept ? d2 : kept;
            std::memcpy(row + x, &kept, sizeof kept);
        }
        column_groups::mark<groupWidth>(m_touched.data() + std::size_t(y) * std::size_t(m_wordsPerRow), firstColumn,
                                          endColumn);
    }
}

void StrokeRasterizer::addSegment(QPointF a, QPointF b)
{
    addSegmentDistances<false>(a, b, false, false);
}

void StrokeRasterizer::addSquareEndedSegment(QPointF a, QPointF b, bool buttStart, bool buttEnd)
{
    addSegmentDistances<true>(a, b, buttStart, buttEnd);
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

SONOLUME_PIXEL_LOOP void StrokeRasterizer::composite(QImage &target, QRectF extent, std::span<const StrokeLayer> layers)
{
    // Paints that change along a row are looked up once per column, not per pixel.
    paintColumns(extent, layers);
    struct LayerPaint {
        float halfWidth;
        BlendMode mode;
        const float *planes; // null where the paint is the same along a row
        Channels row;
    };
    const std::size_t layerCount = layers.size();
    const std::size_t planeStride = std::size_t(m_stride);
    std::array<LayerPaint, maxLayers> paints{};
    for (std::size_t i = 0; i < layerCount; ++i) {
        paints[i] = {float(layers[i].halfWidth), layers[i].paint.blendMode, m_layerPlanes[i], Channels{}};
    }

    const float reach2 = m_reach * m_reach;
    uchar *const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    for (int y = 0; y < m_height; ++y) {
        std::uint64_t *words = m_touched.data() + std::size_t(y) * std::size_t(m_wordsPerRow);
        if (std::all_of(words, words + m_wordsPerRow, [](std::uint64_t word) { return word == 0; }))
            continue;
        float *row = m_distance2.data() + std::size_t(y) * planeStride;
        auto *pixels = reinterpret_cast<QRgb *>(bits + y * bytesPerLine);
        for (std::size_t i = 0; i < layerCount; ++i) {
            if (!paints[i].planes)
                paints[i].row = layers[i].paint.at(extent, 0.5, y + 0.5);
        }
        for (int word = 0; word < m_wordsPerRow; ++word) {
            for (std::uint64_t touched = std::exchange(words[word], 0); touched != 0; touched &= touched - 1) {
                const int x = (word * column_groups::bitsPerWord + std::countr_zero(touched)) * lanes;
                Floats d2;
                std::memcpy(&d2, row + x, sizeof d2);
                const Floats untouched = Floats{} + reach2;
                std::memcpy(row + x, &untouched, sizeof untouched);
                if (!anyLane(d2 < reach2))
                    continue;
                // Beyond the reach every layer's coverage is 0, which leaves a pixel as it was.
                Floats d = d2;
                takeSquareRoot(d);
                // Distances across the column (or the row) rather than across the line.
                Floats inverseSlant;
                unpackInverseSlant(d2, inverseSlant);
                const Floats across = d * inverseSlant;
                // The last group of a row may stick out of the image.
                const int count = std::min(lanes, m_width - x);
                std::array<QRgb, lanes> spare{};
                QRgb *group = pixels + x;
                if (count < lanes) {
                    std::copy_n(pixels + x, count, spare.begin());
                    group = spare.data();
                }
                PixelGroup under(group);
                for (std::size_t i = 0; i < layerCount; ++i) {
                    const LayerPaint &paint = paints[i];
                    const Floats halfWidth = paint.halfWidth * inverseSlant;
                    const Floats width = halfWidth + halfWidth;
                    const Floats most = width > 1.0f ? 1.0f : width;
                    Floats coverage = halfWidth - across + 0.5f;
                    coverage = coverage > most ? most : coverage;
                    coverage = coverage < 0.0f ? 0.0f : coverage;
                    std::array<Floats, 4> source;
                    for (std::size_t channel = 0; channel < 4; ++channel) {
                        Floats plane = Floats{} + paint.row[channel];
                        if (paint.planes)
                            std::memcpy(&plane, paint.planes + channel * planeStride + std::size_t(x), sizeof plane);
                        source[channel] = plane * coverage;
                    }
                    under.blend(source, coverage, paint.mode);
                }
                under.store(group);
                if (count < lanes)
                    std::copy_n(spare.begin(), count, pixels + x);
            }
        }
    }
}
