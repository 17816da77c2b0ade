// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QRectF>

#include <span>
#include <vector>

// A path of straight lines in a shape node's coordinates (points, y up).
// Scenes that redraw a path every frame clear it and fill it again in
// place; it keeps its memory, so that costs no allocation.
class ScenePath {
public:
    struct Subpath {
        std::size_t begin;
        std::size_t end;
        bool closed;
    };

    void clear();
    void reserve(std::size_t points) { m_points.reserve(points); }
    void moveTo(QPointF point);
    // Starts at the origin when no moveTo came first.
    void lineTo(QPointF point);
    void closeSubpath();

    bool isEmpty() const { return m_points.empty(); }
    std::span<const QPointF> points() const { return m_points; }
    std::span<const Subpath> subpaths() const { return m_subpaths; }
    std::span<const QPointF> pointsOf(const Subpath &subpath) const
    {
        return std::span(m_points).subspan(subpath.begin, subpath.end - subpath.begin);
    }
    // The smallest rectangle holding every point.
    QRectF boundingRect() const;

private:
    std::vector<QPointF> m_points;
    std::vector<Subpath> m_subpaths;
};
