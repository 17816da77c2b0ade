#include "render/strokerasterizer.h"

#include "render/pixelloop.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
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
constexpr int lanes = StrokeRasterizer::strokeGroupWidth;
using Floats = float __attribute__((vector_size(4 * lanes)));
constexpr int bitsPerWord = 64;

// Words per row of bits, one bit per group of columns, for rows of stride floats.
std::size_t touchedWords(std::size_t stride, int groupWidth)
{
    return (stride / std::size_t(groupWidth) + bitsPerWord - 1) / bitsPerWord;
}

// The layer's paint at a pixel centre: its colour, or its shader's ramp at
// the pixel's place in the extent (0.5 along an axis where the extent is
// flat), weighted by the layer's alpha.
// The layer's colour at the pixel centre (cx, cy) of the extent,
// premultiplied, before its alpha.
QRgb sampleAt(const StrokeLayer &layer, const QRectF &extent, double cx, double cy)
{
    if (!layer.shader)
        return layer.color;
    if (layer.shader->axis() == Shader::Axis::x)
        return layer.shader->rampAt(extent.width() > 0 ? (cx - extent.left()) / extent.width() : 0.5);
    return layer.shader->rampAt(extent.height() > 0 ? (extent.bottom() - cy) / extent.height() : 0.5);
}

Channels paintAt(const StrokeLayer &layer, const QRectF &extent, double cx, double cy)
{
    return pixel_blend::channelsOf(sampleAt(layer, extent, cx, cy)) * float(layer.alpha);
}

bool paintVariesAlongRow(const StrokeLayer &layer)
{
    return layer.shader && layer.shader->axis() == Shader::Axis::x;
}

// The pixel rows or columns a dot at centre with the reach touches: first,
// end, clamped to 0 .. size while still in floating point, so a dot far off
// the image costs nothing.
std::pair<int, int> touchedRange(double centre, double reach, int size)
{
    return {int(std::clamp(std::floor(centre - reach), 0.0, double(size))),
            int(std::clamp(std::ceil(centre + reach), 0.0, double(size)))};
}

} // namespace

void StrokeRasterizer::prepare(int width, int height, float reach)
{
    if (width != m_width || height != m_height || reach != m_reach) {
        m_width = width;
        m_height = height;
        m_reach = reach;
        m_stride = (width + lanes - 1) / lanes * lanes;
        m_wordsPerRow = int(touchedWords(std::size_t(m_stride), strokeGroupWidth));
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

void StrokeRasterizer::markTouched(int row, int begin, int end)
{
    markGroups<strokeGroupWidth>(m_touched.data() + std::size_t(row) * std::size_t(m_wordsPerRow), begin, end);
}

template <int groupWidth>
void StrokeRasterizer::markGroups(std::uint64_t *words, int begin, int end)
{
    const int first = begin / groupWidth, last = (end - 1) / groupWidth;
    if (first / bitsPerWord == last / bitsPerWord) {
        const int from = first % bitsPerWord;
        words[first / bitsPerWord] |= (~std::uint64_t(0) >> (bitsPerWord - 1 - (last - first))) << from;
        return;
    }
    for (int word = first / bitsPerWord; word <= last / bitsPerWord; ++word) {
        const int from = std::max(first - word * bitsPerWord, 0);
        const int to = std::min(last - word * bitsPerWord, bitsPerWord - 1);
        // Bits from..to, built so that no shift reaches 64.
        words[word] |= (~std::uint64_t(0) >> (bitsPerWord - 1 - (to - from))) << from;
    }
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
        // A long stretch of a row may lie where an opaque fill drawn first
        // painted already (an outline's bottom edge beneath it): those
        // pixels keep what they have, whatever their distance.
        if (m_hiding && endColumn - firstColumn > 2 * lanes && m_hidden.hidesAll(y, firstColumn, endColumn))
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
            if constexpr (squareEnds)
                d2 = (t < lowest) | (t > highest) ? HUGE_VALF : d2;
            Floats kept;
            std::memcpy(&kept, row + x, sizeof kept);
            kept = d2 < kept ? d2 : kept;
            std::memcpy(row + x, &kept, sizeof kept);
        }
        markTouched(y, firstColumn, endColumn);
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

SONOLUME_PIXEL_LOOP void StrokeRasterizer::dot(QImage &target, QPointF centre, double radius, QRgb color, double alpha, BlendMode blendMode)
{
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()) || target.isNull())
        return;
    const double reach = radius + 0.5;
    const auto [firstRow, endRow] = touchedRange(centre.y(), reach, target.height());
    // Pixels nearer than reach - 1 are covered whole: no square root for them.
    const auto reach2 = float(reach * reach);
    const float whole2 = reach > 1.0 ? float((reach - 1.0) * (reach - 1.0)) : -1.0f;
    const Channels paint = pixel_blend::channelsOf(color) * float(alpha);
    const QRgb wholePaint = pixel_blend::pixelOf(paint);
    const auto cx = float(centre.x()), cy = float(centre.y());
    uchar *const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    for (int y = firstRow; y < endRow; ++y) {
        auto *pixels = reinterpret_cast<QRgb *>(bits + y * bytesPerLine);
        const float dy = float(y) + 0.5f - cy;
        // Only the columns of this row's chord through the dot.
        const double chord = std::sqrt(std::max(reach * reach - double(dy) * double(dy), 0.0));
        const auto [firstColumn, endColumn] = touchedRange(centre.x(), chord, target.width());
        for (int x = firstColumn; x < endColumn; ++x) {
            const float dx = float(x) + 0.5f - cx;
            const float d2 = dx * dx + dy * dy;
            if (d2 >= reach2)
                continue;
            if (d2 <= whole2) {
                pixels[x] = pixel_blend::blend(wholePaint, pixels[x], blendMode);
                continue;
            }
            const float coverage = std::min(float(reach) - std::sqrt(d2), 1.0f);
            pixels[x] = pixel_blend::pixelOf(
                pixel_blend::blend(paint * coverage, pixel_blend::channelsOf(pixels[x]), coverage, blendMode));
        }
    }
}

