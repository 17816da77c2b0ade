// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/paint.h"

#include <QImage>
#include <QRectF>

#include <vector>

// Fills of one rectangle, the outline that needs no list of edges: sprites
// and rectangular shapes. rect is in device pixels (y down) of target
// (Format_ARGB32_Premultiplied) and is also the extent of the paint.
class RectangleFill {
public:
    // Each pixel blended by the share of its area inside rect, in the paint
    // sampled at the middle of the part it covers: a pixel half covered is
    // half blended. So at any scale a gap between two bars shows wherever
    // it falls, and a bar narrower than a pixel lights its columns in part
    // instead of vanishing or taking a whole column.
    void fill(QImage &target, const QRectF &rect, const Paint &paint);

private:
    std::vector<QRgb> m_columnColours; // for paints that vary along a row
};
