// SPDX-License-Identifier: GPL-3.0-or-later
// The blocks style: blocks and fixed gaps that exactly fill the strip, a
// square block for a silent band, and every build starting from silence.

#include "bandstrip.h"
#include "scenepixels.h"

#include "scenes/styles/blocksscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Checks the geometry, colours and smoothing state of the blocks style on a strip 685 by 30
// points. Tests build the scene by band count, feed it frames until the levels settle, then read
// the bar nodes or the drawn pixels. Width comes from the strip and the band count, height from
// the smoothed level but not below the width. A new band count discards the smoothed levels; a new
// size leaves them alone.
constexpr QSizeF strip(685, 30);

class Blocks : public ::testing::Test {
protected:
    BlocksScene scene{strip};
};

TEST_F(Blocks, BlocksAndGapsFillTheStripExactly)
{
    struct Case {
        int bandCount;
        double block;
        double lastCentre;
    };
    // The gaps are 3 points wide. For 80 bands, (685 - 79 * 3) / 80 = 5.6. For 200, (685 - 597) /
    // 200 = 0.44 is raised to 1, and the last centre lands at 796.5.
    const Case cases[] = {
        {80, 5.6, 685 - 2.8},       // the last block ends at the right edge
        {1, 685, 342.5},            // one block, no gap
        {200, 1.0, 199 * 4 + 0.5},  // too many to fit: 1 point each, the row runs on past the edge
    };
    for (const Case &c : cases) {
        BlocksScene scene(strip);
        presentLikeTheStrip(scene, c.bandCount);
        ASSERT_EQ(scene.bars().size(), std::size_t(c.bandCount));
        EXPECT_NEAR(scene.blockWidth(), c.block, 1e-9) << c.bandCount;
        EXPECT_NEAR(scene.bars().front()->position.x(), c.block / 2, 1e-9) << c.bandCount;
        EXPECT_NEAR(scene.bars().back()->position.x(), c.lastCentre, 1e-9) << c.bandCount;
        EXPECT_NEAR(scene.bars().back()->size.width(), c.block, 1e-9) << c.bandCount;
    }
}

TEST_F(Blocks, ASilentBandShowsASquareAndALoudOneATallBar)
{
    showSteady(scene, 80, 0.0f);
    EXPECT_NEAR(scene.bars()[0]->size.height(), 5.6, 1e-9);
    // At scale 4 a pixel is a quarter of a point, fine enough to probe both sides of a block's
    // edge.
    const ScenePixels silent(scene, 4.0);
    EXPECT_FALSE(silent.isBlack(0.1, 0.1));
    EXPECT_FALSE(silent.isBlack(5.4, 5.4));
    EXPECT_TRUE(silent.isBlack(2.8, 5.8));  // above the square
    EXPECT_TRUE(silent.isBlack(5.8, 2.0));  // the gap, 5.6 .. 8.6
    EXPECT_TRUE(silent.isBlack(8.4, 2.0));
    EXPECT_FALSE(silent.isBlack(8.7, 2.0)); // the next block

    // 0.7 of the 30 points is 21, well above the 5.6 of the square.
    showSteady(scene, 80, 0.7f);
    EXPECT_NEAR(scene.bars()[0]->size.height(), 21.0, 1e-4);
}

// Ten blocks are (685 - 9 * 3) / 10 = 65.8 wide. Half level asks for 15 points, so the square's
// height wins and runs past the strip's 30.
TEST_F(Blocks, BlocksWiderThanTheStripIsHighStaySquareAndAreCut)
{
    showSteady(scene, 10, 0.5f);
    EXPECT_NEAR(scene.blockWidth(), 65.8, 1e-9);
    for (const SpriteNode *bar : scene.bars())
        EXPECT_NEAR(bar->size.height(), 65.8, 1e-9);
    EXPECT_FALSE(ScenePixels(scene).isBlack(30, 29.9));
}