SONOLUME_PIXEL_LOOP void StrokeRasterizer::paintColumns(QRectF extent, std::span<const StrokeLayer> layers)
{
    m_columnPlanes.resize(paintSlots * 4 * std::size_t(m_stride));
    const unsigned stroke = ++m_strokeCount;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const StrokeLayer &layer = layers[i];
        m_layerPlanes[i] = nullptr;
        if (!paintVariesAlongRow(layer))
            continue;
        const std::span<const QRgb> samples = layer.shader->ramp();
        const auto madeFrom = [&](const ColumnPaintSource &source) {
            return source.lastUse != stroke && std::equal(samples.begin(), samples.end(), source.ramp.begin(), source.ramp.end()) &&
                   source.alpha == layer.alpha && source.left == extent.left() && source.width == extent.width() &&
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
        slot->alpha = layer.alpha;
        slot->left = extent.left();
        slot->width = extent.width();
        slot->columns = m_width;
        for (int x = 0; x < m_width; ++x) {
            const Channels paint = paintAt(layer, extent, x + 0.5, 0.5);
            for (std::size_t channel = 0; channel < 4; ++channel)
                planes[channel * std::size_t(m_stride) + std::size_t(x)] = paint[channel];
        }
    }
}

namespace {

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

// Premultiplied pixels as planes of their channels, 0..255, as many at
// once as the float vectors F (and the int vectors I) have lanes.
template <typename F, typename I>
struct PixelPlanes {
    std::array<F, 4> planes; // blue, green, red, alpha

    explicit PixelPlanes(const QRgb *pixels)
    {
        I packed;
        std::memcpy(&packed, pixels, sizeof packed);
        unpack(packed);
    }
    // Every one the same pixel.
    explicit PixelPlanes(QRgb pixel) { unpack(I{} + int(pixel)); }
    void unpack(const I &packed)
    {
        for (unsigned channel = 0; channel < 4; ++channel)
            planes[channel] = __builtin_convertvector((packed >> (8 * channel)) & 0xff, F);
    }
    void store(QRgb *pixels) const
    {
        I packed{};
        for (unsigned channel = 0; channel < 4; ++channel)
            packed |= __builtin_convertvector(planes[channel] + 0.5f, I) << (8 * channel);
        std::memcpy(pixels, &packed, sizeof packed);
    }

