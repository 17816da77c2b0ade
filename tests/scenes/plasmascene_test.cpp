// SPDX-License-Identifier: GPL-3.0-or-later
// The plasma style: the four waves on the grid, the energy that brightens
// and speeds them, and the colour table it paints through.

#include "scenepixels.h"

#include "scenes/styles/plasmascene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr QSizeF strip(685, 30);
// A grey ramp: entry i is (close to) grey level i, so a pixel shows its entry.
const ColorList greyRamp{QColor(0, 0, 0), QColor(255, 255, 255)};

class Plasma : public ::testing::Test {
protected:
    void show(ColorList colors = greyRamp)
    {
        scene.setColors(std::move(colors));
        scene.present();
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            scene.update(0);
    }
    int entryAt(int x, int y) const { return scene.pixels()[std::size_t(400 * y + 4 * x)]; }
    int brightestEntry() const
    {
        int brightest = 0;
        for (int y = 0; y < PlasmaScene::plasmaH; ++y)
            for (int x = 0; x < PlasmaScene::plasmaW; ++x)
                brightest = std::max(brightest, entryAt(x, y));
        return brightest;
    }

    PlasmaScene scene{strip};
};

TEST_F(Plasma, FirstFrameInSilence)
{
    show();
    frames(1);
    EXPECT_FLOAT_EQ(scene.phase(), 0.018f);
    EXPECT_EQ(scene.energy(), 0.0f);
    const double b = 0.05 * 0.75 + 0.25;
    const double t = 0.018;
    // The four waves at a few places of the grid, row y = 0 at the bottom.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{50, 15}, std::pair{99, 29}, std::pair{25, 7}, std::pair{73, 21}}) {
        const double u = x / 100.0, v = y / 30.0;
        const double sum = std::sin(7 * v - 1.1 * t) + std::sin(1.3 * t + 9 * u) + std::sin(0.9 * t + 6 * (v + u)) +
                           std::sin(11 * std::hypot(v - 0.5, u - 0.5) - 1.8 * t);
        const int expected = int(b * (sum + 4) * 0.125 * 255);
        EXPECT_NEAR(entryAt(x, y), expected, 1) << x << ", " << y;
        EXPECT_EQ(scene.pixels()[std::size_t(400 * y + 4 * x + 3)], 255);
    }
    EXPECT_LE(brightestEntry(), int(255 * b) + 1) << "silence shows the pattern dimmed";
}

TEST_F(Plasma, BrightnessAndSpeedFollowTheEnergy)
{
    struct Case {
        float energy, brightness, speed;
    };
    for (const Case &c : {Case{0.0f, 0.2875f, 1.0f}, Case{-1.0f, 0.2875f, -1.5f}, Case{0.6f, 0.7f, 2.5f},
                          Case{1.0f, 1.0f, 3.5f}, Case{4.0f, 1.0f, 11.0f}}) {
        EXPECT_FLOAT_EQ(PlasmaScene::brightness(c.energy), c.brightness) << c.energy;
        EXPECT_FLOAT_EQ(PlasmaScene::speed(c.energy), c.speed) << c.energy;
        EXPECT_FLOAT_EQ(PlasmaScene::nextPhase(2.0f, c.energy), 2.0f + 0.018f * c.speed) << c.energy;
    }
}

// Left to grow, a float phase would stop advancing after some hours (a
// frame's step below half its precision) and freeze the plasma. Backwards
// too: bands below zero make the energy, and the speed, negative.
TEST_F(Plasma, ThePhaseKeepsFlowingForHours)
{
    for (float energy : {0.0f, 1.0f, -1.0f}) {
        const float step = PlasmaScene::timeStep * PlasmaScene::speed(energy);
        float phase = 0.0f;
        for (int frame = 0; frame < 10 * 60 * 60 * 60; ++frame) {
            const float next = PlasmaScene::nextPhase(phase, energy);
            ASSERT_GE(next, 0.0f);
            ASSERT_LT(next, PlasmaScene::phasePeriod);
            const float moved = std::remainder(next - phase, PlasmaScene::phasePeriod);
            ASSERT_NEAR(moved, step, 0.001f) << "energy " << energy << ", frame " << frame;
            phase = next;
        }
    }
    // Every wave's speed times the period is a whole number of turns, so
    // going back by the period changes nothing on screen.
    for (float speed : {1.1f, 1.3f, 0.9f, 1.8f}) {
        const double turns = speed * double(PlasmaScene::phasePeriod) / (2 * 3.14159265358979);
        EXPECT_NEAR(turns, std::round(turns), 2e-3) << speed;
    }
}

