// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer: orientation, z order, blend modes, textures from raw data,
// and the coverage stroke (caps, widths, no double blending).

#include "scenepixels.h"

#include "scenes/gradienttexture.h"
#include "scenes/shader.h"
#include "scenes/shapenode.h"
#include "scenes/spritenode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A plain scene to put nodes in.
class Canvas : public Scene {
public:
    using Scene::Scene;

protected:
    // The tests give each node its colour directly, so a change of the scene's own colours has
    // nothing to pass on here.
    void colorsDidChange() override {}
};

// Adds a plain sprite covering frame, given in points with y counted upward. The scene owns the
// node; the pointer returned is for setting it up further and must not outlive the scene.
SpriteNode *addSprite(Scene &scene, QColor color, QRectF frame)
{
    auto sprite = std::make_unique<SpriteNode>(color, frame.size());
    // With the anchor in the corner, position names the sprite's bottom left rather than its
    // middle, so a frame can be used as it stands.
    sprite->anchorPoint = QPointF(0, 0);
    // QRectF's topLeft is the corner with the smallest x and y, which is the bottom left once y
    // counts upward.
    sprite->position = frame.topLeft();
    return scene.addChild(std::move(sprite));
}

TEST(SceneRenderer, OriginIsAtTheBottomLeftAndPointsScaleByTheRatio)
{
    Canvas scene(QSizeF(40, 20));
    // At ratio 3 the 10 by 5 points become 30 by 15 pixels: columns 0 to 29 and rows 0 to 14 from
    // the bottom. The checks below read the last covered pixel and its neighbours to the right and
    // above, so a slip of one pixel either way fails.
    addSprite(scene, Qt::red, QRectF(0, 0, 10, 5));
    const ScenePixels pixels(scene, 3.0);
    EXPECT_EQ(pixels.image().size(), QSize(120, 60));
    EXPECT_EQ(pixels.device(29, 14), QColor(Qt::red));
    EXPECT_EQ(pixels.device(30, 14), QColor(Qt::black));
    EXPECT_EQ(pixels.device(29, 15), QColor(Qt::black));
}

TEST(SceneRenderer, HigherZDrawsOnTopWhateverTheOrderAdded)
{
    Canvas scene(QSizeF(10, 10));
    // Red is added first but raised to z 1, so it has to cover the blue that is added after it at
    // the default z. Drawing in the order of adding alone would show blue at (7, 5).
    addSprite(scene, Qt::red, QRectF(0, 0, 10, 10))->zPosition = 1;
    addSprite(scene, Qt::blue, QRectF(0, 0, 10, 10));
    addSprite(scene, Qt::green, QRectF(0, 0, 5, 10))->zPosition = 1; // equal z: later on top
    const ScenePixels pixels(scene);
    EXPECT_EQ(pixels.at(7, 5), QColor(Qt::red));
    EXPECT_EQ(pixels.at(2, 5), QColor(Qt::green));
}

TEST(SceneRenderer, BlendModesCombineWithWhatIsBeneath)
{
    struct Case {
        BlendMode mode;
        double alpha;
        QColor expected;
    };
    // Each case lays opaque blue over opaque red. At alpha 0.5 replace gives the same as alpha,
    // since an opaque source leaves 1 - 0.5 of the red in both; add keeps all 255 of the red and
    // puts half the blue on top.
    const Case cases[] = {
        {BlendMode::alpha, 0.5, QColor(128, 0, 128)}, // half of each
        {BlendMode::add, 0.5, QColor(255, 0, 128)},   // blue added onto red
        {BlendMode::replace, 1.0, QColor(0, 0, 255)}, // red overwritten
        {BlendMode::replace, 0.5, QColor(128, 0, 128)}, // half overwritten
    };
    for (const Case &c : cases) {
        Canvas scene(QSizeF(10, 10));
        addSprite(scene, QColor(255, 0, 0), QRectF(0, 0, 10, 10));
        SpriteNode *top = addSprite(scene, QColor(0, 0, 255), QRectF(0, 0, 10, 10));
        top->blendMode = c.mode;
        top->alpha = c.alpha;
        // Half of 255 is 127.5, which may round to 127 or 128, hence the tolerance of one level.
        EXPECT_TRUE(colorNear(ScenePixels(scene).at(5, 5), c.expected, 1)) << int(c.mode);
    }
}

