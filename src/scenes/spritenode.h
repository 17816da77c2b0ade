// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/node.h"
#include "scenes/shader.h"
#include "scenes/texture.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <memory>

// A rectangle of a size, painted by its shader if it has one, else by its
// texture stretched over it, else in its colour.
class SpriteNode : public Node {
public:
    SpriteNode(const QColor &color, QSizeF size) : Node(Kind::sprite), color(color), size(size) {}
    SpriteNode(std::shared_ptr<Texture> texture, QSizeF size)
        : Node(Kind::sprite), size(size), texture(std::move(texture))
    {
    }

    // The rectangle in scene coordinates: anchorPoint is the fraction of the
    // size that sits at the position ((0.5, 0.5): centred; (0.5, 0): standing
    // on the position).
    QRectF frame() const
    {
        return {position.x() - anchorPoint.x() * size.width(), position.y() - anchorPoint.y() * size.height(),
                size.width(), size.height()};
    }

    QColor color = Qt::white;
    QSizeF size;
    QPointF anchorPoint{0.5, 0.5};
    // Shared with the scene that writes its pixels.
    std::shared_ptr<Texture> texture;
    std::shared_ptr<const Shader> shader;
};
