// SPDX-License-Identifier: GPL-3.0-or-later
// The flame style: the fire's rise and lean from its fuel row, its decay in
// silence, its band-count and colour hooks, and the picture it uploads.

#include "scenepixels.h"

#include "scenes/styles/flamescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr QSizeF strip(685, 30);
// Far above 1: whatever the flicker draws, the fuel burns at full heat.
constexpr float blaze = 10.0f;

class Flame : public ::testing::Test {
protected:
    // The strip controller's order: size, band count, colours, present.
    void show(int bandCount, ColorList colors = {})
    {
        scene.setBandCount(bandCount);
        scene.setColors(std::move(colors));
        scene.present();
        scene.seedRandom(7);
    }
    void burn(const std::vector<float> &bands, int frames = 1)
    {
        scene.updateWith(bands);
        for (int i = 0; i < frames; ++i)
            scene.update(0);
    }
    int heat(int x, int y) const { return scene.heat()[std::size_t(y * scene.fireW() + x)]; }
    std::vector<int> row(int y) const
    {
        std::vector<int> cells;
        for (int x = 0; x < scene.fireW(); ++x)
            cells.push_back(heat(x, y));
        return cells;
    }

    FlameScene scene{strip};
};

TEST_F(Flame, AFullFuelRowCoolsOneStepPerRow)
{
    show(150);
    burn(std::vector<float>(150, blaze));
    for (int y = 0; y < FlameScene::fireH; ++y)
        ASSERT_EQ(row(y), std::vector<int>(150, 255 - y)) << "row " << y;
    EXPECT_EQ(heat(149, 29), 226);

    // Each cell is painted with its heat's colour, opaque, fuel row first.
    const std::span<const uchar> pixels = scene.pixels();
    ASSERT_EQ(pixels.size(), 150u * 30u * 4u);
    const ColorTableEntry top = scene.lut()[226];
    const uchar *last = pixels.data() + pixels.size() - 4;
    EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{top.r, top.g, top.b, 255}));
}

// Row 1 from the fuel row: (2 left + 2 centre + right) / 5 - 1, where an
// edge cell stands in for its missing neighbour.
TEST_F(Flame, EachRowRisesFromTheThreeCellsBelow)
{
    struct Case {
        const char *name;
        std::vector<float> bands;
        std::vector<int> rowOne;
    };
    const Case cases[] = {
        {"one hot column spreads and leans right", {0, 0, blaze, 0, 0}, {0, 50, 101, 101, 0}},
        {"left edge counts itself as its left neighbour", {blaze, 0, 0}, {203, 101, 0}},
        {"right edge counts itself as its right neighbour", {0, 0, blaze}, {0, 50, 152}},
        {"one band is one column losing 1 a row", {blaze}, {254}},
    };
    for (const Case &c : cases) {
        FlameScene fresh(strip);
        fresh.setBandCount(int(c.bands.size()));
        fresh.present();
        fresh.updateWith(c.bands);
        fresh.update(0);
        std::vector<int> rowOne;
        for (int x = 0; x < fresh.fireW(); ++x)
            rowOne.push_back(fresh.heat()[std::size_t(fresh.fireW() + x)]);
        EXPECT_EQ(rowOne, c.rowOne) << c.name;
    }
}

TEST_F(Flame, AHotColumnLeansRightAsItRises)
{
    show(40);
    std::vector<float> bands(40, 0.0f);
    bands[10] = blaze;
    burn(bands);
    const auto centre = [this](int y) {
        double sum = 0, weighted = 0;
        for (int x = 0; x < scene.fireW(); ++x) {
            sum += heat(x, y);
            weighted += x * heat(x, y);
        }
        return weighted / sum;
    };
    EXPECT_EQ(centre(0), 10.0);
    EXPECT_GT(centre(5), centre(0) + 0.5);
    EXPECT_GT(centre(20), centre(5) + 2.0);
}

TEST_F(Flame, OneBandFillsTheWholeStripWidth)
{
    for (int count : {1, 0}) {
        FlameScene fresh(strip);
        fresh.setBandCount(count);
        fresh.present();
        fresh.updateWith({blaze});
        fresh.update(0);
        ASSERT_EQ(fresh.fireW(), 1) << count;
        for (int y = 0; y < FlameScene::fireH; ++y)
            ASSERT_EQ(fresh.heat()[std::size_t(y)], 255 - y);

        const ScenePixels pixels(fresh);
        for (double y : {3.0, 15.0, 27.0})
            EXPECT_TRUE(colorNear(pixels.at(1, y), pixels.at(684, y), 0)) << "one colour across at " << y;
    }
}

TEST_F(Flame, SilenceBurnsDownToBlack)
{
    show(80);
    burn(std::vector<float>(80, 1.0f), 60);
    burn(std::vector<float>(80, 0.0f), 60);
    EXPECT_GT(heat(40, 0), 0) << "the fall is slow: still burning a second later";
    burn(std::vector<float>(80, 0.0f), 300);
    EXPECT_EQ(*std::max_element(scene.heat().begin(), scene.heat().end()), 0);

    const ScenePixels pixels(scene);
    for (double x : {1.0, 342.0, 684.0})
        for (double y : {1.0, 15.0, 29.0})
            EXPECT_TRUE(pixels.isBlack(x, y)) << x << ", " << y;
}