// A shader sprite takes the program's colour at each pixel centre, along
// either axis, through its alpha.
TEST(SceneRenderer, ShaderSpritesColourEachPixelByItsPlaceInTheSprite)
{
    const ColorList redToBlue{QColor(255, 0, 0), QColor(0, 0, 255)};
    struct Case {
        ShaderProgram program;
        GradientTextureVariant variant;
        QPoint first; // device pixels from the bottom left: where the first colour shows
        QPoint last;
    };
    // The sprite is 20 points wide and high, 40 pixels at ratio 2, so 0 and 39 are the end pixels
    // along the gradient's axis. The other coordinate lies well inside, where the colour should
    // not depend on it.
    const Case cases[] = {
        {ShaderProgram::horizontalGradient, GradientTextureVariant::horizontalStrip(), QPoint(0, 5), QPoint(39, 5)},
        {ShaderProgram::verticalGradient, GradientTextureVariant::verticalStrip(), QPoint(20, 0), QPoint(20, 39)},
    };
    for (const Case &c : cases) {
        for (const double alpha : {1.0, 0.5}) {
            Canvas scene(QSizeF(20, 20));
            const auto shader =
                std::make_shared<Shader>(c.program, makeGradientTexture(redToBlue, redToBlue, c.variant));
            // White appears nowhere in the gradient, so a sprite drawn in its own colour instead
            // of the shader's fails at both ends.
            SpriteNode *sprite = addSprite(scene, Qt::white, QRectF(0, 0, 20, 20));
            sprite->shader = shader;
            sprite->alpha = alpha;
            const ScenePixels pixels(scene, 2.0);
            // Over black, alpha simply scales the colour: 255 at alpha 1, 128 at 0.5. The centre
            // of an end pixel lies 0.5 / 40 of the way along, where about 3 levels of the other
            // colour are already mixed in; the tolerance of 6 leaves room for that.
            const int full = int(std::lround(255 * alpha));
            EXPECT_TRUE(colorNear(pixels.device(c.first.x(), c.first.y()), QColor(full, 0, 0), 6)) << alpha;
            EXPECT_TRUE(colorNear(pixels.device(c.last.x(), c.last.y()), QColor(0, 0, full), 6)) << alpha;
        }
    }
}

// A nearest-filtered texture stretched over the whole scene.
void fillWithTexture(Scene &scene, std::shared_ptr<Texture> texture)
{
    // Smooth filtering would mix the two texels of the small test pictures around the middle;
    // nearest gives each half one exact colour, which the tests compare for equality. The mode is
    // set on the shared texture itself, so the caller's pointer sees it too.
    texture->filteringMode = TextureFiltering::nearest;
    auto sprite = std::make_unique<SpriteNode>(std::move(texture), scene.size());
    // The anchor keeps its default, the sprite's middle, so the scene's centre is the place that
    // makes it cover the whole scene.
    sprite->position = QPointF(scene.width() / 2, scene.height() / 2);
    scene.addChild(std::move(sprite));
}

