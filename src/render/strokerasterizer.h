#pragma once

#include "scenes/blendmode.h"
#include "render/occlusionmask.h"
#include "render/pixelblend.h"
#include "scenes/scenepath.h"
#include "scenes/shader.h"
#include "scenes/shapenode.h"

#include <QImage>
#include <QRectF>
#include <QRgb>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

// Maps a shape's path (node coordinates in points, y up) to device pixels
// (y down) of a target image.
struct DeviceMapping {
    QPointF offset;     // the node's position
    double scale;       // device pixels per point
    double sceneHeight; // points

    QPointF map(QPointF p) const
    {
        return {(p.x() + offset.x()) * scale, (sceneHeight - p.y() - offset.y()) * scale};
    }
    QRectF mapRect(const QRectF &r) const { return QRectF(map(r.topLeft()), map(r.bottomRight())).normalized(); }
};

// The device pixels whose centres lie inside rect (device pixels, y down),
// within an image of the size: how a sprite covers its pixels, no edge
// anti-aliased. Empty for a rectangle that is not finite.
inline QRect pixelsCentredIn(const QRectF &rect, QSize size)
{
    if (!std::isfinite(rect.left()) || !std::isfinite(rect.right()) || !std::isfinite(rect.top()) ||
        !std::isfinite(rect.bottom()))
        return {};
    const auto edge = [](double at, int extent) { return int(std::clamp(std::ceil(at - 0.5), 0.0, double(extent))); };
    const int left = edge(rect.left(), size.width());
    const int top = edge(rect.top(), size.height());
    return QRect(left, top, edge(rect.right(), size.width()) - left, edge(rect.bottom(), size.height()) - top);
}

// One stroke drawn along the path: its half width and paint.
struct StrokeLayer {
    double halfWidth;      // device pixels
    const Shader *shader;  // colours by the pixel's place in the path's extent; null: color
    QRgb color;            // premultiplied, used without a shader
    double alpha;
    BlendMode blendMode;
};

// Strokes wide anti-aliased lines by coverage instead of polygon stroking,
// which costs more than a frame for a real waveform (it zig-zags and
// crosses itself). For every segment only its neighbourhood is visited and
// each pixel keeps its smallest distance d to any segment; each layer then
// covers the pixel by clamp(r - d + 0.5, 0, 1) for its half width r. So the
// stroke is a union of capsules (round joins and caps), nothing is blended
// twice where the path overlaps itself, and several layers along the same
// path (a glow under a core) share one distance pass.
class StrokeRasterizer {
public:
    static constexpr std::size_t maxLayers = 8;

    // target must be Format_ARGB32_Premultiplied. Closed subpaths get a
    // closing segment; open ones end in caps of the given kind. Up to
    // maxLayers layers are composited in order, each with its own alpha and
    // blend mode.
    void stroke(QImage &target, const ScenePath &path, const DeviceMapping &mapping, LineCap cap,
                std::span<const StrokeLayer> layers);

    // A round dot of the radius (device pixels) centred on centre (device
    // pixels, y down) in a premultiplied colour: the stroke of a single
    // point, with the same coverage, drawn straight into target. A painter
    // path per dot would cost far more.
    void dot(QImage &target, QPointF centre, double radius, QRgb color, double alpha, BlendMode blendMode);

    // Fills the closed subpaths of path (non-zero winding) with the paint
    // of layer (its half width unused), each pixel covered by the share of
    // its area inside the outline: anti-aliased edges at a fraction of what
    // a painter's anti-aliased path costs over the strip. The shader's
    // extent is the path's.
    void fill(QImage &target, const ScenePath &path, const DeviceMapping &mapping, const StrokeLayer &layer);

    // The same fill as the first thing drawn over an opaque background
    // colour (premultiplied), which it paints itself: every pixel of target
    // is written once, and none is read. After fillOpaqueFirst(), the
    // first thing drawn beneath that fill, it leaves alone what that keeps.
    void fillOverBackground(QImage &target, const ScenePath &path, const DeviceMapping &mapping,
                            const StrokeLayer &layer, QRgb background);

    // An opaque fill (layer's paint opaque at full alpha, blended over or
    // replacing) over shapes drawn before it, with the same picture as
    // drawing them all in full but no blending where they would be painted
    // over. fillOpaqueFirst() comes first: it paints the pixels that path
    // covers whole and keeps those it covers in part. Until
    // finishOpaqueFill(), fill(), stroke() and fillUnhidden() leave the
    // whole ones alone. finishOpaqueFill() then blends the kept ones over
    // whatever was drawn beneath in the meantime.
    void fillOpaqueFirst(QImage &target, const ScenePath &path, const DeviceMapping &mapping, const StrokeLayer &layer);
    // Sets every pixel not left alone to color (premultiplied): the background.
    void fillUnhidden(QImage &target, QRgb color);
    void finishOpaqueFill(QImage &target);

