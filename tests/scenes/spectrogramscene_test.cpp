// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrogram style: which band each row shows, which table entry a
// level picks, the scroll of one column a frame, and the picture across
// resizes.

#include "scenepixels.h"

#include "scenes/styles/spectrogramscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

namespace {

// Drives a spectrogram scene of 685 by 30 points and reads its pixel buffer directly, four bytes
// per pixel with alpha last. Levels go in through updateWith(), and each later update() writes
// them as a new column at the right edge while older columns move left. Expected colours come from
// the scene's own 256-entry table, so most checks name a table index rather than a colour. Tests
// call show() first, then play(), then inspect columns counted from the right.
constexpr QSizeF strip(685, 30);

class Spectrogram : public ::testing::Test {
protected:
    void show(ColorList colors = {})
    {
        scene.setColors(std::move(colors));
        scene.present();
    }
    // Hands over the levels once and then advances the given number of frames, so that many
    // columns show the same levels.
    void play(const std::vector<float> &bands, int frames = 1)
    {
        scene.updateWith(bands);
        for (int i = 0; i < frames; ++i)
            scene.update(0);
    }
    // Also expects full opacity, so reading a column that was never written fails the test even if
    // its colour matches. Coordinates are not range-checked.
    ColorTableEntry at(int x, int y) const
    {
        const uchar *p = scene.pixels().data() + 4 * (std::size_t(y) * std::size_t(scene.pixelW()) + std::size_t(x));
        EXPECT_EQ(p[3], 255) << x << ", " << y;
        return {p[0], p[1], p[2]};
    }
    ColorTableEntry newest(int y) const { return at(scene.pixelW() - 1, y); }
    // Tests alpha too: a silent column is black but opaque, so it does not count as clear.
    bool isClear() const
    {
        return std::all_of(scene.pixels().begin(), scene.pixels().end(), [](uchar b) { return b == 0; });
    }

    SpectrogramScene scene{strip};
};

TEST_F(Spectrogram, NothingScrollsBeforeTheFirstBands)
{
    show();
    for (int i = 0; i < 5; ++i)
        scene.update(0);
    EXPECT_TRUE(isClear());
    EXPECT_FALSE(scene.sprite()->texture);
    EXPECT_EQ(scene.sprite()->frame(), QRectF(0, 0, 685, 30));
}

TEST_F(Spectrogram, RowsSpreadEvenlyOverTheBands)
{
    struct Case {
        int bandCount, loudBand;
        std::set<int> rows; // the rows that show it
    };
    // The rows fit band = y * (bandCount - 1) / 29, cut to a whole number. With 150 bands, row 1
    // gives 5.1 and row 2 gives 10.3, so bands 5 and 10 show while band 3 falls between rows; row
    // 29 gives exactly 149.
    const Case cases[] = {
        {150, 0, {0}},  {150, 5, {1}},   {150, 10, {2}}, {150, 3, {}},
        {150, 149, {29}}, {30, 15, {15}}, {1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}},
    };
    show();
    for (const Case &c : cases) {
        std::vector<float> bands(std::size_t(c.bandCount), 0.0f);
        bands[std::size_t(c.loudBand)] = 1.0f;
        // Adds one column per case; only the newest is read, so earlier cases do not interfere.
        play(bands);
        for (int y = 0; y < 30; ++y)
            EXPECT_EQ(newest(y), scene.lut()[c.rows.count(y) ? 255 : 0])
                << c.bandCount << " bands, band " << c.loudBand << ", row " << y;
    }
}

TEST_F(Spectrogram, LevelsPickTableEntries)
{
    struct Case {
        float value;
        std::size_t entry;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    show();
    // The scale is not linear: 0.5 picks 156, not 127. Finite values outside 0..1 are clamped, but
    // NaN and both infinities pick entry 0, so +inf is dark while 2.0 is brightest.
    for (const Case &c : {Case{1.0f, 255}, Case{0.5f, 156}, Case{0.0f, 0}, Case{2.0f, 255}, Case{-1.0f, 0},
                          Case{nan, 0}, Case{inf, 0}, Case{-inf, 0}}) {
        play({c.value});
        EXPECT_EQ(newest(0), scene.lut()[c.entry]) << c.value;
        EXPECT_EQ(newest(29), scene.lut()[c.entry]) << c.value;
    }
}

TEST_F(Spectrogram, ScrollsOneColumnEveryFrameEvenWithoutNewBands)
{
    show();
    play({1.0f}, 2);
    play({0.0f}, 3);
    const int w = scene.pixelW();
    // Five columns were written: with w = 685 the bright ones are 680 and 681, the dark ones 682
    // to 684.
    for (int x : {w - 5, w - 4})
        EXPECT_EQ(at(x, 10), scene.lut()[255]) << x;
    for (int x : {w - 3, w - 2, w - 1})
        EXPECT_EQ(at(x, 10), scene.lut()[0]) << x;
    // Reads the alpha byte of column w - 6 directly, because at() would fail on a transparent
    // pixel.
    EXPECT_EQ(scene.pixels()[4 * std::size_t(10 * w + w - 6) + 3], 0) << "older columns still clear";

    // On screen: the two bright columns four and five points from the right edge.
    const ScenePixels pixels(scene);
    // The bright columns span points 680 to 682, so 681 lies in their middle, clear of both
    // neighbours.
    EXPECT_TRUE(colorNear(pixels.at(681.0, 15), QColor(127, 255, 25), 2));
    EXPECT_TRUE(pixels.isBlack(683.5, 15));
}

TEST_F(Spectrogram, ColourTableStartsAtBlack)
{
    show();
    ASSERT_EQ(scene.lut().size(), 256u);
    EXPECT_EQ(scene.lut()[0], (ColorTableEntry{0, 0, 0}));
    // 85 / 255 is exactly one third.
    EXPECT_EQ(scene.lut()[85], (ColorTableEntry{0, 0, 127})); // navy at 1/3
    EXPECT_EQ(scene.lut()[255], (ColorTableEntry{127, 255, 25}));
    // One user colour is enough: black comes first.
    scene.setColors({QColor(255, 0, 0)});
    EXPECT_EQ(scene.lut()[0], (ColorTableEntry{0, 0, 0}));
    EXPECT_EQ(scene.lut()[255], (ColorTableEntry{255, 0, 0}));
}

TEST_F(Spectrogram, AnUnchangedWholeWidthKeepsTheHistory)
{
    show();
    play({1.0f}, 3);
    scene.setSize(QSizeF(685.7, 30));
    // The width is cut, not rounded: 685.7 would round to 686 and change the buffer. The sprite
    // still takes the fractional size.
    EXPECT_EQ(scene.pixelW(), 685);
    EXPECT_EQ(at(683, 0), scene.lut()[255]);
    EXPECT_EQ(scene.sprite()->frame(), QRectF(0, 0, 685.7, 30));

    scene.setSize(QSizeF(1085, 30));
    EXPECT_EQ(scene.pixelW(), 1085);
    // A new whole width drops the history instead of stretching it.
    EXPECT_TRUE(isClear());
    play({1.0f});
    EXPECT_EQ(newest(0), scene.lut()[255]);

    scene.setSize(QSizeF(0, 30));
    // The buffer keeps at least one column, so newest() has something to read and scrolling still
    // works when there is no older column to keep.
    EXPECT_EQ(scene.pixelW(), 1);
    play({0.5f}, 2);
    EXPECT_EQ(newest(0), scene.lut()[156]);
}

} // namespace
