// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/scenerenderer.h"

#include "render/dotfill.h"
#include "scenes/shapenode.h"
#include "scenes/spritenode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int circleSegments = 48;

QRgb premultiplied(const QColor &color)
{
    return qPremultiply(color.rgba());
}

bool paints(const QColor &color)
{
    return color.alpha() > 0;
}

// A node's alpha held to 0..1: the passes must not blend by more than the
// whole colour.
double opacityOf(const Node &node)
{
    return std::clamp(node.alpha, 0.0, 1.0);
}

// A shape whose fill is drawn by coverage of its path.
bool isFilledAlongPath(const Node &node)
{
    if (node.kind() != Node::Kind::shape || node.alpha <= 0)
        return false;
    const auto &shape = static_cast<const ShapeNode &>(node);
    return shape.outline() == ShapeNode::Outline::path && shape.path && (shape.fillShader || paints(shape.fillColor));
}

// The strip is opaque black: a pixel left clear, or clear in part, shows
// that black. Premultiplied, its colour is already what shows over black.
void showOverBlack(QImage &target)
{
    // The sizes read once: stores through the pixels could reach the image's own fields.
    const int width = target.width(), height = target.height();
    const qsizetype bytesPerLine = target.bytesPerLine();
    uchar *const bits = target.bits();
    for (int y = 0; y < height; ++y) {
        auto *pixels = reinterpret_cast<QRgb *>(bits + y * bytesPerLine);
        for (int x = 0; x < width; ++x)
            pixels[x] |= 0xff000000u;
    }
}

} // namespace