// A picture that replaces every pixel leaves nothing of the background;
// one that leaves a margin, or lets some of what is beneath through, does.
// One renderer draws frames of changing backgrounds, as the strip does.
TEST(SceneRenderer, TheBackgroundShowsWhereAPictureDoesNotReplaceIt)
{
    struct Case {
        const char *name;
        QSizeF size;
        double alpha;
        BlendMode mode;
        QColor corner; // at the bottom left, over a blue background
        QColor centre;
    };
    // Half red over blue is 127.5 of each; the checks allow one level for the rounding.
    const QColor half(128, 0, 127);
    // The 9 by 9 picture centred on (5, 5) reaches from 0.5 to 9.5 points, pixels 1 to 18 at ratio
    // 2. The outermost ring of pixels is left to the background, so the corner must be blue while
    // the centre is red.
    const Case cases[] = {
        {"replacing every pixel", QSizeF(10, 10), 1.0, BlendMode::replace, Qt::red, Qt::red},
        {"a margin", QSizeF(9, 9), 1.0, BlendMode::replace, Qt::blue, Qt::red},
        {"half replacing", QSizeF(10, 10), 0.5, BlendMode::replace, half, half},
        {"over", QSizeF(10, 10), 1.0, BlendMode::alpha, Qt::red, Qt::red},
    };
    for (const Case &c : cases) {
        Canvas scene(QSizeF(10, 10));
        // One texel stretched over the sprite gives the same colour everywhere, so the filtering
        // mode plays no part here.
        auto texture = std::make_shared<Texture>(1, 1);
        const uchar red[] = {255, 0, 0, 255};
        std::copy(std::begin(red), std::end(red), texture->data().begin());
        auto sprite = std::make_unique<SpriteNode>(texture, c.size);
        sprite->position = QPointF(5, 5);
        sprite->alpha = c.alpha;
        sprite->blendMode = c.mode;
        scene.addChild(std::move(sprite));

        // Renderer and target are both kept over the two frames. The first paints green, the
        // second blue: if the background were left out where the picture does not fully replace
        // it, green from the first frame would remain and fail the check.
        SceneRenderer renderer;
        QImage target = SceneRenderer::makeTarget(scene.size(), 2.0);
        scene.backgroundColor = Qt::green;
        renderer.render(scene, target);
        scene.backgroundColor = Qt::blue;
        renderer.render(scene, target);
        // QImage counts rows from the top, so the bottom left corner is in row height - 1.
        EXPECT_TRUE(colorNear(target.pixelColor(0, target.height() - 1), c.corner, 1)) << c.name;
        EXPECT_TRUE(colorNear(target.pixelColor(10, 10), c.centre, 1)) << c.name;
    }
}

TEST(SceneRenderer, RawTextureDataStartsWithTheBottomRow)
{
    Canvas scene(QSizeF(10, 10));
    // Two texels, one above the other, of four bytes each: red, green, blue, alpha. Bytes 0 to 3
    // are the lower texel and 4 to 7 the upper, so red belongs to y 0 to 5 and blue to y 5 to 10.
    auto texture = std::make_shared<Texture>(1, 2);
    const uchar pixels[] = {255, 0, 0, 255, /* top row: */ 0, 0, 255, 255};
    std::copy(std::begin(pixels), std::end(pixels), texture->data().begin());
    // The helper takes its own share of the pointer, so texture stays valid here and the later
    // writes reach the sprite's texture.
    fillWithTexture(scene, texture);

    const ScenePixels rendered(scene);
    EXPECT_EQ(rendered.at(5, 2), QColor(Qt::red));
    EXPECT_EQ(rendered.at(5, 8), QColor(Qt::blue));
    // Written in place, shown from the next frame on.
    texture->data()[0] = 0;
    // Together with the zero written to byte 0 this turns the lower texel from 255, 0, 0 into 0,
    // 255, 0; its alpha byte stays 255.
    texture->data()[1] = 255;
    EXPECT_EQ(ScenePixels(scene).at(5, 2), QColor(Qt::green));
}

TEST(SceneRenderer, ImageTexturesShowUpright)
{
    QImage image(1, 2, QImage::Format_RGB32);
    image.setPixelColor(0, 0, Qt::blue); // top row of the image
    image.setPixelColor(0, 1, Qt::red);
    Canvas scene(QSizeF(10, 10));
    // A QImage starts with its top row and raw texture data with the bottom one, so fromImage has
    // to make up for the difference: blue, row 0 of the image, belongs in the upper half of the
    // scene.
    fillWithTexture(scene, std::make_shared<Texture>(Texture::fromImage(image)));
    const ScenePixels pixels(scene);
    EXPECT_EQ(pixels.at(5, 8), QColor(Qt::blue));
    EXPECT_EQ(pixels.at(5, 2), QColor(Qt::red));
}

