/*
 * Strokes a path into an image by way of a buffer of squared distances. stroke() has prepare()
 * size the buffer, addSegment() lower each nearby pixel to its distance from the nearest segment,
 * and composite() turn distances into coverage and blend the layers. As only the smallest distance
 * is kept, crossing segments don't paint a pixel twice. The buffer is stored column by column,
 * with a span of touched rows per column. composite() puts buffer and spans back to their
 * untouched state, which the next stroke depends on.
 */
#include "scenes/strokerasterizer.h"

#include <algorithm>
#include <cmath>

void StrokeRasterizer::prepare(int width, int height, float reach)
{
    // With equal sizes nothing is refilled, as composite() has already restored what the last
    // stroke touched.
    if (width != m_width || height != m_height || reach != m_reach) {
        m_width = width;
        m_height = height;
        m_reach = reach;
        // The squared reach stands for "no segment near".
        m_distance2.assign(std::size_t(width) * std::size_t(height), reach * reach);
        // Top at height and bottom at 0 make an empty span that min and max can widen.
        m_spanTop.assign(std::size_t(width), height);
        m_spanBottom.assign(std::size_t(width), 0);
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
    // Coverage fades to zero half a pixel outside the widest layer, so no distance beyond that
    // matters.
    prepare(target.width(), target.height(), float(largest + 0.5));

    for (const ScenePath::Subpath &subpath : path.subpaths()) {
        const std::span<const QPointF> points = path.pointsOf(subpath);
        const bool butt = cap == LineCap::butt && !subpath.closed;
        // A lone point becomes a segment of no length, which draws a disc; with butt ends it draws
        // nothing.
        if (points.size() == 1) {
            if (!butt)
                addSegment(mapping.map(points[0]), mapping.map(points[0]), false, false);
            continue;
        }
        const std::size_t last = points.size() - 1;
        // Only the outer ends of an open path are cut square. Inner ends stay round, which gives
        // the round joins.
        for (std::size_t i = 0; i < last; ++i)
            addSegment(mapping.map(points[i]), mapping.map(points[i + 1]), butt && i == 0, butt && i + 1 == last);
        if (subpath.closed)
            addSegment(mapping.map(points[last]), mapping.map(points[0]), false, false);
    }

    const QRectF bounds = path.boundingRect();
    // Mapping y up to rows that run down swaps top and bottom, so the rectangle is normalized. It
    // spans the points without the line width; colours beyond it are clamped to the ramp's ends.
    composite(target, QRectF(mapping.map(bounds.topLeft()), mapping.map(bounds.bottomRight())).normalized(), layers);
}

void StrokeRasterizer::addSegment(QPointF a, QPointF b, bool buttStart, bool buttEnd)
{
    const auto ax = float(a.x()), ay = float(a.y());
    const auto dx = float(b.x() - a.x()), dy = float(b.y() - a.y());
    const float length2 = dx * dx + dy * dy;
    const float reach = m_reach;
    const float reach2 = reach * reach;

    const int firstColumn = std::max(0, int(std::floor(std::min(ax, ax + dx) - reach)));
    const int lastColumn = std::min(m_width - 1, int(std::ceil(std::max(ax, ax + dx) + reach)));
    for (int x = firstColumn; x <= lastColumn; ++x) {
        const float cx = float(x) + 0.5f;
        // The part of the segment within reach of this column bounds the rows to visit.
        float t0 = 0.0f, t1 = 1.0f;
        // A nearly vertical segment keeps the full range of t, avoiding a division by almost zero.
        if (std::abs(dx) > 1e-6f) {
            // From (0, 0) to (100, 100) with reach 2, column 50 gives t from 0.485 to 0.525, so
            // only rows 46 to 54 are visited.
            t0 = std::clamp((cx - reach - ax) / dx, 0.0f, 1.0f);
            t1 = std::clamp((cx + reach - ax) / dx, 0.0f, 1.0f);
            if (t0 > t1)
                std::swap(t0, t1);
        } else if (std::abs(cx - ax) >= reach) {
            continue;
        }
        const float y0 = ay + t0 * dy, y1 = ay + t1 * dy;
        // The 0.5 accounts for pixel centres lying at y + 0.5.
        const int firstRow = std::max(0, int(std::ceil(std::min(y0, y1) - reach - 0.5f)));
        const int lastRow = std::min(m_height - 1, int(std::floor(std::max(y0, y1) + reach - 0.5f)));
        if (firstRow > lastRow)
            continue;

        float *column = m_distance2.data() + std::size_t(x) * std::size_t(m_height);
        const float px = cx - ax;
        for (int y = firstRow; y <= lastRow; ++y) {
            const float py = float(y) + 0.5f - ay;
            // Place of the pixel's projection along the segment; a segment of no length is
            // measured from its start.
            float t = length2 > 0.0f ? (px * dx + py * dy) / length2 : 0.0f;
            // Skipping pixels that project beyond a butt end leaves it flat.
            if ((buttStart && t < 0.0f) || (buttEnd && t > 1.0f))
                continue;
            t = std::clamp(t, 0.0f, 1.0f);
            const float ex = px - t * dx, ey = py - t * dy;
            column[y] = std::min(column[y], std::min(ex * ex + ey * ey, reach2));
        }
        // The span is half open, hence lastRow + 1 below.
        m_spanTop[std::size_t(x)] = std::min(m_spanTop[std::size_t(x)], firstRow);
        m_spanBottom[std::size_t(x)] = std::max(m_spanBottom[std::size_t(x)], lastRow + 1);
    }
}

namespace {

// The premultiplied colour src, scaled by weight, composited onto dst.
inline QRgb blend(QRgb dst, QRgb src, float weight, float coverage, BlendMode mode)
{
    // Colour and alpha are scaled alike, so the result stays premultiplied.
    const float sa = float(qAlpha(src)) * weight, sr = float(qRed(src)) * weight;
    const float sg = float(qGreen(src)) * weight, sb = float(qBlue(src)) * weight;
    float da = float(qAlpha(dst)), dr = float(qRed(dst)), dg = float(qGreen(dst)), db = float(qBlue(dst));
    switch (mode) {
    case BlendMode::alpha: {
        const float keep = 1.0f - sa / 255.0f;
        da = sa + da * keep, dr = sr + dr * keep, dg = sg + dg * keep, db = sb + db * keep;
        break;
    }
    case BlendMode::add:
        da = std::min(255.0f, da + sa), dr = std::min(255.0f, dr + sr);
        dg = std::min(255.0f, dg + sg), db = std::min(255.0f, db + sb);
        break;
    // Unlike alpha mode, a transparent layer erases here: at coverage 0.5 and layer alpha 0, half
    // of the old pixel remains.
    case BlendMode::replace: {
        // weight already holds the coverage; the covered part is overwritten.
        const float keep = 1.0f - coverage;
        da = sa + da * keep, dr = sr + dr * keep, dg = sg + dg * keep, db = sb + db * keep;
        break;
    }
    }
    return qRgba(int(dr + 0.5f), int(dg + 0.5f), int(db + 0.5f), int(da + 0.5f));
}

// The layer's colour at a pixel centre, from the shader's ramp at the
// pixel's place in the extent (0.5 along an axis where the extent is flat).
inline QRgb colorAt(const StrokeLayer &layer, const QRectF &extent, float cx, float cy)
{
    if (!layer.shader)
        return layer.color;
    if (layer.shader->axis() == Shader::Axis::x)
        return layer.shader->rampAt(extent.width() > 0 ? (cx - extent.left()) / extent.width() : 0.5);
    // Rows count downwards but the ramp starts at the bottom edge, so y is measured from there.
    return layer.shader->rampAt(extent.height() > 0 ? (extent.bottom() - cy) / extent.height() : 0.5);
}

} // namespace

void StrokeRasterizer::composite(QImage &target, QRectF extent, std::span<const StrokeLayer> layers)
{
    const float reach2 = m_reach * m_reach;
    // The target must hold 32-bit premultiplied pixels, since they are read and written as QRgb.
    uchar *const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    for (int x = 0; x < m_width; ++x) {
        int &top = m_spanTop[std::size_t(x)];
        int &bottom = m_spanBottom[std::size_t(x)];
        if (top >= bottom)
            continue;
        float *column = m_distance2.data() + std::size_t(x) * std::size_t(m_height);
        const float cx = float(x) + 0.5f;
        for (int y = top; y < bottom; ++y) {
            const float d2 = column[y];
            // Restored while reading, so the buffer needs no separate clearing pass.
            column[y] = reach2;
            if (d2 >= reach2)
                continue;
            const float d = std::sqrt(d2);
            QRgb &pixel = reinterpret_cast<QRgb *>(bits + y * bytesPerLine)[x];
            // Layers blend in the order given, later ones over earlier ones.
            for (const StrokeLayer &layer : layers) {
                // With a half width of 2, coverage is 1 at distance 1.5, 0.5 at 2 and 0 at 2.5.
                const float coverage = std::clamp(float(layer.halfWidth) - d + 0.5f, 0.0f, 1.0f);
                if (coverage > 0.0f)
                    pixel = blend(pixel, colorAt(layer, extent, cx, float(y) + 0.5f), float(layer.alpha) * coverage,
                                  coverage, layer.blendMode);
            }
        }
        // Marks the column as untouched again.
        top = m_height;
        bottom = 0;
    }
}