    // Fills rect (device pixels, y down) in the layer's colour (its half
    // width and shader unused), each pixel covered by the share of its area
    // inside: the area rule of fill() for the one outline that needs no
    // edge list.
    void fillRect(QImage &target, const QRectF &rect, const StrokeLayer &layer);

    // Paints the pixels of pixelsCentredIn(rect) with the layer's paint
    // (its half width unused) sampled at each pixel's centre: a sprite of a
    // colour or a shader, whose extent is rect.
    void fillCentres(QImage &target, const QRectF &rect, const StrokeLayer &layer);

    // Columns per touched bit: of a stroke, one vector of its distance
    // pass; of a fill, a few around each crossing of an edge.
    static constexpr int strokeGroupWidth = 8;
    static constexpr int fillGroupWidth = 4;

private:
    void prepare(int width, int height, float reach);
    void addSegment(QPointF a, QPointF b);
    void addSquareEndedSegment(QPointF a, QPointF b, bool buttStart, bool buttEnd);
    template <bool squareEnds>
    void addSegmentDistances(QPointF a, QPointF b, bool buttStart, bool buttEnd);
    // Inlined, as the marking of the groups is, into the distance pass's
    // copy for wider vectors.
    [[gnu::always_inline]] inline void markTouched(int row, int begin, int end);
    // Sets the bits of the groups of columns begin .. end - 1 in a row's words.
    template <int groupWidth>
    [[gnu::always_inline]] static inline void markGroups(std::uint64_t *words, int begin, int end);
    void paintColumns(QRectF extent, std::span<const StrokeLayer> layers);
    void composite(QImage &target, QRectF extent, std::span<const StrokeLayer> layers);
    // The pixels a fill's outline touches, within the target, and the extent of its paint.
    struct FillBox {
        int left;
        int top;
        int width;
        int height;
        QRectF extent;
    };
    // Adds the edges of path's closed subpaths to the coverage steps of its
    // box; false (nothing added) where the box is empty.
    bool accumulateOutline(QSize size, const ScenePath &path, const DeviceMapping &mapping, FillBox &box);
    template <typename Run, typename Group>
    void sweepCoverage(int row, int width, Run run, Group group);
    enum class FillPass {
        normal,
        opaqueFirst,    // see fillOpaqueFirst()
        overBackground, // see fillOverBackground()
    };
    void fillCoverage(QImage &target, const ScenePath &path, const DeviceMapping &mapping, const StrokeLayer &layer,
                      FillPass pass, QRgb background = 0);
    // Sets the pixels of the rectangle to color, but for those left alone
    // while an opaque fill drawn first is kept.
    void fillShown(QImage &target, QRgb color, const QRect &pixels);
    void accumulateEdge(QPointF a, QPointF b, int width, int height);
    void accumulateEdgeInBox(QPointF a, QPointF b, int width, int height);

    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;                 // floats per row: the width rounded up to whole groups
    int m_wordsPerRow = 0;
    float m_reach = 0;                // largest half width + 0.5: no coverage beyond it
    std::vector<float> m_distance2;   // row-major squared distances, m_reach² where untouched
    // Per row, one bit per group of columns whose distances were written.
    std::vector<std::uint64_t> m_touched;
    // Per layer, for paints that vary along a row: each column's colour,
    // weighted by the layer's alpha, in four planes (blue, green, red, alpha)
    // of m_stride floats, so four columns blend at once.
    std::vector<float> m_columnPlanes;
    // What each slot of planes was made from: a frame that strokes with the
    // same paint over the same extent (a waveform spans the strip every
    // frame) reuses them, also when strokes of different paints alternate.
    struct ColumnPaintSource {
        std::vector<QRgb> ramp;
        double alpha = 0;
        double left = 0;
        double width = 0;
        int columns = 0;
        unsigned lastUse = 0;
    };
    static constexpr std::size_t paintSlots = 2 * maxLayers;
    std::array<ColumnPaintSource, paintSlots> m_columnSources;
    unsigned m_strokeCount = 0;
    // The planes of each layer of the stroke being drawn.
    std::array<const float *, maxLayers> m_layerPlanes{};
    std::vector<pixel_blend::Channels> m_columnPaints; // fill(): per column
    // fill(): per row of the outline's box, how much the coverage changes
    // from one pixel to the next; summed along the row it is the coverage.
    std::vector<float> m_coverageSteps;
    // fill(): per row, one bit per group of columns whose steps were written.
    std::vector<std::uint64_t> m_fillTouched;
    std::vector<QRgb> m_columnColors; // the column paints as pixels
    // The opaque fill drawn first: the pixels it covered whole, which the
    // passes leave alone while m_hiding, and those it covers in part, to blend at its turn.
    OcclusionMask m_hidden;
    bool m_hiding = false;
    struct DeferredPixel {
        int row;
        int column;
        float covered;
        pixel_blend::Channels paint;
    };
    std::vector<DeferredPixel> m_deferred;
    BlendMode m_deferredMode = BlendMode::alpha;
};