TEST(SceneRenderer, RectanglesAndCirclesAreCentredOnTheirPosition)
{
    Canvas scene(QSizeF(40, 20));
    ShapeNode *rect = scene.addChild(ShapeNode::rect(QSizeF(4, 10)));
    // Centred on (10, 10), the 4 by 10 rectangle covers x 8 to 12 and y 5 to 15. Taken as a
    // corner, the same position would leave (9, 14) black.
    rect->position = QPointF(10, 10);
    rect->fillColor = Qt::red;
    // Shapes are stroked in white unless told otherwise, as the line tests below rely on; a stroke
    // here would paint beyond the size being checked.
    rect->strokeColor = Qt::transparent;
    ShapeNode *circle = scene.addChild(ShapeNode::circle(3));
    circle->position = QPointF(30, 10);
    circle->fillColor = Qt::green;
    circle->strokeColor = Qt::transparent;
    const ScenePixels pixels(scene);
    EXPECT_EQ(pixels.at(9, 14), QColor(Qt::red));
    EXPECT_TRUE(pixels.isBlack(12.5, 10));
    EXPECT_EQ(pixels.at(30, 10), QColor(Qt::green));
    // This point is about 2.1 from the centre, within the radius of 3. The next one is about 3.5
    // away, yet inside the box that reaches to 33 and 13.
    EXPECT_EQ(pixels.at(31.5, 11.5), QColor(Qt::green));
    EXPECT_TRUE(pixels.isBlack(32.5, 12.5)); // outside the circle, inside its box
}

// Adds a path stroked in the default white, with its width in points. The path is shared and may
// serve several scenes; the node belongs to the scene, and the pointer returned is for further
// settings.
ShapeNode *addLine(Scene &scene, std::shared_ptr<ScenePath> path, double width, LineCap cap)
{
    auto line = std::make_unique<ShapeNode>();
    line->path = std::move(path);
    line->lineWidth = width;
    line->lineCap = cap;
    return scene.addChild(std::move(line));
}

TEST(StrokeRasterizer, CapsEndTheLineRoundOrSquare)
{
    auto path = std::make_shared<ScenePath>();
    path->moveTo({10, 10});
    path->lineTo({30, 10});
    for (LineCap cap : {LineCap::round, LineCap::butt}) {
        Canvas scene(QSizeF(40, 20));
        addLine(scene, path, 4, cap);
        const ScenePixels pixels(scene);
        EXPECT_EQ(pixels.at(20, 11.5), QColor(Qt::white));
        EXPECT_EQ(pixels.at(20, 12.5), QColor(Qt::black)); // 2 points from the centre line
        // Width 4 means a radius of 2, so a round cap reaches from x 10 back to 8 and covers this
        // pixel, while a butt end stops at 10. Comparing the two truths checks both caps in one
        // line; 7.5 lies beyond either.
        EXPECT_EQ(pixels.at(9, 10) == QColor(Qt::white), cap == LineCap::round);
        EXPECT_TRUE(pixels.isBlack(7.5, 10));
    }
}

TEST(StrokeRasterizer, APathOverItselfIsPaintedOnce)
{
    auto path = std::make_shared<ScenePath>();
    path->moveTo({5, 10});
    path->lineTo({35, 10});
    path->lineTo({5, 10.2}); // back over the same ground
    Canvas scene(QSizeF(40, 20));
    ShapeNode *line = addLine(scene, path, 3, LineCap::round);
    line->alpha = 0.5;
    // White at alpha 0.5 over black is 128. Blending the way out and the way back separately would
    // give 0.5 + 0.25 of white, about 191, so the stroke's coverage has to be joined before it is
    // blended once.
    EXPECT_TRUE(colorNear(ScenePixels(scene).at(20, 10.1), QColor(128, 128, 128), 1));
}

