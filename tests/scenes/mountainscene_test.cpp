// SPDX-License-Identifier: GPL-3.0-or-later
// The mountain style: three silhouettes of the same bands, each with its
// own smoothing, height and opacity, back to front, filled with the
// gradient and outlined in the last colour.

#include "bandstrip.h"
#include "scenepixels.h"

#include "scenes/styles/mountainscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A path's x runs from 0 to 685 and its y from 0 at the bottom edge to 30 at the top, so expected
// heights below are points of this strip.
constexpr QSizeF strip(685, 30);

// Each test gets a fresh scene, feeds it levels frame by frame and then reads smoothed levels,
// path points or painted pixels.
class Mountain : public ::testing::Test {
protected:
    // The heights of a layer's band points.
    std::vector<double> heights(std::size_t layer) const
    {
        // The path must already have been rebuilt for the current band count: the loop indexes it
        // unchecked and stops before the two corner points that follow the bands.
        const std::span<const QPointF> points = scene.layerNodes()[layer]->path->points();
        std::vector<double> ys;
        for (std::size_t i = 0; i < std::size_t(scene.bandCount()); ++i)
            ys.push_back(points[i].y());
        return ys;
    }

    MountainScene scene{strip};
};

TEST_F(Mountain, EachLayerSmoothsTheSameBandsAtItsOwnPace)
{
    // From 0 towards 1, a single frame shows each layer's rise rate directly.
    presentLikeTheStrip(scene, 150);
    holdBands(scene, std::vector<float>(150, 1.0f), 1);
    const float afterRise[] = {0.5f, 0.65f, 0.8f};
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(scene.layers()[k].smoothed[42], afterRise[k]) << "layer " << k;

    // The long hold brings every layer up to 1 first, so the one frame at 0 isolates the fall: the
    // back layer loses 0.015 and keeps 0.985.
    holdBands(scene, std::vector<float>(150, 1.0f), 2000);
    holdBands(scene, std::vector<float>(150, 0.0f), 1);
    const float afterFall[] = {0.985f, 0.96f, 0.92f}; // the back range lingers
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(scene.layers()[k].smoothed[42], afterFall[k], 1e-6) << "layer " << k;
}

TEST_F(Mountain, SilhouettesRiseFromTheBottomEdgeToTheirOwnHeights)
{
    // The back layer's height is 18.75 at level 0.5, so level 1 would give 37.5, which the strip's
    // 30 cuts off.
    showSteady(scene, 150, 1.0f);
    // Full level: the back range is cut flat at the top, the front one stays lower.
    const double top[] = {30.0, 30.0, 25.5};
    for (std::size_t k = 0; k < 3; ++k) {
        const ShapeNode &node = *scene.layerNodes()[k];
        const std::span<const QPointF> points = node.path->points();
        // One point per band plus two bottom corners; a wrong count ends the test before
        // points[151] is read.
        ASSERT_EQ(points.size(), 152u);
        EXPECT_NEAR(points[0].x(), 0.0, 1e-9);
        // The first and last bands sit on the strip's edges, so 150 bands leave 149 gaps: band 75
        // is at about 344.8.
        EXPECT_NEAR(points[75].x(), 685.0 * 75 / 149, 1e-9);
        for (double y : heights(k))
            EXPECT_NEAR(y, top[k], 1e-3) << "layer " << k;
        EXPECT_EQ(points[150], QPointF(685, 0));
        EXPECT_EQ(points[151], QPointF(0, 0));
        EXPECT_TRUE(node.path->subpaths()[0].closed);
        EXPECT_EQ(node.zPosition, double(k));
        EXPECT_EQ(node.position, QPointF(0, 0));
    }
    EXPECT_EQ(scene.layerNodes()[0]->alpha, 0.2);
    EXPECT_EQ(scene.layerNodes()[1]->alpha, 0.45);
    EXPECT_EQ(scene.layerNodes()[2]->alpha, 1.0);

    // Compared exactly, so even a tiny remainder of the decay would fail.
    showSteady(scene, 150, 0.0f);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(heights(k), std::vector<double>(150, 0.0)) << "layer " << k;
}