    // paint (planes already weighted by the coverage) composited over these pixels.
    void blend(const std::array<F, 4> &paint, const F &coverage, BlendMode mode)
    {
        switch (mode) {
        case BlendMode::alpha: {
            const F keep = 1.0f - paint[pixel_blend::alphaLane] * (1.0f / 255.0f);
            for (std::size_t channel = 0; channel < 4; ++channel)
                planes[channel] = paint[channel] + planes[channel] * keep;
            break;
        }
        case BlendMode::add:
            for (std::size_t channel = 0; channel < 4; ++channel) {
                const F sum = paint[channel] + planes[channel];
                planes[channel] = sum > 255.0f ? 255.0f : sum;
            }
            break;
        case BlendMode::replace: {
            const F keep = 1.0f - coverage;
            for (std::size_t channel = 0; channel < 4; ++channel)
                planes[channel] = paint[channel] + planes[channel] * keep;
            break;
        }
        }
    }
};

// A stroke's group of columns.
using PixelGroup = PixelPlanes<Floats, Ints>;
// A fill's group of columns.
using Float4 = float __attribute__((vector_size(4 * StrokeRasterizer::fillGroupWidth)));
using Ints4 = int __attribute__((vector_size(4 * StrokeRasterizer::fillGroupWidth)));
using PixelQuad = PixelPlanes<Float4, Ints4>;

} // namespace

SONOLUME_PIXEL_LOOP void StrokeRasterizer::composite(QImage &target, QRectF extent, std::span<const StrokeLayer> layers)
{
    // Paints that change along a row are looked up once per column, not per pixel.
    paintColumns(extent, layers);
    struct LayerPaint {
        float edge; // half width + 0.5: the coverage is edge - distance, held to 0..1
        BlendMode mode;
        const float *planes; // null where the paint is the same along a row
        Channels row;
    };
    const std::size_t layerCount = layers.size();
    const std::size_t planeStride = std::size_t(m_stride);
    std::array<LayerPaint, maxLayers> paints{};
    for (std::size_t i = 0; i < layerCount; ++i) {
        paints[i] = {float(layers[i].halfWidth) + 0.5f, layers[i].blendMode, m_layerPlanes[i], Channels{}};
    }

    const float reach2 = m_reach * m_reach;
    const bool hiding = m_hiding;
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
                paints[i].row = paintAt(layers[i], extent, 0.5, y + 0.5);
        }
        for (int word = 0; word < m_wordsPerRow; ++word) {
            for (std::uint64_t touched = std::exchange(words[word], 0); touched != 0; touched &= touched - 1) {
                const int x = (word * bitsPerWord + std::countr_zero(touched)) * lanes;
                Floats d2;
                std::memcpy(&d2, row + x, sizeof d2);
                const Floats untouched = Floats{} + reach2;
                std::memcpy(row + x, &untouched, sizeof untouched);
                // Of the pixels left alone, none or some are in the group.
                const unsigned hidden = hiding ? m_hidden.groupAt(y, x, lanes) : 0u;
                if (!anyLane(d2 < reach2) || hidden == (1u << lanes) - 1)
                    continue;
                // Beyond the reach every layer's coverage is 0, which leaves a pixel as it was.
                Floats d = d2;
                takeSquareRoot(d);
                // The last group of a row may stick out of the image.
                const int count = std::min(lanes, m_width - x);
                std::array<QRgb, lanes> spare{};
                QRgb *group = pixels + x;
                if (count < lanes) {
                    std::copy_n(pixels + x, count, spare.begin());
                    group = spare.data();
                }
                std::array<QRgb, lanes> kept{};
                if (hidden != 0)
                    std::copy_n(group, lanes, kept.begin());
                PixelGroup under(group);
                for (std::size_t i = 0; i < layerCount; ++i) {
                    const LayerPaint &paint = paints[i];
                    Floats coverage = paint.edge - d;
                    coverage = coverage > 1.0f ? 1.0f : coverage;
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
                // What the opaque fill drawn first painted there stays.
                for (unsigned lane = 0; hidden != 0 && lane < unsigned(lanes); ++lane)
                    if ((hidden >> lane) & 1u)
                        group[lane] = kept[lane];
                if (count < lanes)
                    std::copy_n(spare.begin(), count, pixels + x);
            }
        }
    }
}