TEST_F(Flame, WildBandValuesNeverLeaveTheHeatRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    show(6);
    burn({nan, inf, -inf, -5.0f, 1e30f, blaze}, 3);
    EXPECT_EQ(row(0), (std::vector<int>{0, 0, 0, 0, 255, 255}));
    // A band that was not a number recovers as soon as real values arrive.
    burn(std::vector<float>(6, blaze));
    EXPECT_EQ(row(0), std::vector<int>(6, 255));
}

TEST_F(Flame, OnlyANewBandCountStartsTheFireAfresh)
{
    show(150);
    burn(std::vector<float>(150, 0.5f), 10);
    const std::vector<std::uint8_t> burning = scene.heat();
    const std::vector<float> target = scene.target();

    scene.setBandCount(150);
    EXPECT_EQ(scene.heat(), burning);
    EXPECT_EQ(scene.target(), target);

    scene.setBandCount(80);
    EXPECT_EQ(scene.fireW(), 80);
    EXPECT_EQ(scene.heat(), std::vector<std::uint8_t>(80 * 30, 0));
    EXPECT_EQ(scene.target(), std::vector<float>(80, 0.0f));
    EXPECT_EQ(scene.smoothed(), std::vector<float>(80, 0.0f));
    scene.update(0);
    ASSERT_TRUE(scene.sprite()->texture);
    EXPECT_EQ(scene.sprite()->texture->width(), 80);

    // Longer lists are cut at the grid's width; shorter ones keep the rest.
    scene.updateWith(std::vector<float>(200, 0.25f));
    scene.updateWith(std::vector<float>(10, 0.75f));
    EXPECT_EQ(scene.target().size(), 80u);
    EXPECT_EQ(scene.target()[9], 0.75f);
    EXPECT_EQ(scene.target()[10], 0.25f);
}

TEST_F(Flame, ColourTableRunsFromBlackThroughTheGradientToNearWhite)
{
    show(150);
    const ColorTable &lut = scene.lut();
    ASSERT_EQ(lut.size(), 256u);
    EXPECT_EQ(lut[0], (ColorTableEntry{0, 0, 0}));
    EXPECT_EQ(lut[51], (ColorTableEntry{114, 0, 0})); // dark red at 0.2
    EXPECT_EQ(lut[255], (ColorTableEntry{255, 249, 216}));

    // Two user colours sit at 1/3 and 2/3 between black and near-white.
    scene.setColors({QColor(255, 0, 0), QColor(0, 0, 255)});
    EXPECT_EQ(scene.lut()[85], (ColorTableEntry{255, 0, 0}));
    EXPECT_EQ(scene.lut()[170], (ColorTableEntry{0, 0, 255}));
    // One colour still makes a gradient, framed as it is.
    scene.setColors({QColor(0, 255, 0)});
    EXPECT_EQ(scene.lut()[0], (ColorTableEntry{0, 0, 0}));
    EXPECT_EQ(scene.lut()[255], (ColorTableEntry{255, 249, 216}));
    EXPECT_GT(scene.lut()[127].g, 250);
}

TEST_F(Flame, RecolouringLeavesTheFireBurning)
{
    show(150);
    burn(std::vector<float>(150, 0.7f), 20);
    const std::vector<std::uint8_t> burning = scene.heat();
    scene.setColors({QColor(0, 0, 255), QColor(255, 255, 255)});
    EXPECT_EQ(scene.heat(), burning);
}

TEST_F(Flame, TheSpriteStretchesTheGridOverTheWholeStrip)
{
    show(150);
    SpriteNode *sprite = scene.sprite();
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(scene.children().size(), 1u);
    EXPECT_EQ(sprite->blendMode, BlendMode::replace);
    EXPECT_EQ(sprite->frame(), QRectF(0, 0, 685, 30));

    burn(std::vector<float>(150, blaze));
    ASSERT_TRUE(sprite->texture);
    EXPECT_EQ(sprite->texture->filteringMode, TextureFiltering::linear);
    EXPECT_EQ(sprite->texture->height(), 30);

    scene.setSize(QSizeF(1085, 30));
    EXPECT_EQ(sprite->frame(), QRectF(0, 0, 1085, 30));
    EXPECT_EQ(scene.fireW(), 150) << "the grid keeps its size";

    // Full heat everywhere: the bottom is the near-white, the top a little
    // cooler but still far brighter than the middle of the gradient.
    const ScenePixels pixels(scene);
    EXPECT_TRUE(colorNear(pixels.at(500, 0.5), QColor(255, 249, 216), 2));
    EXPECT_GT(pixels.at(500, 29.5).green(), 200);
}

} // namespace
