// SPDX-License-Identifier: GPL-3.0-or-later
// The rain style: how far each drop falls a frame, where its head is
// painted, how trails fade, and what the band-count, size and colour hooks
// keep or reset.

#include "scenepixels.h"

#include "scenes/styles/rainscene.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr QSizeF strip(685, 30);

class Rain : public ::testing::Test {
protected:
    void show(int bandCount = 150, ColorList colors = {})
    {
        scene.setBandCount(bandCount);
        scene.setColors(std::move(colors));
        scene.seedRandom(11);
        scene.present();
    }
    std::array<int, 4> pixel(int x, int row) const
    {
        const uchar *p = scene.pixels().data() + 4 * (std::size_t(row) * std::size_t(scene.pixelW()) + std::size_t(x));
        return {p[0], p[1], p[2], p[3]};
    }
    std::array<int, 4> head(int x) const
    {
        const ColorTableEntry c = scene.lut()[std::size_t(x)];
        return {std::min(c.r + 80, 255), std::min(c.g + 80, 255), std::min(c.b + 80, 255), 255};
    }
    std::vector<float> heights() const
    {
        std::vector<float> y;
        for (const RainScene::Drop &drop : scene.drops())
            y.push_back(drop.y);
        return y;
    }
    // One frame, checking every column: the drop moved by its step (and
    // carried on from the top by what it overshot past the bottom) and its
    // head was painted in the row it fell to, counted from the top.
    void fallAndCheck(const std::vector<float> &steps)
    {
        const std::vector<float> before = heights();
        scene.update(0);
        for (int x = 0; x < scene.pixelW(); ++x) {
            const float moved = before[std::size_t(x)] + steps[std::size_t(x)];
            const float y = scene.drops()[std::size_t(x)].y;
            ASSERT_NEAR(y, moved > 1.0f ? moved - 1.0f : moved, 1e-6f) << "column " << x;
            const int fallen = int(y * 30.0f);
            if (fallen < 30) {
                ASSERT_EQ(pixel(x, 29 - fallen), head(x)) << "column " << x;
            }
        }
    }

    RainScene scene{strip};
};

TEST_F(Rain, SilenceRainsSlowlyAndEvenlyAndCarriesOnFromTheTop)
{
    show();
    ASSERT_EQ(scene.drops().size(), 685u);
    // About 67 frames a crossing: every drop restarts at least once.
    for (int frame = 0; frame < 80; ++frame)
        fallAndCheck(std::vector<float>(685, 0.015f));
}

TEST_F(Rain, ALoudBandSpeedsUpOnlyTheColumnsAboveIt)
{
    show();
    std::vector<float> bands(150, 0.0f);
    bands[0] = 1.0f;
    bands[149] = 1.0f;
    scene.updateWith(bands);
    // Smoothed 0.75 after one frame: 0.75 * 0.18 + 0.01.
    std::vector<float> steps(685, 0.015f);
    for (int x : {0, 1, 2, 3, 4, 681, 682, 683, 684})
        steps[std::size_t(x)] = 0.145f;
    fallAndCheck(steps);
}

// Drops that fall at the same pace keep the spread they started with: loud
// music does not gather the heads into a few rows.
TEST_F(Rain, LoudDropsStaySpreadOverEveryRow)
{
    show();
    scene.updateWith(std::vector<float>(150, 1.0f));
    for (int frame = 0; frame < 300; ++frame)
        scene.update(0);
    std::array<int, 30> headsInRow{};
    for (const RainScene::Drop &drop : scene.drops())
        ++headsInRow[std::size_t(std::min(int(drop.y * 30), 29))];
    for (int row = 0; row < 30; ++row)
        EXPECT_GT(headsInRow[std::size_t(row)], 5) << "row " << row;
}

TEST_F(Rain, HeadsAreBrighterAndTrailsFade)
{
    show(150, {QColor(200, 100, 20), QColor(200, 100, 20)});
    scene.update(0);
    std::vector<int> headRow(685);
    for (int x = 0; x < 685; ++x)
        headRow[std::size_t(x)] = 29 - int(scene.drops()[std::size_t(x)].y * 30);
    EXPECT_EQ(pixel(100, headRow[100]), (std::array<int, 4>{255, 180, 100, 255}));

    scene.update(0);
    int faded = 0;
    for (int x = 0; x < 685; ++x) {
        const int row = 29 - int(scene.drops()[std::size_t(x)].y * 30);
        if (row == headRow[std::size_t(x)] || headRow[std::size_t(x)] < 0)
            continue; // repainted by the head
        ++faded;
        ASSERT_EQ(pixel(x, headRow[std::size_t(x)]), (std::array<int, 4>{183, 129, 72, 255})) << "column " << x;
    }
    EXPECT_GT(faded, 100);
    // Pixels never painted stay clear: the fade passes them by.
    EXPECT_EQ(pixel(0, 29 - (int(scene.drops()[0].y * 30) + 15) % 30)[3], 0);
}

