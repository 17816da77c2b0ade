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
    // Each pixel covered by the share of its area inside rect, in the
    // paint's colour (its shader unused): the area rule of the coverage fill.
    void byArea(QImage &target, const QRectF &rect, const Paint &paint);

    // The pixels of pixelsCentredIn(rect) painted whole with the paint
    // sampled at each pixel's centre: a sprite of a colour or a shader.
    void byCentres(QImage &target, const QRectF &rect, const Paint &paint);

private:
    std::vector<pixel_blend::Channels> m_columnPaints;
};
