// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/scenepath.h"

#include <algorithm>

void ScenePath::clear()
{
    // Both lists go together, since subpaths hold indices into the points.
    m_points.clear();
    m_subpaths.clear();
}

void ScenePath::moveTo(QPointF point)
{
    // The range is half open: a first moveTo() gives begin 0 and end 1, and lineTo() then moves
    // end on.
    m_subpaths.push_back({m_points.size(), m_points.size() + 1, false});
    m_points.push_back(point);
}

void ScenePath::lineTo(QPointF point)
{
    // After a close, drawing goes on in a new subpath from the closed one's first point. moveTo()
    // takes its point by value, so growing m_points can't invalidate it.
    if (m_subpaths.empty() || m_subpaths.back().closed)
        moveTo(m_subpaths.empty() ? QPointF() : m_points[m_subpaths.back().begin]);
    m_points.push_back(point);
    m_subpaths.back().end = m_points.size();
}

void ScenePath::closeSubpath()
{
    // Sets a flag only; no point is added.
    if (!m_subpaths.empty())
        m_subpaths.back().closed = true;
}

QRectF ScenePath::boundingRect() const
{
    if (m_points.empty())
        return {};
    auto [minX, maxX] = std::minmax_element(m_points.begin(), m_points.end(),
                                            [](QPointF a, QPointF b) { return a.x() < b.x(); });
    auto [minY, maxY] = std::minmax_element(m_points.begin(), m_points.end(),
                                            [](QPointF a, QPointF b) { return a.y() < b.y(); });
    return QRectF(QPointF(minX->x(), minY->y()), QPointF(maxX->x(), maxY->y()));
}