namespace {

// Floats per row of the fill's coverage: room for the step past the last
// column, in whole vectors.
std::size_t coverageStride(int width)
{
    constexpr int groupWidth = StrokeRasterizer::fillGroupWidth;
    return (std::size_t(width) + 2 + groupWidth - 1) / groupWidth * groupWidth;
}

// Coverage above this counts as whole.
constexpr float whole = 1.0f - 1.0f / 512.0f;

// count pixels from pixels on, covered whole by one colour.
SONOLUME_PIXEL_LOOP void blendWhole(QRgb *pixels, int count, QRgb color, BlendMode mode)
{
    // An opaque colour covers what lies beneath.
    if (mode == BlendMode::replace || (mode == BlendMode::alpha && qAlpha(color) == 255)) {
        std::fill_n(pixels, count, color);
        return;
    }
    int x = 0;
    for (; x + int(pixel_blend::lanes) <= count; x += int(pixel_blend::lanes)) {
        pixel_blend::Pixels four;
        std::memcpy(&four, pixels + x, sizeof four);
        four = pixel_blend::blend(color, four, mode);
        std::memcpy(pixels + x, &four, sizeof four);
    }
    for (; x < count; ++x)
        pixels[x] = pixel_blend::blend(color, pixels[x], mode);
}

// paint, weighted by the share covered, over a pixel it covers in part.
inline QRgb blendPart(Channels paint, float covered, QRgb below, BlendMode mode)
{
    return pixel_blend::pixelOf(pixel_blend::blend(paint * covered, pixel_blend::channelsOf(below), covered, mode));
}

} // namespace

// An edge (pixels of the fill's box) is taken in the pieces it has left of
// the box, inside it and right of it: a piece left of the box covers the
// whole row to its right, as the same piece down the box's left side
// would; a piece right of it covers nothing inside.
void StrokeRasterizer::accumulateEdge(QPointF a, QPointF b, int width, int height)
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
SONOLUME_PIXEL_LOOP void StrokeRasterizer::accumulateEdgeInBox(QPointF a, QPointF b, int width, int height)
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
    const std::size_t wordsPerRow = touchedWords(stride, fillGroupWidth);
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
        std::uint64_t *touched = m_fillTouched.data() + std::size_t(row) * wordsPerRow;
        const int firstColumn = int(std::floor(x0));
        // Within one pixel (a steep edge, the usual case): the pixel keeps the
        // share right of the edge's mean place, the next ones all of it.
        if (x1 <= firstColumn + 1.0) {
            const auto right = float(firstColumn + 1.0 - (x0 + x1) / 2);
            steps[firstColumn] += rise * right;
            steps[firstColumn + 1] += rise * (1.0f - right);
            markGroups<fillGroupWidth>(touched, firstColumn, firstColumn + 2);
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
        markGroups<fillGroupWidth>(touched, firstColumn, lastColumn + 1);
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

bool StrokeRasterizer::accumulateOutline(QSize size, const ScenePath &path, const DeviceMapping &mapping, FillBox &box)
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
    const std::size_t wordsPerRow = touchedWords(stride, fillGroupWidth);
    if (m_coverageSteps.size() < stride * std::size_t(box.height))
        m_coverageSteps.resize(stride * std::size_t(box.height), 0.0f);
    if (m_fillTouched.size() < wordsPerRow * std::size_t(box.height))
        m_fillTouched.resize(wordsPerRow * std::size_t(box.height), 0);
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
[[gnu::always_inline]] inline void StrokeRasterizer::sweepCoverage(int row, int width, Run run, Group group)
{
    const std::size_t stride = coverageStride(width);
    const std::size_t wordsPerRow = touchedWords(stride, fillGroupWidth);
    float *steps = m_coverageSteps.data() + std::size_t(row) * stride;
    std::uint64_t *touched = m_fillTouched.data() + std::size_t(row) * wordsPerRow;
    const auto runTo = [&](int from, int to, float sum) PIXEL_STEP {
        to = std::min(to, width);
        if (from < to)
            run(from, to, std::min(std::abs(sum), 1.0f));
    };
    float sum = 0.0f;
    int x = 0;
    for (std::size_t word = 0; word < wordsPerRow; ++word) {
        for (std::uint64_t bits = std::exchange(touched[word], 0); bits != 0; bits &= bits - 1) {
            const int start = (int(word) * bitsPerWord + std::countr_zero(bits)) * fillGroupWidth;
            runTo(x, start, sum);
            // The running sum through the group: each lane adds the steps of those before it.
            Float4 covered;
            std::memcpy(&covered, steps + start, sizeof covered);
            std::memset(steps + start, 0, sizeof covered);
            covered += __builtin_shufflevector(covered, Float4{}, 4, 0, 1, 2);
            covered += __builtin_shufflevector(covered, Float4{}, 4, 4, 0, 1);
            covered += sum;
            sum = covered[fillGroupWidth - 1];
            covered = covered < 0.0f ? -covered : covered;
            group(start, covered > 1.0f ? Float4{} + 1.0f : covered);
            x = start + fillGroupWidth;
        }
    }
    runTo(x, width, sum);
}

void StrokeRasterizer::fill(QImage &target, const ScenePath &path, const DeviceMapping &mapping, const StrokeLayer &layer)
{
    fillCoverage(target, path, mapping, layer, FillPass::normal);
}

void StrokeRasterizer::fillOverBackground(QImage &target, const ScenePath &path, const DeviceMapping &mapping,
                                          const StrokeLayer &layer, QRgb background)
{
    fillCoverage(target, path, mapping, layer, FillPass::overBackground, background);
}

void StrokeRasterizer::fillOpaqueFirst(QImage &target, const ScenePath &path, const DeviceMapping &mapping,
                                       const StrokeLayer &layer)
{
    m_hidden.reset(target.size());
    m_deferred.clear();
    m_deferredMode = layer.blendMode;
    m_hiding = false;
    fillCoverage(target, path, mapping, layer, FillPass::opaqueFirst);
    m_hiding = true;
}

void StrokeRasterizer::fillUnhidden(QImage &target, QRgb color)
{
    fillShown(target, color, target.rect());
}

void StrokeRasterizer::fillShown(QImage &target, QRgb color, const QRect &pixels)
{
    uchar *const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(bits + y * bytesPerLine);
        const auto paint = [&](int from, int to) { std::fill(row + from, row + to, color); };
        if (m_hiding)
            m_hidden.forEachShownRun(y, pixels.left(), pixels.right() + 1, paint);
        else
            paint(pixels.left(), pixels.right() + 1);
    }
}

