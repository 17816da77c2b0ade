#pragma once

#include "render/devicemapping.h"
#include "render/paint.h"
#include "scenes/scenepath.h"
#include "scenes/shapenode.h"

#include <QImage>
#include <QRectF>
#include <QRgb>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// One stroke drawn along the path: its half width and paint.
struct StrokeLayer {
    double halfWidth; // device pixels
    Paint paint;      // a shader's extent is the path's
};

// Strokes wide anti-aliased lines by coverage instead of polygon stroking,
// which costs more than a frame for a real waveform (it zig-zags and
// crosses itself). For every segment only its neighbourhood is visited and
// each pixel keeps its smallest distance d to any segment, and that
// segment's slant s: the larger component of its unit normal, 1 for a level
// or upright segment, down to 0.71 at 45 degrees. Each layer of half width r
// then covers the pixel by
//
//     clamp((r - d) / s + 0.5, 0, min(2 r / s, 1))
//
// which is the line's width across the pixel's column (or row, for a steep
// segment), r / s either side, averaged over the pixel's height: the pixels
// of a column add up to exactly the light of the width, wherever the line
// crosses them. A line under a pixel wide so fades in brightness along its
// whole length instead of thinning into beads where it passes between pixel
// centres. So the stroke is a union of capsules (round joins and caps),
// nothing is blended twice where the path overlaps itself, and several
// layers along the same path (a glow under a core) share one distance pass.
class StrokeRasterizer {
public:
    static constexpr std::size_t maxLayers = 8;

    // target must be Format_ARGB32_Premultiplied. Closed subpaths get a
    // closing segment; open ones end in caps of the given kind. Up to
    // maxLayers layers are composited in order, each with its own alpha and
    // blend mode.
    void stroke(QImage &target, const ScenePath &path, const DeviceMapping &mapping, LineCap cap,
                std::span<const StrokeLayer> layers);

    // Columns per touched bit: one vector of the distance pass.
    static constexpr int groupWidth = 8;

private:
    void prepare(int width, int height, float reach);
    void addSegment(QPointF a, QPointF b);
    void addSquareEndedSegment(QPointF a, QPointF b, bool buttStart, bool buttEnd);
    template <bool squareEnds>
    void addSegmentDistances(QPointF a, QPointF b, bool buttStart, bool buttEnd);
    void paintColumns(QRectF extent, std::span<const StrokeLayer> layers);
    void composite(QImage &target, QRectF extent, std::span<const StrokeLayer> layers);

    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;                 // floats per row: the width rounded up to whole groups
    int m_wordsPerRow = 0;
    float m_reach = 0;                // largest half width + 0.5: no coverage beyond it
    // Row-major squared distances, m_reach² where untouched; their lowest
    // bits hold the nearest segment's slant.
    std::vector<float> m_distance2;
    // Per row, one bit per group of columns whose distances were written.
    std::vector<std::uint64_t> m_touched;
    // Per layer, for paints that vary along a row: each column's colour,
    // weighted by the layer's alpha, in four planes (blue, green, red, alpha)
    // of m_stride floats, so that a group of columns blends at once.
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
};
