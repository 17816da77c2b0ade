// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/node.h"
#include "scenes/scenepath.h"
#include "scenes/shader.h"

#include <QColor>
#include <QSizeF>

#include <memory>

enum class LineCap {
    butt,  // the stroke ends square at the path's first and last point
    round, // the stroke ends in a half disc
};

// An outline: a path of straight lines, a rectangle or a circle centred on
// the position. Closed outlines are filled with the fill shader or colour;
// every outline is stroked with the stroke shader or colour. Strokes have
// round joins: a stroke is the union of discs swept along the path, so a
// path that crosses itself is not painted twice where it overlaps.
class ShapeNode : public Node {
public:
    enum class Outline { path, rect, circle };

    // An empty path (set path before it draws anything).
    ShapeNode() : Node(Kind::shape) {}
    static std::unique_ptr<ShapeNode> rect(QSizeF size);
    static std::unique_ptr<ShapeNode> circle(double radius);

    Outline outline() const { return m_outline; }
    QSizeF rectSize() const { return m_rectSize; }
    double radius() const { return m_radius; }

    // In the node's coordinates (added to its position). Several nodes may
    // share one path; a scene that rewrites it in place changes all of them.
    std::shared_ptr<const ScenePath> path;

    double lineWidth = 1.0;
    LineCap lineCap = LineCap::butt;
    QColor strokeColor = Qt::white;
    QColor fillColor = Qt::transparent;
    std::shared_ptr<const Shader> strokeShader;
    std::shared_ptr<const Shader> fillShader;

private:
    Outline m_outline = Outline::path;
    QSizeF m_rectSize;
    double m_radius = 0.0;
};