QImage SceneRenderer::makeTarget(QSizeF points, qreal devicePixelRatio)
{
    QImage image(std::max(1, int(std::lround(points.width() * devicePixelRatio))),
                 std::max(1, int(std::lround(points.height() * devicePixelRatio))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::black);
    return image;
}

void SceneRenderer::render(const Scene &scene, QImage &target)
{
    if (target.format() != QImage::Format_ARGB32_Premultiplied)
        target = target.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_scale = target.devicePixelRatio();
    m_sceneHeight = scene.height();

    // Stable by z: nodes of equal z keep the order in which they were added.
    m_order.clear();
    for (const std::unique_ptr<Node> &child : scene.children()) {
        auto it = m_order.end();
        while (it != m_order.begin() && (*(it - 1))->zPosition > child->zPosition)
            --it;
        m_order.insert(it, child.get());
    }

    m_leftClear = false;
    const std::size_t filledWithBackground = paintBackground(scene, target);

    for (std::size_t i = 0; i < m_order.size();) {
        const Node &node = *m_order[i];
        // A fully transparent node changes no pixel in any blend mode.
        if (node.alpha <= 0) {
            ++i;
            continue;
        }
        if (node.kind() == Node::Kind::sprite) {
            drawSprite(target, static_cast<const SpriteNode &>(node));
            ++i;
        } else {
            if (i != filledWithBackground)
                fillShape(target, static_cast<const ShapeNode &>(node));
            i += strokeShapes(target, i);
        }
    }
    if (m_leftClear)
        showOverBlack(target);
}

std::size_t SceneRenderer::paintBackground(const Scene &scene, QImage &target)
{
    // A picture that replaces every pixel (a pixel style's) leaves nothing
    // of the background.
    const bool backgroundShows = std::none_of(m_order.begin(), m_order.end(), [&](const Node *node) {
        return replacesEveryPixel(*node, target.size());
    });
    if (!backgroundShows)
        return m_order.size();
    // The first shape's fill paints an opaque background around itself.
    const auto first = std::find_if(m_order.begin(), m_order.end(), [](const Node *node) { return node->alpha > 0; });
    if (scene.backgroundColor.alpha() == 255 && first != m_order.end() && isFilledAlongPath(**first)) {
        const auto &shape = static_cast<const ShapeNode &>(**first);
        m_coverage.fillOverBackground(target, *shape.path, mappingAt(shape.position), fillPaintOf(shape),
                                      scene.backgroundColor.rgba());
        return std::size_t(first - m_order.begin());
    }
    target.fill(scene.backgroundColor);
    return m_order.size();
}

bool SceneRenderer::replacesEveryPixel(const Node &node, QSize size) const
{
    if (node.kind() != Node::Kind::sprite || !(node.alpha >= 1.0) || node.blendMode != BlendMode::replace)
        return false;
    const auto &sprite = static_cast<const SpriteNode &>(node);
    // A picture, which the stretcher draws over every pixel centred in its frame.
    if (sprite.shader || !sprite.texture || sprite.texture->width() <= 0 || sprite.texture->height() <= 0)
        return false;
    return pixelsCentredIn(mappingAt(QPointF()).mapRect(sprite.frame()), size) == QRect(QPoint(), size);
}

void SceneRenderer::drawSprite(QImage &target, const SpriteNode &sprite)
{
    const QRectF frame = mappingAt(QPointF()).mapRect(sprite.frame());
    if (sprite.shader || !sprite.texture) {
        const Paint paint{sprite.shader.get(), premultiplied(sprite.color), opacityOf(sprite), sprite.blendMode};
        m_rectangles.fill(target, frame, paint);
        noteReplacing(sprite.blendMode, paint.isOpaque());
        return;
    }
    // A painter's smooth stretch of a pixel style's picture over the strip costs more than a frame.
    m_stretcher.draw(target, *sprite.texture, frame, sprite.alpha, sprite.blendMode);
    noteReplacing(sprite.blendMode, m_stretcher.drewOpaqueTexels());
}

Paint SceneRenderer::fillPaintOf(const ShapeNode &shape)
{
    return {shape.fillShader.get(), premultiplied(shape.fillColor), opacityOf(shape), shape.blendMode};
}

void SceneRenderer::fillShape(QImage &target, const ShapeNode &shape)
{
    if (!shape.fillShader && !paints(shape.fillColor))
        return;
    if (shape.outline() == ShapeNode::Outline::path && !shape.path)
        return;
    const Paint paint = fillPaintOf(shape);
    // Dots and rectangles have quicker passes of their own, which need no
    // list of edges; every other outline is filled by coverage.
    if (!shape.fillShader && shape.outline() == ShapeNode::Outline::circle) {
        fillDot(target, mappingAt(shape.position).map(QPointF()), shape.radius() * m_scale, paint);
        return;
    }
    if (shape.outline() == ShapeNode::Outline::rect) {
        const QPointF half(shape.rectSize().width() / 2, shape.rectSize().height() / 2);
        m_rectangles.fill(target, mappingAt(shape.position).mapRect(QRectF(-half, half)), paint);
        return;
    }
    m_coverage.fill(target, outlineOf(shape), mappingAt(shape.position), paint);
}

const ScenePath &SceneRenderer::outlineOf(const ShapeNode &shape)
{
    if (shape.outline() == ShapeNode::Outline::path)
        return *shape.path;
    m_outline.clear();
    if (shape.outline() == ShapeNode::Outline::rect) {
        const double w = shape.rectSize().width() / 2, h = shape.rectSize().height() / 2;
        m_outline.moveTo({-w, -h});
        m_outline.lineTo({w, -h});
        m_outline.lineTo({w, h});
        m_outline.lineTo({-w, h});
    } else {
        for (int i = 0; i < circleSegments; ++i) {
            const double angle = 2 * std::numbers::pi * i / circleSegments;
            m_outline.lineTo({shape.radius() * std::cos(angle), shape.radius() * std::sin(angle)});
        }
    }
    m_outline.closeSubpath();
    return m_outline;
}

StrokeLayer SceneRenderer::strokeLayerOf(const ShapeNode &shape) const
{
    return {shape.lineWidth * m_scale / 2,
            {shape.strokeShader.get(), premultiplied(shape.strokeColor), opacityOf(shape), shape.blendMode}};
}

std::size_t SceneRenderer::strokeShapes(QImage &target, std::size_t index)
{
    const auto &first = static_cast<const ShapeNode &>(*m_order[index]);
    const bool strokes = first.lineWidth > 0 && (first.strokeShader || paints(first.strokeColor));
    const bool hasOutline = first.outline() != ShapeNode::Outline::path || first.path;
    if (!strokes || !hasOutline)
        return 1;

    // Shapes drawn right after this one along the same path (glow layers)
    // join its pass, as long as they paint no fill that would come between.
    std::array<StrokeLayer, StrokeRasterizer::maxLayers> layers{strokeLayerOf(first)};
    std::size_t count = 1;
    while (count < StrokeRasterizer::maxLayers && index + count < m_order.size()) {
        const Node &next = *m_order[index + count];
        if (next.kind() != Node::Kind::shape)
            break;
        const auto &shape = static_cast<const ShapeNode &>(next);
        const bool samePath = shape.outline() == ShapeNode::Outline::path && shape.path == first.path &&
                              first.outline() == ShapeNode::Outline::path;
        const bool joins = samePath && shape.position == first.position && shape.lineCap == first.lineCap &&
                           !shape.fillShader && !paints(shape.fillColor) && shape.lineWidth > 0 &&
                           (shape.strokeShader || paints(shape.strokeColor));
        if (!joins)
            break;
        layers[count++] = strokeLayerOf(shape);
    }
    m_strokes.stroke(target, outlineOf(first), mappingAt(first.position), first.lineCap,
                        std::span(layers).first(count));
    return count;
}