SONOLUME_PIXEL_LOOP void StrokeRasterizer::finishOpaqueFill(QImage &target)
{
    uchar *const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    for (const DeferredPixel &part : m_deferred) {
        QRgb &pixel = reinterpret_cast<QRgb *>(bits + part.row * bytesPerLine)[part.column];
        pixel = blendPart(part.paint, part.covered, pixel, m_deferredMode);
    }
    m_deferred.clear();
    m_hiding = false;
}

SONOLUME_PIXEL_LOOP void StrokeRasterizer::fillCoverage(QImage &target, const ScenePath &path, const DeviceMapping &mapping,
                                                        const StrokeLayer &layer, FillPass pass, QRgb background)
{
    const bool opaqueFirst = pass == FillPass::opaqueFirst;
    // Over the background every pixel is written, from what is known to lie beneath.
    const bool overBackground = pass == FillPass::overBackground;
    uchar *const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    const auto paintBackground = [&](int fromRow, int toRow, int fromColumn, int toColumn) {
        if (overBackground)
            fillShown(target, background, QRect(QPoint(fromColumn, fromRow), QPoint(toColumn - 1, toRow - 1)));
    };
    FillBox box;
    if (target.isNull() || !accumulateOutline(target.size(), path, mapping, box)) {
        paintBackground(0, target.height(), 0, target.width());
        return;
    }
    const int left = box.left, width = box.width;
    paintBackground(0, box.top, 0, target.width());
    paintBackground(box.top + box.height, target.height(), 0, target.width());
    const bool alongRow = paintVariesAlongRow(layer);
    m_columnPaints.resize(std::size_t(width));
    m_columnColors.resize(std::size_t(width));
    if (alongRow) {
        for (int x = 0; x < width; ++x) {
            m_columnPaints[std::size_t(x)] = paintAt(layer, box.extent, left + x + 0.5, 0.5);
            m_columnColors[std::size_t(x)] = pixel_blend::pixelOf(m_columnPaints[std::size_t(x)]);
        }
    }
    const bool hiding = m_hiding;
    for (int y = 0; y < box.height; ++y) {
        const int row = box.top + y;
        paintBackground(row, row + 1, 0, left);
        paintBackground(row, row + 1, left + width, target.width());
        auto *pixels = reinterpret_cast<QRgb *>(bits + row * bytesPerLine) + left;
        const Channels rowPaint = paintAt(layer, box.extent, 0.5, row + 0.5);
        const QRgb rowColor = pixel_blend::pixelOf(rowPaint);
        const auto blendCovered = [&](int x, float covered) PIXEL_STEP {
            const QRgb below = overBackground ? background : pixels[x];
            if (covered > whole) {
                pixels[x] = pixel_blend::blend(alongRow ? m_columnColors[std::size_t(x)] : rowColor, below, layer.blendMode);
                if (opaqueFirst)
                    m_hidden.hide(row, left + x);
            } else if (covered >= 1.0f / 512.0f) {
                const Channels paint = alongRow ? m_columnPaints[std::size_t(x)] : rowPaint;
                if (opaqueFirst)
                    m_deferred.push_back({row, left + x, covered, paint});
                else
                    pixels[x] = blendPart(paint, covered, below, layer.blendMode);
            }
        };
        // The columns of a group at once, each by its own coverage.
        const auto blendGroup = [&](int start, int count, const Float4 &covered, unsigned kept) PIXEL_STEP {
            const Float4 coverage = covered < 1.0f / 512.0f ? Float4{} : covered;
            // Straight from the row unless the group sticks out of the box:
            // a vector read of what was just written a pixel at a time stalls.
            const bool inBox = count == fillGroupWidth;
            std::array<QRgb, fillGroupWidth> partial{};
            if (!overBackground && !inBox)
                std::copy_n(pixels + start, count, partial.begin());
            PixelQuad quad = overBackground ? PixelQuad(background) : PixelQuad(inBox ? pixels + start : partial.data());
            std::array<Float4, 4> source;
            for (std::size_t channel = 0; channel < 4; ++channel) {
                source[channel] = Float4{} + rowPaint[channel];
                for (int lane = 0; alongRow && lane < count; ++lane)
                    source[channel][lane] = m_columnPaints[std::size_t(start + lane)][channel];
                source[channel] *= coverage;
            }
            quad.blend(source, coverage, layer.blendMode);
            if (inBox && kept == 0)
                return quad.store(pixels + start);
            std::array<QRgb, fillGroupWidth> blended;
            quad.store(blended.data());
            for (int lane = 0; lane < count; ++lane)
                if (!((kept >> lane) & 1u))
                    pixels[start + lane] = blended[std::size_t(lane)];
        };
        const auto blendRun = [&](int from, int to, float covered) PIXEL_STEP {
            if (overBackground && covered < 1.0f / 512.0f) {
                std::fill(pixels + from, pixels + to, background);
            } else if (covered > whole && !alongRow) {
                if (overBackground)
                    std::fill(pixels + from, pixels + to, pixel_blend::blend(rowColor, background, layer.blendMode));
                else
                    blendWhole(pixels + from, to - from, rowColor, layer.blendMode);
                if (opaqueFirst)
                    m_hidden.hide(row, left + from, left + to);
            } else {
                for (int x = from; x < to; ++x)
                    blendCovered(x, covered);
            }
        };
        sweepCoverage(
            y, width,
            [&](int from, int to, float covered) PIXEL_STEP {
                if (covered < 1.0f / 512.0f && !overBackground)
                    return;
                if (!hiding)
                    return blendRun(from, to, covered);
                m_hidden.forEachShownRun(row, left + from, left + to,
                                         [&](int shownFrom, int shownTo) { blendRun(shownFrom - left, shownTo - left, covered); });
            },
            [&](int start, const Float4 &covered) PIXEL_STEP {
                const int count = std::min(fillGroupWidth, width - start);
                // The columns left alone: past the box, or hidden by an opaque fill drawn first.
                unsigned kept = (0xfu << count) & 0xfu;
                if (hiding)
                    kept |= m_hidden.groupAt(row, left + start, count);
                if (kept == 0xfu)
                    return;
                // The opaque fill drawn first keeps account of each pixel it covers.
                if (opaqueFirst) {
                    for (int lane = 0; lane < count; ++lane)
                        blendCovered(start + lane, covered[lane]);
                    return;
                }
                blendGroup(start, count, covered, kept);
            });
    }
}