TEST_F(Rain, ColumnsRunAlongTheGradient)
{
    show(150, {QColor(255, 0, 0), QColor(0, 0, 255)});
    ASSERT_EQ(scene.lut().size(), 685u);
    EXPECT_EQ(scene.lut().front(), (ColorTableEntry{255, 0, 0}));
    EXPECT_EQ(scene.lut().back(), (ColorTableEntry{0, 0, 255}));
    // Without a gradient the rain falls white.
    scene.setColors({QColor(0, 255, 0)});
    EXPECT_EQ(scene.lut()[342], (ColorTableEntry{255, 255, 255}));
    // The default pair, orange-red to lime.
    scene.setColors({});
    EXPECT_EQ(scene.lut().front(), (ColorTableEntry{229, 76, 0}));
}

TEST_F(Rain, BandCountChangesRescatterTheDropsButKeepThePicture)
{
    show();
    scene.updateWith(std::vector<float>(150, 0.5f));
    for (int i = 0; i < 5; ++i)
        scene.update(0);
    const std::vector<float> drops = heights();
    const std::vector<uchar> picture(scene.pixels().begin(), scene.pixels().end());

    scene.setBandCount(150);
    EXPECT_EQ(heights(), drops);
    EXPECT_EQ(scene.target()[0], 0.5f);

    scene.setBandCount(40);
    EXPECT_NE(heights(), drops);
    EXPECT_EQ(scene.target(), std::vector<float>(40, 0.0f));
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), scene.pixels().begin(), scene.pixels().end()));

    // No bands at all: every column rains at the silent pace.
    scene.setBandCount(0);
    fallAndCheck(std::vector<float>(685, 0.015f));
}

TEST_F(Rain, ANewWidthClearsThePictureAndStretchesTheOldTable)
{
    show(150, {QColor(255, 0, 0), QColor(0, 0, 255)});
    scene.update(0);
    const std::vector<float> drops = heights();

    scene.setSize(QSizeF(685.6, 30)); // the same whole width
    EXPECT_EQ(scene.pixelW(), 685);
    EXPECT_EQ(heights(), drops);
    EXPECT_EQ(scene.sprite()->frame(), QRectF(0, 0, 685.6, 30));

    scene.setSize(QSizeF(1085, 30));
    EXPECT_EQ(scene.pixelW(), 1085);
    EXPECT_EQ(scene.drops().size(), 1085u);
    EXPECT_TRUE(std::all_of(scene.pixels().begin(), scene.pixels().end(), [](uchar b) { return b == 0; }));
    EXPECT_EQ(scene.lut().size(), 685u);
    scene.update(0);
    // Column 1084 takes the table's last entry, column 0 its first.
    const int fallen = int(scene.drops()[1084].y * 30);
    if (fallen < 30) {
        EXPECT_EQ(pixel(1084, 29 - fallen), (std::array<int, 4>{80, 80, 255, 255}));
    }
}

TEST_F(Rain, PixelsShowSharpAndUnpaintedOnesShowBlack)
{
    show(150, {QColor(200, 100, 20), QColor(200, 100, 20)});
    scene.update(0);
    EXPECT_EQ(scene.sprite()->texture->filteringMode, TextureFiltering::nearest);
    EXPECT_EQ(scene.sprite()->blendMode, BlendMode::replace);

    const ScenePixels pixels(scene);
    const int row = 29 - int(scene.drops()[300].y * 30);
    // Point (300, row) is the 2 x 2 device pixels from (600, 2 row): all the head's colour.
    for (int dx : {0, 1})
        for (int dy : {0, 1})
            EXPECT_TRUE(colorNear(pixels.device(600 + dx, 2 * row + dy), QColor(255, 180, 100), 0));
    // The strip is opaque black, unpainted pixels too.
    const int clearRow = (row + 15) % 30;
    EXPECT_EQ(pixels.at(300.5, clearRow + 0.5).rgba(), qRgb(0, 0, 0));
}

} // namespace
