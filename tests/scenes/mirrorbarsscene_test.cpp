// SPDX-License-Identifier: GPL-3.0-or-later
// The mirror bars style: bars centred on the middle line, symmetric about
// it, the gradient from the middle out to both tips, and the spine whose
// brightness follows the average level.

#include "bandstrip.h"
#include "scenepixels.h"

#include "scenes/styles/mirrorbarsscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Holds band levels steady on a scene of vertical bars centred on a horizontal spine, then checks
// node geometry, rendered pixels and the spine's alpha. Levels reach the nodes through a smoothing
// that runs frame by frame, so tests either hold a level until it settles or count single frames
// to see the decay. Bars depend on the band count, while the spine outlives a change of it.
constexpr QSizeF strip(685, 30);
const ColorList redToBlue{QColor(255, 0, 0), QColor(0, 0, 255)};

class MirrorBars : public ::testing::Test {
protected:
    MirrorBarsScene scene{strip};
};

TEST_F(MirrorBars, BarsStandCentredOnTheMiddleLineInTheirSlots)
{
    showSteady(scene, 100, 0.6f);
    ASSERT_EQ(scene.bars().size(), 100u);
    const SpriteNode &bar = *scene.bars()[10];
    // Each of the 100 slots is 685 / 100 = 6.85 points wide, and a bar takes all but 0.5 of its
    // slot. The height is 0.6 * 30.
    EXPECT_NEAR(bar.position.x(), 10.5 * 6.85, 1e-9);
    EXPECT_EQ(bar.position.y(), 15.0);
    EXPECT_NEAR(bar.size.width(), 6.35, 1e-9);
    EXPECT_NEAR(bar.size.height(), 18.0, 1e-4);

    // Bar 10 covers 68.75 .. 75.1 across and 6 .. 24 up.
    const ScenePixels pixels(scene, 4.0);
    // The probes need the scale of 4. At 2 pixels a point, the pixel at 68.5 would reach to 69 and
    // so take in part of the bar, which begins at 68.75; at 4 it ends right there.
    for (QPointF inside : {QPointF(68.9, 7), QPointF(74.95, 7), QPointF(71.9, 6.1), QPointF(71.9, 23.9)})
        EXPECT_FALSE(pixels.isBlack(inside.x(), inside.y())) << inside.x() << ", " << inside.y();
    for (QPointF outside : {QPointF(68.5, 7), QPointF(75.35, 7), QPointF(71.9, 5.9), QPointF(71.9, 24.1)})
        EXPECT_TRUE(pixels.isBlack(outside.x(), outside.y())) << outside.x() << ", " << outside.y();
}

TEST_F(MirrorBars, EachBarIsSymmetricAboutTheSpineFirstColourInTheMiddleLastAtTheTips)
{
    showSteady(scene, 100, 0.6f, redToBlue);
    const ScenePixels pixels(scene);
    const int column = 143; // inside bar 10
    // The bar covers device rows 12 .. 47; the spine rows 29 and 30.
    for (int row = 12; row < 29; ++row)
        EXPECT_TRUE(colorNear(pixels.device(column, row), pixels.device(column, 59 - row), 1)) << "row " << row;

    const Shader &shader = *scene.barShader();
    for (int row : {12, 20, 28, 31, 40, 47}) {
        // The shader is asked in the bar's own unit square. The bar has 36 device rows, so the
        // centre of row 12 is at 0.5 / 36 = 0.014 and that of row 47 at 0.986.
        const QVector4D c = shader.colorAt(QPointF(0.5, (row + 0.5 - 12) / 36.0));
        EXPECT_TRUE(colorNear(pixels.device(column, row), QColor::fromRgbF(c.x(), c.y(), c.z()), 4)) << "row " << row;
    }
    EXPECT_GT(pixels.device(column, 31).red(), 150);  // near the middle: mostly the first colour
    EXPECT_GT(pixels.device(column, 47).blue(), 230); // the tips: the last
    EXPECT_GT(pixels.device(column, 12).blue(), 230);
}

TEST_F(MirrorBars, SilentBandsKeepASliverAndFullOnesSpanTheStrip)
{
    showSteady(scene, 10, 0.0f);
    // A level of 0 leaves 1.5 points of height, not an empty bar.
    EXPECT_NEAR(scene.bars()[3]->size.height(), 1.5, 1e-9);
    showSteady(scene, 10, 1.0f);
    EXPECT_NEAR(scene.bars()[3]->size.height(), 30.0, 1e-4);
    const ScenePixels pixels(scene);
    // Bar 3 spans 205.75 to 273.75 across, so x = 240 is well inside it.
    EXPECT_FALSE(pixels.isBlack(240, 0.2));
    EXPECT_FALSE(pixels.isBlack(240, 29.8));
}

TEST_F(MirrorBars, SpineBrightensWithTheMeanOfTheSmoothedBands)
{
    // The expected alpha is 0.35 + 0.65 * mean level: a single band at 0.4 gives 0.61. With no
    // bands the mean counts as 0, which keeps a division by zero out of the alpha.
    struct Case {
        int bandCount;
        float level;
        double alpha;
    };
    const Case cases[] = {
        {150, 0.0f, 0.35},
        {150, 1.0f, 1.0},
        {1, 0.4f, 0.35 + 0.65 * 0.4},
        {0, 1.0f, 0.35}, // no bands, no level
    };
    for (const Case &c : cases) {
        // A fresh scene for each case, hiding the fixture's, because the alpha of 0.55 holds only
        // until the first frame replaces it.
        MirrorBarsScene scene(strip);
        presentLikeTheStrip(scene, c.bandCount);
        ASSERT_NE(scene.spineNode(), nullptr);
        EXPECT_EQ(scene.spineNode()->alpha, 0.55); // as built
        holdBands(scene, std::vector<float>(std::size_t(c.bandCount), c.level), 200);
        EXPECT_NEAR(scene.spineNode()->alpha, c.alpha, 1e-5) << c.bandCount << " bands at " << c.level;
    }
}