namespace {

// How much of the pixel [index, index + 1] lies within [from, to].
float overlap(int index, double from, double to)
{
    return float(std::clamp(std::min(to, index + 1.0) - std::max(from, double(index)), 0.0, 1.0));
}

} // namespace

void StrokeRasterizer::fillRect(QImage &target, const QRectF &rect, const StrokeLayer &layer)
{
    if (target.isNull() || !std::isfinite(rect.left()) || !std::isfinite(rect.right()) || !std::isfinite(rect.top()) ||
        !std::isfinite(rect.bottom()))
        return;
    const auto [left, right] = touchedRange((rect.left() + rect.right()) / 2, rect.width() / 2, target.width());
    const auto [top, bottom] = touchedRange((rect.top() + rect.bottom()) / 2, rect.height() / 2, target.height());
    if (left >= right || top >= bottom)
        return;
    // Columns left .. right - 1: the first and the last may be covered in
    // part, those between whole.
    const float firstShare = overlap(left, rect.left(), rect.right());
    const float lastShare = overlap(right - 1, rect.left(), rect.right());
    const int wholeFrom = firstShare > whole ? left : left + 1;
    const int wholeTo = std::max(lastShare > whole ? right : right - 1, wholeFrom);
    const Channels paint = paintAt(layer, rect, 0.5, 0.5);
    const QRgb wholePaint = pixel_blend::pixelOf(paint);
    uchar *const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    for (int y = top; y < bottom; ++y) {
        auto *pixels = reinterpret_cast<QRgb *>(bits + y * bytesPerLine);
        const float rowShare = overlap(y, rect.top(), rect.bottom());
        const auto blendPartly = [&](int x, float covered) {
            if (covered >= 1.0f / 512.0f)
                pixels[x] = blendPart(paint, covered, pixels[x], layer.blendMode);
        };
        if (wholeFrom > left)
            blendPartly(left, rowShare * firstShare);
        if (rowShare > whole)
            blendWhole(pixels + wholeFrom, wholeTo - wholeFrom, wholePaint, layer.blendMode);
        else
            for (int x = wholeFrom; x < wholeTo; ++x)
                blendPartly(x, rowShare);
        if (wholeTo < right)
            blendPartly(right - 1, rowShare * lastShare);
    }
}

