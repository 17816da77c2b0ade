// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <algorithm>
#include <cmath>

// Maps a node's coordinates (points, y up, relative to the node's position)
// to device pixels (y down) of a target image.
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

inline bool isFinite(const QRectF &rect)
{
    return std::isfinite(rect.left()) && std::isfinite(rect.right()) && std::isfinite(rect.top()) &&
           std::isfinite(rect.bottom());
}

// The device pixels whose centres lie inside rect (device pixels, y down),
// within an image of the size: the pixels a picture stretched over rect
// samples. Empty for a rectangle that is not finite.
inline QRect pixelsCentredIn(const QRectF &rect, QSize size)
{
    if (!isFinite(rect))
        return {};
    const auto edge = [](double at, int extent) { return int(std::clamp(std::ceil(at - 0.5), 0.0, double(extent))); };
    const int left = edge(rect.left(), size.width());
    const int top = edge(rect.top(), size.height());
    return QRect(left, top, edge(rect.right(), size.width()) - left, edge(rect.bottom(), size.height()) - top);
}

// The pixel rows or columns that something at centre reaching reach either
// side touches: first, end, clamped to 0 .. size while still in floating
// point, so that a shape far off the image costs nothing.
inline std::pair<int, int> touchedRange(double centre, double reach, int size)
{
    return {int(std::clamp(std::floor(centre - reach), 0.0, double(size))),
            int(std::clamp(std::ceil(centre + reach), 0.0, double(size)))};
}