TEST(StrokeRasterizer, ClosedOutlinesAreFilledAndStroked)
{
    auto square = std::make_shared<ScenePath>();
    square->moveTo({10, 5});
    square->lineTo({30, 5});
    square->lineTo({30, 15});
    square->lineTo({10, 15});
    // The left edge, from (10, 15) down to (10, 5), comes from this call alone. The stroke of
    // width 1 covers x 9.5 to 10.5 there, drawn over the red fill, which is why the pixel at 10.2
    // must be pure white.
    square->closeSubpath();
    Canvas scene(QSizeF(40, 20));
    ShapeNode *shape = addLine(scene, square, 1, LineCap::butt);
    shape->fillColor = Qt::red;
    const ScenePixels pixels(scene);
    EXPECT_EQ(pixels.at(20, 10), QColor(Qt::red));
    EXPECT_EQ(pixels.at(10.2, 10), QColor(Qt::white)); // the closing edge is stroked
    EXPECT_TRUE(pixels.isBlack(5, 10));
}

// A hill over the bottom edge: the outline the mountain style fills.
std::shared_ptr<ScenePath> hill(QSizeF size, double peak, double phase)
{
    auto path = std::make_shared<ScenePath>();
    constexpr int points = 60;
    for (int i = 0; i < points; ++i) {
        // Dividing by points - 1 puts the last point exactly on the right edge, so the side of the
        // outline falls straight down there. The sine keeps each height between 0.1 and 1 times
        // peak, above the bottom edge for a positive peak.
        const double x = size.width() * i / (points - 1);
        const QPointF point(x, peak * (0.55 + 0.45 * std::sin(0.11 * x + phase)));
        i == 0 ? path->moveTo(point) : path->lineTo(point);
    }
    // Down the right side, along the bottom and back up to the first point: this makes the open
    // curve an area to fill.
    path->lineTo({size.width(), 0});
    path->lineTo({0, 0});
    path->closeSubpath();
    return path;
}

// The same shapes drawn one by one straight through the rasterizer, each
// filled and then stroked, nothing left out beneath anything.
QImage drawnShapeByShape(const Scene &scene, double ratio)
{
    QImage image = SceneRenderer::makeTarget(scene.size(), ratio);
    image.fill(scene.backgroundColor);
    StrokeRasterizer strokes;
    CoverageFill coverage;
    RectangleFill rectangles;
    // Children are drawn in the order they are added and zPosition is not looked at, so this
    // serves as a reference just for scenes that leave it alone. Each child must be a ShapeNode,
    // since the cast is unchecked.
    for (const std::unique_ptr<Node> &child : scene.children()) {
        const auto &shape = static_cast<const ShapeNode &>(*child);
        const DeviceMapping mapping{shape.position, ratio, scene.height()};
        // Paint holds a plain pointer to the shader, which the scene's shape keeps alive. The
        // colour is premultiplied because the blends add the source's channels as they are, having
        // scaled them by alpha beforehand.
        const Paint fill{shape.fillShader.get(), qPremultiply(shape.fillColor.rgba()), shape.alpha, shape.blendMode};
        if (shape.outline() == ShapeNode::Outline::rect) {
            // A rectangle is handed over as its corners, position minus and plus half its size.
            // The position is thus already in the rectangle, and the mapping used for it starts
            // from the zero point so as not to add it twice.
            const QPointF half(shape.rectSize().width() / 2, shape.rectSize().height() / 2);
            rectangles.fill(image, DeviceMapping{QPointF(), ratio, scene.height()}.mapRect(QRectF(shape.position - half, shape.position + half)), fill);
            // Rectangles end here without a stroke, so a scene compared with this picture must
            // give them a transparent one.
            continue;
        }
        // A shader supplies the colour itself, so the fill is drawn then whatever fillColor's
        // alpha is. Outlines other than rectangles must have a path, as it is dereferenced here.
        if (shape.fillShader || shape.fillColor.alpha() > 0)
            coverage.fill(image, *shape.path, mapping, fill);
        // The layer takes half the width in device pixels: a line of 1.6 points at ratio 2 is 3.2
        // pixels wide and gives 1.6.
        const StrokeLayer stroke{shape.lineWidth * ratio / 2,
                                 {nullptr, qPremultiply(shape.strokeColor.rgba()), shape.alpha, shape.blendMode}};
        if (shape.lineWidth > 0 && shape.strokeColor.alpha() > 0)
            strokes.stroke(image, *shape.path, mapping, shape.lineCap, std::span(&stroke, 1));
    }
    return image;
}