SONOLUME_PIXEL_LOOP void StrokeRasterizer::fillCentres(QImage &target, const QRectF &rect, const StrokeLayer &layer)
{
    const QRect pixels = pixelsCentredIn(rect, target.size());
    if (pixels.isEmpty())
        return;
    const bool alongRow = paintVariesAlongRow(layer);
    const auto width = std::size_t(pixels.width());
    if (alongRow) {
        m_columnPaints.resize(width);
        for (std::size_t x = 0; x < width; ++x)
            m_columnPaints[x] = paintAt(layer, rect, pixels.left() + double(x) + 0.5, 0.5);
    }
    // Replacing by less than the whole colour keeps the rest of what lies
    // beneath: that, and paint along the row, blend pixel by pixel.
    const bool byPixel = alongRow || (layer.blendMode == BlendMode::replace && layer.alpha < 1.0);
    const auto alpha = float(layer.alpha);
    const auto alpha255 = unsigned(std::lround(layer.alpha * 255));
    uchar *const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(bits + y * bytesPerLine) + pixels.left();
        if (!byPixel) {
            const QRgb sample = sampleAt(layer, rect, 0.5, y + 0.5);
            blendWhole(line, pixels.width(), alpha255 == 255 ? sample : pixel_blend::scaled255(sample, alpha255),
                       layer.blendMode);
            continue;
        }
        const Channels rowPaint = alongRow ? Channels{} : paintAt(layer, rect, 0.5, y + 0.5);
        for (std::size_t x = 0; x < width; ++x) {
            const Channels paint = alongRow ? m_columnPaints[x] : rowPaint;
            line[x] = pixel_blend::pixelOf(pixel_blend::blend(paint, pixel_blend::channelsOf(line[x]), alpha, layer.blendMode));
        }
    }
}
