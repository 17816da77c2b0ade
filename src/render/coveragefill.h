// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/devicemapping.h"
#include "render/paint.h"
#include "scenes/scenepath.h"

#include <QImage>
#include <QRectF>
#include <QRgb>

#include <cstdint>
#include <optional>
#include <vector>

// Fills the closed subpaths of a path (non-zero winding) with a paint, each
// pixel covered by the share of its area inside the outline: anti-aliased
// edges at a fraction of what a painter's anti-aliased path costs over the
// strip. Every edge adds to each row it crosses how much the coverage
// changes from one pixel to the next; a sweep along the row sums the steps
// into the coverage, visiting only the groups of columns that edges touched.
class CoverageFill {
public:
    // target must be Format_ARGB32_Premultiplied; the shader's extent is the path's.
    void fill(QImage &target, const ScenePath &path, const DeviceMapping &mapping, const Paint &paint);

    // The same fill as the first thing drawn over an opaque background
    // colour (premultiplied), which it paints itself: every pixel of target
    // is written once, and none is read (a tenth to a fifth of the filled
    // scope's frame).
    void fillOverBackground(QImage &target, const ScenePath &path, const DeviceMapping &mapping, const Paint &paint,
                            QRgb background);

    // Columns per touched bit: a few around each crossing of an edge.
    static constexpr int groupWidth = 4;

private:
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
    void accumulateEdge(QPointF a, QPointF b, int width, int height);
    void accumulateEdgeInBox(QPointF a, QPointF b, int width, int height);
    template <typename Run, typename Group>
    void sweepCoverage(int row, int width, Run run, Group group);
    void fillCoverage(QImage &target, const ScenePath &path, const DeviceMapping &mapping, const Paint &paint,
                      std::optional<QRgb> background);

    // Per row of the outline's box, how much the coverage changes from one
    // pixel to the next; summed along the row it is the coverage.
    std::vector<float> m_coverageSteps;
    // Per row, one bit per group of columns whose steps were written.
    std::vector<std::uint64_t> m_touched;
    std::vector<pixel_blend::Channels> m_columnPaints; // for paints that vary along a row
    std::vector<QRgb> m_columnColors;                  // the same as pixels
};