TEST_F(Blocks, EachBarRunsTheGradientFromFootToTip)
{
    presentLikeTheStrip(scene, 80, {QColor(255, 0, 0), QColor(0, 0, 255)});
    holdBands(scene, std::vector<float>(80, 1.0f), 100);
    const ScenePixels pixels(scene);
    const Shader &shader = *scene.barShader();
    // The strip is 60 device rows high here. The shader takes a place from 0 to 1, so the centre
    // of row 30 is read at 30.5 / 60.
    for (int row : {0, 30, 59}) {
        const QVector4D c = shader.colorAt(QPointF(0.5, (row + 0.5) / 60.0));
        EXPECT_TRUE(colorNear(pixels.device(5, row), QColor::fromRgbF(c.x(), c.y(), c.z()), 4)) << "row " << row;
    }
    EXPECT_TRUE(colorNear(pixels.device(5, 0), QColor(255, 0, 0), 4));
    EXPECT_TRUE(colorNear(pixels.device(5, 59), QColor(0, 0, 255), 8));
}

TEST_F(Blocks, EveryBuildStartsFromSilence)
{
    // Bands delivered before the build must not leak into it, even though their count already
    // matches.
    scene.updateWith(std::vector<float>(150, 0.9f)); // before the scene is shown
    presentLikeTheStrip(scene, 150);
    EXPECT_EQ(scene.target(), std::vector<float>(150, 0.0f));

    holdBands(scene, std::vector<float>(150, 0.9f), 10);
    const std::vector<SpriteNode *> bars = scene.bars();
    // The same node pointers and the settled level show that neither bars nor smoothing were
    // rebuilt.
    scene.setBandCount(150); // the same count: nothing happens
    EXPECT_EQ(scene.bars(), bars);
    EXPECT_NEAR(scene.smoothed()[3], 0.9f, 1e-4);

    scene.setBandCount(40);
    EXPECT_EQ(scene.bars().size(), 40u);
    // The old bars must leave the scene as well as the list, or they would still be drawn.
    EXPECT_EQ(scene.children().size(), 40u);
    EXPECT_EQ(scene.smoothed(), std::vector<float>(40, 0.0f));
    EXPECT_EQ(scene.target(), std::vector<float>(40, 0.0f));

    scene.setBandCount(0);
    EXPECT_TRUE(scene.children().empty());
    EXPECT_TRUE(scene.target().empty());
    // A frame step with no bars has to pass without touching one.
    scene.update(0);
}

TEST_F(Blocks, ResizeRecomputesWidthsAndPlacesButKeepsHeights)
{
    // A size given before the first band count must not create bars.
    BlocksScene unbuilt(strip);
    unbuilt.setSize(QSizeF(1085, 30));
    EXPECT_TRUE(unbuilt.bars().empty());

    showSteady(scene, 80, 0.5f);
    scene.setSize(QSizeF(1085, 30));
    const double block = (1085.0 - 79 * 3) / 80; // 10.6
    EXPECT_NEAR(scene.blockWidth(), block, 1e-9);
    const SpriteNode &bar = *scene.bars()[7];
    EXPECT_NEAR(bar.size.width(), block, 1e-9);
    // Band 7 starts after seven blocks and gaps: 7 * 13.6 + 5.3 = 100.5.
    EXPECT_NEAR(bar.position.x(), 7 * (block + 3) + block / 2, 1e-9);
    // No frame step follows the resize, so the height is still half of 30.
    EXPECT_NEAR(bar.size.height(), 15.0, 1e-4);
}

TEST_F(Blocks, WildBandValuesLeaveFiniteBlocks)
{
    showSteady(scene, 150, 0.5f);
    // Five frames are enough for a wild value to spread into the smoothing state, where it could
    // outlast its frame.
    holdBands(scene, wildBands(150), 5);
    for (const SpriteNode *bar : scene.bars())
        EXPECT_TRUE(std::isfinite(bar->size.height()));
    ScenePixels{scene};
    // Not a number reads as silence: band 0 falls from where it stood.
    EXPECT_LT(scene.smoothed()[0], 0.5f);
}

} // namespace
