// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/devicemapping.h"
#include "render/paint.h"
#include "scenes/scenepath.h"
#include "scenes/shapenode.h"

#include <QImage>
#include <QRectF>
#include <QRgb>

#include <array>
#include <cmath>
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
// crosses itself). The strip is worked a group of columns at a time, and
// each group visits only the segments whose neighbourhood reaches it: each
// pixel keeps its smallest distance d to any of them, and that segment's
// slant s: the larger component of its unit normal, 1 for a level
// or upright segment, down to 0.71 at 45 degrees. Each layer of half width r
// then covers the pixel by
//
//     clamp((r - d) / s + 0.5, 0, 1)
//
// which is the line's width across the pixel's column (or row, for a steep
// segment), r / s either side, averaged over the pixel's height: the pixels
// of a column add up to exactly the light of the width, wherever the line
// crosses them, so it is as bright along its whole length instead of beading
// where it passes between pixel centres. A layer under one device pixel wide
// is drawn one pixel wide (r = 0.5), with its own alpha and blend mode, as
// hairlines are: spread by area it would give each pixel only a share of its
// colour, and a thin line would all but vanish on a 1x screen. So the stroke
// is a union of capsules (round joins and caps), nothing is blended twice
// where the path overlaps itself, and several layers along the same path (a
// glow under a core) share one distance pass. A group's distances stay in
// the nearest cache from the first segment to the blending, which a buffer
// of them across the whole strip did not: the waveform styles draw a seventh
// faster this way.
class StrokeRasterizer {
public:
    static constexpr std::size_t maxLayers = 8;

    // target must be Format_ARGB32_Premultiplied. Closed subpaths get a
    // closing segment; open ones end in caps of the given kind. Up to
    // maxLayers layers are composited in order, each with its own alpha and
    // blend mode.
    void stroke(QImage &target, const ScenePath &path, const DeviceMapping &mapping, LineCap cap,
                std::span<const StrokeLayer> layers);

    // Columns the passes work at once: one vector.
    static constexpr int groupWidth = 8;
    // The half width of the thinnest line drawn: one device pixel wide.
    static constexpr double thinnestHalfWidth = 0.5;

private:
    // A segment in device pixels, with what every group it reaches needs.
    struct Segment {
        float ax, ay, dx, dy;
        float inverseLength2;
        int slant;             // the code of its slant
        float lowest, highest; // where along it (0 at a, 1 at b) it ends square
        int firstRow, lastRow;     // the rows within its reach
        int firstGroup, lastGroup; // the groups of columns within its reach

        bool endsSquare() const { return lowest > -HUGE_VALF || highest < HUGE_VALF; }
    };

    // The target's pixels, read once: the image's accessors are calls into
    // Qt, which a blended row would otherwise make every time.
    struct TargetRows {
        uchar *bits;
        qsizetype bytesPerLine;
    };

    // A level or upright line one pixel wide that lies across the edge
    // between two rows (columns), as the mirror's spine and a silent
    // waveform do on a 1x screen, would light both by halves: it moves to
    // the centre of the pixels it mostly covers. extent is the path's.
    static QPointF hairlineShift(QRectF extent);
    void prepare(int width, int height, float reach);
    void addSegment(QPointF a, QPointF b, bool buttStart, bool buttEnd);
    void sortIntoGroups();
    void paintColumns(QRectF extent, std::span<const StrokeLayer> layers);
    void paintRows(QRectF extent, std::span<const StrokeLayer> layers);
    void drawGroups(QImage &target, std::span<const StrokeLayer> layers);
    template <bool squareEnds>
    void addDistances(const Segment &segment, int x);
    // sharedWidths: m_sharedWidths, fixed for each copy of the loop.
    template <bool sharedWidths>
    void composite(TargetRows target, int x, std::span<const StrokeLayer> layers);
    template <bool sharedWidths>
    void blendRow(TargetRows target, int x, int y, std::span<const StrokeLayer> layers);

    int m_width = 0;
    int m_height = 0;
    int m_groups = 0;                // groups of columns across the width
    int m_stride = 0;                // floats per plane of column paints: the width in whole groups
    float m_reach = 0;               // largest half width + 0.5: no coverage beyond it
    std::vector<Segment> m_segments; // in the path's order
    // The segments that reach each group of columns, in the path's order (so
    // that of two at the same distance the first one's slant counts): group
    // g's are m_groupSegments[m_groupStart[g] .. m_groupStart[g + 1]].
    std::vector<int> m_groupStart;
    std::vector<int> m_groupSegments;
    // One group of columns down the whole height: each pixel's squared
    // distance to the nearest segment, m_reach² where none reaches; the
    // lowest bits hold that segment's slant. It stays in the nearest cache
    // while the group is measured and blended.
    std::vector<float> m_distance2;
    std::vector<std::uint64_t> m_rowsReached; // a bit per row of the group whose distances were written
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
    // Where the run of layers of one width that begins at each layer ends.
    std::array<std::size_t, maxLayers> m_runEnd{};
    bool m_sharedWidths = false; // whether any run holds more than one layer
    // Per layer whose paint is the same along a row, its paint on each row.
    std::vector<pixel_blend::Channels> m_rowPaints;
};