// Wherever a first fill's outline lies, every pixel of the frame is
// written: nothing of an earlier frame shows through.
TEST(SceneRenderer, AFirstFillLeavesTheBackgroundEverywhereItDoesNotReach)
{
    const QSizeF size(60, 30);
    // Builds a closed outline from its corners. The first point starts the path because it is
    // still empty then; an empty list gives an empty path, which is left unclosed.
    const auto outline = [](std::initializer_list<QPointF> points) {
        auto path = std::make_shared<ScenePath>();
        for (const QPointF &point : points)
            path->isEmpty() ? path->moveTo(point) : path->lineTo(point);
        if (!path->isEmpty())
            path->closeSubpath();
        return path;
    };
    const struct {
        const char *name;
        std::shared_ptr<ScenePath> path;
    } cases[] = {
        {"inside", outline({{10, 5}, {50, 5}, {30, 25}})},
        {"across the right and top edges", outline({{40, 10}, {90, 10}, {90, 60}})},
        {"wholly outside", outline({{-50, 5}, {-10, 5}, {-30, 25}})},
        {"empty", outline({})},
    };
    for (const auto &c : cases) {
        Canvas scene(size);
        ShapeNode *shape = scene.addChild(std::make_unique<ShapeNode>());
        shape->path = c.path;
        // Translucent, so the background counts inside the outline as well as around it: green
        // kept from the first frame would show in either place.
        shape->fillColor = QColor(200, 30, 60, 160);
        // Without a stroke the fill is the one thing drawn, and the pixels it does not reach
        // depend on the background alone.
        shape->lineWidth = 0;
        SceneRenderer renderer;
        QImage target = SceneRenderer::makeTarget(size, 2.0);
        scene.backgroundColor = Qt::green;
        renderer.render(scene, target);
        scene.backgroundColor = Qt::blue;
        renderer.render(scene, target);
        // The comparison is exact, pixel by pixel, against a fresh image that has never held the
        // green frame.
        EXPECT_EQ(target, drawnShapeByShape(scene, 2.0)) << c.name;
    }
}

