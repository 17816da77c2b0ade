// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/coveragefill.h"
#include "render/devicemapping.h"
#include "render/rectanglefill.h"
#include "render/strokerasterizer.h"
#include "render/texturestretcher.h"
#include "scenes/scene.h"
#include "scenes/scenepath.h"

#include <QImage>

#include <vector>

class ShapeNode;
class SpriteNode;

// Draws a scene into an image: the background, then the nodes by z
// position. Points map to device pixels through the image's device pixel
// ratio (685 x 30 points at ratio 2 fill 1370 x 60 pixels), with the
// scene's origin at the bottom left. A frame comes out as the strip shows
// it, over black: where a sprite that replaces what lies beneath leaves
// pixels clear (a pixel style's unpainted pixels), they come out opaque
// black. Keeps its working
// memory between frames, so one renderer per view draws without allocating.
class SceneRenderer {
public:
    // An image of the scene's size at the ratio, ready to render into.
    static QImage makeTarget(QSizeF points, qreal devicePixelRatio);

    // target should be Format_ARGB32_Premultiplied (it is converted to it
    // otherwise).
    void render(const Scene &scene, QImage &target);

private:
    void drawSprite(QImage &target, const SpriteNode &sprite);
    // Notes a node drawn in the blend mode with paint that is opaque or not.
    void noteReplacing(BlendMode mode, bool opaque) { m_leftClear = m_leftClear || (mode == BlendMode::replace && !opaque); }
    // The background, painted by the first shape's fill around itself where
    // it can (see CoverageFill::fillOverBackground). Returns the place in
    // the order of the shape whose fill it painted; the order's size for none.
    std::size_t paintBackground(const Scene &scene, QImage &target);
    // Whether drawing the node sets every pixel of a target of the size
    // whatever lay there: then the background needs no painting.
    bool replacesEveryPixel(const Node &node, QSize size) const;
    void fillShape(QImage &target, const ShapeNode &shape);
    static Paint fillPaintOf(const ShapeNode &shape);
    // Strokes the shape at order[index] and the following shapes that share
    // its path in one pass; returns how many it drew.
    std::size_t strokeShapes(QImage &target, std::size_t index);
    const ScenePath &outlineOf(const ShapeNode &shape);
    StrokeLayer strokeLayerOf(const ShapeNode &shape) const;
    // From a node at position (points, y up) to the target's pixels.
    DeviceMapping mappingAt(QPointF position) const { return {position, m_scale, m_sceneHeight}; }

    double m_scale = 1.0;
    double m_sceneHeight = 0.0;
    // Whether a node that replaces what lies beneath left pixels of this
    // frame clear, or clear in part.
    bool m_leftClear = false;
    std::vector<const Node *> m_order;
    StrokeRasterizer m_strokes;
    CoverageFill m_coverage;
    RectangleFill m_rectangles;
    TextureStretcher m_stretcher;
    ScenePath m_outline;
};
