// SPDX-License-Identifier: GPL-3.0-or-later
// The dots style: dots spread from edge to edge at their band's height,
// each in the gradient colour of its place, joined by a faint line.

#include "bandstrip.h"
#include "scenepixels.h"

#include "scenes/styles/dotsscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Checks where the dots style puts its dots, how it colours them and the line through them, and
// what a new band count or colour list changes. Tests present the scene, hold the bands until the
// smoothing settles, then read the nodes or the drawn pixels. A dot's x comes from its index, its
// y from the smoothed level, and the line reuses those same centres.
constexpr QSizeF strip(685, 30);
const ColorList redGreenBlue{QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};

class Dots : public ::testing::Test {
protected:
    DotsScene scene{strip};
};

TEST_F(Dots, DotsSpreadFromEdgeToEdgeAtTheirBandsHeights)
{
    // The expected height is 2 + 26 * level, but at least 4. Level 0.5 gives 15; level 0.05 would
    // give 3.3 and is held at 4. Band 149 is the last, so its x is the full 685.
    presentLikeTheStrip(scene, 150);
    std::vector<float> bands(150, 0.0f);
    bands[10] = 1.0f;   // the top: H - 2
    bands[20] = 0.5f;   // (H - 4) / 2 + 2
    bands[30] = 0.05f;  // below 2 / (H - 4): held at the bottom
    holdBands(scene, bands, 200);
    ASSERT_EQ(scene.dots().size(), 150u);
    const struct {
        int band;
        double y;
    } expected[] = {{0, 4.0}, {10, 28.0}, {20, 15.0}, {30, 4.0}, {149, 4.0}};
    for (const auto &e : expected) {
        const QPointF centre = scene.dots()[std::size_t(e.band)]->position;
        EXPECT_NEAR(centre.x(), 685.0 * e.band / 149, 1e-9) << e.band;
        EXPECT_NEAR(centre.y(), e.y, 1e-4) << e.band;
    }
    // The line runs through every dot.
    const std::span<const QPointF> line = scene.lineNode()->path->points();
    ASSERT_EQ(line.size(), 150u);
    EXPECT_EQ(line[20], scene.dots()[20]->position);
}

TEST_F(Dots, EachDotTakesTheGradientColourOfItsPlace)
{
    showSteady(scene, 5, 0.5f, redGreenBlue);
    // Five dots sit at 0, 1/4, 1/2, 3/4 and 1 of the gradient. The second is half way from red to
    // green, hence 128 of both.
    const QColor expected[] = {QColor(255, 0, 0), QColor(128, 128, 0), QColor(0, 255, 0), QColor(0, 128, 128),
                               QColor(0, 0, 255)};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(colorNear(scene.dots()[i]->fillColor, expected[i], 1)) << i;

    // On screen: a round dot 1.8 points across its centre, lighter than the line.
    const ScenePixels pixels(scene, 4.0);
    const QPointF centre = scene.dots()[2]->position;
    EXPECT_TRUE(colorNear(pixels.at(centre.x(), centre.y()), QColor(0, 255, 0), 2));
    // 1.2 both ways is about 1.7 from the centre.
    EXPECT_TRUE(colorNear(pixels.at(centre.x() + 1.2, centre.y() + 1.2), QColor(0, 255, 0), 2)); // within 1.8
    EXPECT_TRUE(pixels.isBlack(centre.x(), centre.y() + 2.3));
    // 1.5 both ways is about 2.1 from the centre, so a square dot would fail here.
    EXPECT_TRUE(pixels.isBlack(centre.x() + 1.5, centre.y() + 1.5)); // outside the circle, inside its box
}

TEST_F(Dots, TwoDotsSitOnTheEdgesInTheEndColours)
{
    showSteady(scene, 2, 0.0f, {QColor(255, 0, 0), QColor(0, 0, 255)});
    // The outer dots are centred on the strip's edges, so half of each is cut off; the probes
    // below stay just inside.
    EXPECT_EQ(scene.dots()[0]->position, QPointF(0, 4));
    EXPECT_EQ(scene.dots()[1]->position, QPointF(685, 4));
    const ScenePixels pixels(scene, 4.0);
    EXPECT_TRUE(colorNear(pixels.at(0.1, 4.1), QColor(255, 0, 0), 2));
    EXPECT_TRUE(colorNear(pixels.at(684.9, 4.1), QColor(0, 0, 255), 2));
}

TEST_F(Dots, TheLineShowsTheGradientFaintlyBetweenTheDots)
{
    showSteady(scene, 2, 0.5f, {QColor(255, 0, 0), QColor(0, 0, 255)});
    EXPECT_EQ(scene.lineNode()->alpha, 0.35);
    const ScenePixels pixels(scene, 4.0);
    // Half way along, the line is half of each colour at alpha 0.35.
    const QColor middle = pixels.at(342.5, 15.0);
    // Half of 255 at alpha 0.35 over black is about 45.
    EXPECT_NEAR(middle.red(), 45, 4);
    EXPECT_NEAR(middle.blue(), 45, 4);
    EXPECT_TRUE(pixels.isBlack(342.5, 16.0));
}

TEST_F(Dots, AColourListWithoutAGradientKeepsTheColoursThereWere)
{
    showSteady(scene, 3, 0.5f, redGreenBlue);
    // Holding the old shader keeps its address from being reused, so the pointer comparisons below
    // are sound.
    const std::shared_ptr<const Shader> lineShader = scene.lineNode()->strokeShader;
    // One colour makes no gradient and changes nothing, whereas the empty list further down brings
    // in the default colours.
    scene.setColors({QColor(Qt::white)});
    EXPECT_EQ(scene.dots()[1]->fillColor, QColor(0, 255, 0));
    EXPECT_EQ(scene.lineNode()->strokeShader, lineShader);

    scene.setColors({});
    EXPECT_TRUE(colorNear(scene.dots()[0]->fillColor, QColor::fromRgbF(0.9f, 0.3f, 0.0f), 1));
    EXPECT_NE(scene.lineNode()->strokeShader, lineShader);
}

TEST_F(Dots, OnlyANewBandCountRebuildsTheDots)
{
    showSteady(scene, 50, 0.8f);
    // A copy of the node pointers: equal pointers afterwards mean the dots were kept, not built
    // anew.
    const std::vector<ShapeNode *> dots = scene.dots();
    scene.setBandCount(50);
    EXPECT_EQ(scene.dots(), dots);
    EXPECT_NEAR(scene.smoothed()[5], 0.8f, 1e-5);

    scene.setBandCount(20);
    EXPECT_EQ(scene.dots().size(), 20u);
    EXPECT_EQ(scene.children().size(), 21u); // the dots and one line
    EXPECT_EQ(scene.smoothed(), std::vector<float>(20, 0.0f));
}

// Spreading by index / (count - 1) would divide by zero for a single dot, so it has a place of its
// own at half the width.
TEST_F(Dots, OneDotStandsInTheMiddle)
{
    showSteady(scene, 1, 1.0f);
    EXPECT_EQ(scene.dots()[0]->position, QPointF(342.5, 28));
}

TEST_F(Dots, WildBandValuesLeaveFinitePlaces)
{
    showSteady(scene, 14, 0.5f);
    // Fourteen bands take the seven wild values twice over.
    holdBands(scene, wildBands(14), 5);
    for (const ShapeNode *dot : scene.dots())
        EXPECT_TRUE(std::isfinite(dot->position.y()));
    // Drawing the scene as well makes the line through these dots pass the renderer.
    ScenePixels{scene};
}

} // namespace