// The phase accumulates the speed: after long music a change of energy
// changes how fast the pattern flows, not where it is, so successive
// frames stay alike however loud or long the music.
TEST_F(Plasma, LongMusicFlowsWithoutJumps)
{
    show();
    std::vector<uchar> before;
    double meanChange = 0.0;
    int compared = 0;
    for (int frame = 0; frame < 46 * 60; ++frame) {
        // Beats every half second: the energy swings between 0.1 and 0.9.
        scene.updateWith(std::vector<float>(80, (frame / 30) % 2 ? 0.9f : 0.1f));
        frames(1);
        const std::span<const uchar> now = scene.pixels();
        if (frame >= 45 * 60) {
            long change = 0;
            for (std::size_t i = 0; i < now.size(); i += 4)
                change += std::abs(int(now[i]) - int(before[i]));
            meanChange += double(change) / double(now.size() / 4);
            ++compared;
        }
        before.assign(now.begin(), now.end());
    }
    EXPECT_LT(meanChange / compared, 8.0);
}

TEST_F(Plasma, EnergyIsTheSmoothedMeanOfTheBands)
{
    show();
    scene.updateWith({0.2f, 0.6f, 1.0f}); // mean 0.6
    frames(1);
    EXPECT_FLOAT_EQ(scene.energy(), 0.09f);
    frames(120);
    EXPECT_NEAR(scene.energy(), 0.6f, 1e-4);

    // An empty list holds the energy; it does not decay.
    scene.updateWith({});
    frames(30);
    EXPECT_NEAR(scene.energy(), 0.6f, 1e-4);

    // Values that are not numbers count as 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    scene.updateWith({nan, std::numeric_limits<float>::infinity(), 0.9f});
    frames(200);
    EXPECT_NEAR(scene.energy(), 0.3f, 1e-4);
}

TEST_F(Plasma, LoudMusicBrightensThePatternToTheTopOfTheTable)
{
    show();
    frames(60);
    const int quiet = brightestEntry();
    EXPECT_LE(quiet, 74);

    scene.updateWith(std::vector<float>(80, 2.0f));
    int loud = 0;
    for (int i = 0; i < 120; ++i) {
        frames(1);
        loud = std::max(loud, brightestEntry());
    }
    EXPECT_GE(scene.energy(), 1.0f);
    EXPECT_GT(loud, 200);
}

TEST_F(Plasma, ColourTableFromTheGradientWithoutFrame)
{
    show({});
    // The defaults from deep blue to lime, nothing added at either end.
    EXPECT_EQ(scene.lut()[0], (ColorTableEntry{12, 0, 51}));
    EXPECT_EQ(scene.lut()[255], (ColorTableEntry{127, 255, 25}));
    scene.setColors({QColor(255, 0, 0), QColor(0, 0, 255)});
    EXPECT_EQ(scene.lut()[0], (ColorTableEntry{255, 0, 0}));
    EXPECT_EQ(scene.lut()[255], (ColorTableEntry{0, 0, 255}));
    // One colour makes no gradient: the table stays as it was.
    scene.setColors({QColor(0, 255, 0)});
    EXPECT_EQ(scene.lut()[0], (ColorTableEntry{255, 0, 0}));
}

TEST_F(Plasma, AOneColourListBeforeAnyTableLeavesTheStripBlack)
{
    show({QColor(0, 255, 0)});
    frames(3);
    const ScenePixels pixels(scene);
    for (double x : {1.0, 300.0, 684.0})
        EXPECT_TRUE(pixels.isBlack(x, 15)) << x;
}

TEST_F(Plasma, TheGridIsStretchedOverTheStrip)
{
    show();
    ASSERT_EQ(scene.children().size(), 1u);
    SpriteNode *sprite = scene.sprite();
    EXPECT_EQ(sprite->blendMode, BlendMode::replace);
    frames(1);
    ASSERT_TRUE(sprite->texture);
    EXPECT_EQ(sprite->texture->width(), 100);
    EXPECT_EQ(sprite->texture->height(), 30);
    EXPECT_EQ(sprite->texture->filteringMode, TextureFiltering::linear);
    scene.setSize(QSizeF(1085, 30));
    EXPECT_EQ(sprite->frame(), QRectF(0, 0, 1085, 30));

    // Grid pixel (50, 15) lands at 54 % of the strip's width, half way up.
    const ScenePixels pixels(scene);
    EXPECT_NEAR(pixels.at(1085 * 50.5 / 100, 15.5).red(), entryAt(50, 15), 6);
}

} // namespace