TEST_F(Mountain, BackLayersShowOnlyWhereTheyRiseAboveTheFrontOne)
{
    showSteady(scene, 150, 0.5f, {QColor(255, 0, 0), QColor(0, 0, 255)});
    // Heights at 0.5: back 18.75, middle 15, front 12.75.
    const ScenePixels pixels(scene);
    // The shader takes its height as a fraction of the layer's own top, so each layer runs through
    // the whole gradient. y is the centre of the sampled device pixel: at two per point, 17.2
    // falls in the one centred on 17.25.
    const auto fill = [&](std::size_t layer, double y, double top) {
        const QVector4D c = scene.layerNodes()[layer]->fillShader->colorAt(QPointF(0.5, y / top));
        return QColor::fromRgbF(c.x(), c.y(), c.z());
    };
    // In front, opaque.
    EXPECT_TRUE(colorNear(pixels.at(300, 5.2), fill(2, 5.25, 12.75), 4));
    // Above the front and the middle range: the back one alone at 0.2.
    const QColor back = fill(0, 17.25, 18.75);
    // An alpha of 0.2 over black leaves a fifth of each channel; green is 0 because neither colour
    // has any.
    EXPECT_TRUE(colorNear(pixels.at(300, 17.2), QColor(int(back.red() * 0.2), 0, int(back.blue() * 0.2)), 3));
    EXPECT_TRUE(pixels.isBlack(300, 20.0));
}

TEST_F(Mountain, OutlinesTakeTheLastColour)
{
    showSteady(scene, 150, 0.5f, {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)});
    for (const ShapeNode *node : scene.layerNodes()) {
        EXPECT_EQ(node->strokeColor, QColor(Qt::blue));
        EXPECT_EQ(node->lineWidth, 0.8);
        ASSERT_NE(node->fillShader, nullptr);
    }
    // The front outline at 12.75 points, drawn opaque over the fill.
    EXPECT_TRUE(colorNear(ScenePixels(scene, 4.0).at(300, 12.76), QColor(0, 0, 255), 4));

    // An empty list selects the default gradient, whose last colour the outlines then take.
    scene.setColors({});
    for (const ShapeNode *node : scene.layerNodes())
        EXPECT_TRUE(colorNear(node->strokeColor, QColor::fromRgbF(0.5f, 1.0f, 0.1f), 1));
}

TEST_F(Mountain, OnlyANewBandCountClearsTheLayers)
{
    showSteady(scene, 150, 0.5f);
    const std::vector<ShapeNode *> nodes = scene.layerNodes();
    scene.setBandCount(150);
    EXPECT_NEAR(scene.layers()[0].smoothed[3], 0.5f, 1e-4);
    EXPECT_NEAR(scene.target()[3], 0.5f, 1e-6);

    scene.setBandCount(60);
    EXPECT_EQ(scene.layerNodes(), nodes); // the same nodes take the new number of points
    EXPECT_EQ(scene.target(), std::vector<float>(60, 0.0f));
    for (const MountainScene::Layer &layer : scene.layers())
        EXPECT_EQ(layer.smoothed, std::vector<float>(60, 0.0f));
    // Paths are rebuilt by a frame, so one must pass before the count is read: 60 bands and two
    // corners.
    holdBands(scene, std::vector<float>(60, 0.5f), 1);
    EXPECT_EQ(scene.layerNodes()[2]->path->points().size(), 62u);
}

TEST_F(Mountain, FewerThanTwoBandsLeaveThePathsAsTheyWere)
{
    showSteady(scene, 150, 0.5f);
    // A copy, since points() only gives a view of the path that the later frames work on.
    const std::vector<QPointF> before(scene.layerNodes()[1]->path->points().begin(),
                                      scene.layerNodes()[1]->path->points().end());
    // With one band the spacing 685 / (count - 1) would divide by zero.
    for (int count : {1, 0}) {
        scene.setBandCount(count);
        holdBands(scene, std::vector<float>(std::size_t(count), 1.0f), 3);
        const std::span<const QPointF> after = scene.layerNodes()[1]->path->points();
        EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin(), before.end())) << count;
    }
}

TEST_F(Mountain, WildBandValuesLeaveFiniteOutlinesInsideTheTopEdge)
{
    showSteady(scene, 14, 0.5f);
    holdBands(scene, wildBands(14), 5);
    for (const ShapeNode *node : scene.layerNodes()) {
        for (QPointF p : node->path->points()) {
            EXPECT_TRUE(std::isfinite(p.y()));
            EXPECT_LE(p.y(), 30.0);
        }
    }
    // Painting must also get through these outlines. The braces matter: with parentheses this
    // would declare a variable named scene.
    ScenePixels{scene};
}

} // namespace