TEST_F(MirrorBars, SpineFadesWithTheBandsAfterTheMusicStops)
{
    showSteady(scene, 150, 1.0f);
    holdBands(scene, std::vector<float>(150, 0.0f), 1);
    // A smoothed band keeps 94 % of its level in each silent frame, so the alpha goes from 1.0 to
    // 0.961 and then to 0.924.
    EXPECT_NEAR(scene.spineNode()->alpha, 0.35 + 0.65 * 0.94, 1e-5);
    holdBands(scene, std::vector<float>(150, 0.0f), 1);
    EXPECT_NEAR(scene.spineNode()->alpha, 0.35 + 0.65 * 0.94 * 0.94, 1e-5);
}

TEST_F(MirrorBars, LevelsAboveOneDrawTheSpineFullyOpaqueNotBeyond)
{
    showSteady(scene, 150, 2.0f, redToBlue);
    // The mean is not clamped, so the node's alpha is 1.65; only the drawn result stops at opaque.
    EXPECT_NEAR(scene.spineNode()->alpha, 0.35 + 0.65 * 2.0, 1e-5);
    const ScenePixels pixels(scene);
    EXPECT_TRUE(colorNear(pixels.at(1, 15.2), QColor(255, 0, 0), 3));
    // The bar beneath is red at its middle, so pure blue here shows that the spine covers it
    // completely.
    EXPECT_TRUE(colorNear(pixels.at(684, 15.2), QColor(0, 0, 255), 3));
}

TEST_F(MirrorBars, SpineRunsTheGradientFromLeftToRightAboveTheBars)
{
    // With no bands there are no bars, and the spine shows alone on black.
    showSteady(scene, 0, 0.0f, redToBlue);
    EXPECT_EQ(scene.spineNode()->zPosition, 1.0);
    const ScenePixels pixels(scene);
    EXPECT_TRUE(colorNear(pixels.at(1, 15.2), QColor(89, 0, 0), 3));  // red at alpha 0.35
    EXPECT_TRUE(colorNear(pixels.at(684, 15.2), QColor(0, 0, 89), 3)); // blue
    EXPECT_TRUE(pixels.isBlack(342, 15.6));
    EXPECT_TRUE(pixels.isBlack(342, 14.4));
}

TEST_F(MirrorBars, RepeatingTheBandCountKeepsTheBarsAndANewOneKeepsTheSpine)
{
    showSteady(scene, 50, 0.8f);
    // These pointers serve only for comparing addresses; they must not be followed once the count
    // changes to 60 below.
    const std::vector<SpriteNode *> bars = scene.bars();
    const ShapeNode *spine = scene.spineNode();
    scene.setBandCount(50);
    EXPECT_EQ(scene.bars(), bars);
    EXPECT_NEAR(scene.smoothed()[7], 0.8f, 1e-5);

    // A new count replaces the bars and starts their levels from 0. The children are then 60 bars
    // plus the one spine.
    scene.setBandCount(60);
    EXPECT_EQ(scene.bars().size(), 60u);
    EXPECT_EQ(scene.spineNode(), spine);
    EXPECT_EQ(scene.children().size(), 61u);
    EXPECT_EQ(scene.smoothed(), std::vector<float>(60, 0.0f));
}

TEST_F(MirrorBars, ResizeReplacesBarsAndSpineButOnlyOnceBuilt)
{
    MirrorBarsScene unbuilt(strip);
    unbuilt.setSize(QSizeF(1085, 30)); // nothing to move yet
    EXPECT_TRUE(unbuilt.children().empty());

    showSteady(scene, 100, 0.5f);
    scene.setSize(QSizeF(1085, 20));
    const SpriteNode &bar = *scene.bars()[7];
    EXPECT_NEAR(bar.position.x(), 7.5 * 10.85, 1e-9);
    EXPECT_EQ(bar.position.y(), 10.0);
    EXPECT_NEAR(bar.size.width(), 10.35, 1e-9);
    // Still 0.5 * 30 from the old strip height: resizing moves the bars and sets their width at
    // once but leaves their height alone.
    EXPECT_NEAR(bar.size.height(), 15.0, 1e-4); // until the next frame
    const std::span<const QPointF> spine = scene.spineNode()->path->points();
    ASSERT_EQ(spine.size(), 2u);
    EXPECT_EQ(spine[0], QPointF(0, 10));
    EXPECT_EQ(spine[1], QPointF(1085, 10));
}

TEST_F(MirrorBars, WildBandValuesLeaveFiniteBarsAndSpine)
{
    showSteady(scene, 14, 0.5f);
    holdBands(scene, wildBands(14), 5);
    for (const SpriteNode *bar : scene.bars())
        EXPECT_TRUE(std::isfinite(bar->size.height()));
    EXPECT_TRUE(std::isfinite(scene.spineNode()->alpha));
    // Rendered only to show that drawing copes with these levels; the picture is dropped.
    ScenePixels{scene};
    // Bands that were not numbers show real values again at once.
    holdBands(scene, std::vector<float>(14, 0.5f), 300);
    // A NaN kept in the smoothed level would survive any further blending, and the bar would never
    // return to 0.5 * 30.
    EXPECT_NEAR(scene.bars()[0]->size.height(), 15.0, 1e-3);
}

} // namespace