// Layered outlines (opaque or not, over any background, with shapes of
// other passes beneath): the picture is the same as drawing every shape in
// full, one by one.
TEST(SceneRenderer, AnOpaqueOutlineOnTopLeavesThePictureAsDrawingEveryShape)
{
    const QSizeF size(120, 30);
    const ColorList opaque = {QColor(255, 40, 0), QColor(0, 90, 255)};
    const ColorList translucent = {QColor(255, 40, 0), QColor(0, 90, 255, 120)};
    struct Case {
        const char *name;
        const ColorList *gradient; // null: a plain colour
        QColor color;
        double alpha;
        BlendMode mode;
        QColor background = Qt::black;
        bool rectBeneath = false; // a shape drawn by a pass of its own
        bool backAlongRow = false; // the back hill's paint changes along each row
        double backPeak = 28;      // the front hill's is 16
    };
    // Several cases sit just short of opaque: a colour alpha of 254, a node alpha of 0.99, a
    // gradient with one translucent end. At 254 a channel of 255 beneath still adds 255 * (1 - 254
    // / 255), one level, so treating such a paint as opaque would show in an exact comparison.
    const Case cases[] = {
        {"opaque colour", nullptr, QColor(200, 30, 60), 1.0, BlendMode::alpha},
        {"opaque gradient", &opaque, {}, 1.0, BlendMode::alpha},
        {"gradient with a translucent colour", &translucent, {}, 1.0, BlendMode::alpha},
        {"translucent colour", nullptr, QColor(200, 30, 60, 254), 1.0, BlendMode::alpha},
        {"almost full alpha", &opaque, {}, 0.99, BlendMode::alpha},
        {"replacing", nullptr, QColor(200, 30, 60), 1.0, BlendMode::replace},
        {"adding", nullptr, QColor(200, 30, 60), 1.0, BlendMode::add},
        {"translucent background", &opaque, {}, 1.0, BlendMode::alpha, QColor(10, 20, 30, 128)},
        {"a rectangle beneath", &opaque, {}, 1.0, BlendMode::alpha, Qt::black, true},
        {"the back painted along the row", nullptr, QColor(200, 30, 60, 254), 1.0, BlendMode::alpha, Qt::black, false, true},
        {"the back painted along the row, behind opaque", &opaque, {}, 1.0, BlendMode::alpha, Qt::black, false, true},
        {"the back lower than the opaque front", &opaque, {}, 1.0, BlendMode::alpha, Qt::black, false, false, 8},
    };
    for (const Case &c : cases) {
        Canvas scene(size);
        scene.backgroundColor = c.background;
        // Added before the hills, so it lies beneath them, covering x 25 to 55 and y 0 to 20. Its
        // stroke is transparent because the reference drawing does not stroke rectangles.
        if (c.rectBeneath) {
            ShapeNode *rect = scene.addChild(ShapeNode::rect(QSizeF(30, 20)));
            rect->position = QPointF(40, 10);
            rect->fillColor = QColor(90, 90, 255);
            rect->strokeColor = Qt::transparent;
        }
        // Behind: a tall translucent hill with its outline, and a line across.
        ShapeNode *back = addLine(scene, hill(size, c.backPeak, 0.0), 1.6, LineCap::butt);
        back->fillColor = QColor(40, 200, 90);
        // The alpha applies to the fill and the stroke separately, so where the outline overlaps
        // the hill two blends follow each other, and their order shows in the result.
        back->alpha = 0.4;
        if (c.backAlongRow)
            back->fillShader = std::make_shared<Shader>(
                ShaderProgram::horizontalGradient,
                makeGradientTexture(translucent, translucent, GradientTextureVariant::horizontalStrip()));
        auto line = std::make_shared<ScenePath>();
        line->moveTo({0, 3});
        line->lineTo({size.width(), 9});
        ShapeNode *across = addLine(scene, line, 3, LineCap::round);
        // Adding stops at 255 and does not give the same result if swapped with an alpha blend, so
        // this line has to stay between the two hills.
        across->blendMode = BlendMode::add;
        // In front: a lower hill in the case's paint, outlined.
        ShapeNode *front = addLine(scene, hill(size, 16, 1.0), 0.8, LineCap::butt);
        front->fillColor = c.color;
        // The gradient cases leave color unset; the shader then provides the fill. It runs upward,
        // so its paint is the same along a row, unlike the back hill's horizontal one.
        if (c.gradient)
            front->fillShader = std::make_shared<Shader>(
                ShaderProgram::verticalGradient,
                makeGradientTexture(*c.gradient, *c.gradient, GradientTextureVariant::verticalStrip()));
        front->strokeColor = QColor(250, 250, 120);
        front->alpha = c.alpha;
        // Mode and alpha hold for the front's outline too, not just its fill: in the adding case
        // the pale stroke is added onto what the fill has left.
        front->blendMode = c.mode;

        const QImage expected = drawnShapeByShape(scene, 2.0);
        const ScenePixels pixels(scene, 2.0);
        // Equality without tolerance: whatever the renderer skips or joins together, it must round
        // just as the separate blends do.
        EXPECT_EQ(pixels.image(), expected) << c.name;
        // Twice in one renderer, as every frame: nothing left over from the first.
        SceneRenderer renderer;
        QImage target = SceneRenderer::makeTarget(size, 2.0);
        renderer.render(scene, target);
        renderer.render(scene, target);
        EXPECT_EQ(target, expected) << c.name << ", second frame";
    }
}

} // namespace
