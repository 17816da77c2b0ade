// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/shapenode.h"

// The path member stays null; m_rectSize alone describes this outline.
std::unique_ptr<ShapeNode> ShapeNode::rect(QSizeF size)
{
    auto node = std::make_unique<ShapeNode>();
    node->m_outline = Outline::rect;
    node->m_rectSize = size;
    return node;
}

// Like rect(), this leaves path null and relies on m_radius.
std::unique_ptr<ShapeNode> ShapeNode::circle(double radius)
{
    auto node = std::make_unique<ShapeNode>();
    node->m_outline = Outline::circle;
    node->m_radius = radius;
    return node;
}
