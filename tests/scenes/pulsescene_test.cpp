// SPDX-License-Identifier: GPL-3.0-or-later
// The pulse style: the bass level from the lowest bands, pulses born on
// bass hits no closer together in time than the minimum interval, their
// flight, fade and glow, and the background bars.

#include "bandstrip.h"
#include "scenepixels.h"

#include "scenes/styles/pulsescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr QSizeF strip(685, 30);
const ColorList redToBlue{QColor(255, 0, 0), QColor(0, 0, 255)};

class Pulse : public ::testing::Test {
protected:
    // Every band at level, held with the clock standing still (no pulse can
    // start) until the smoothing has arrived there.
    void settle(int bandCount, float level, ColorList colors = redToBlue)
    {
        showSteady(scene, bandCount, level, std::move(colors));
    }
    // The frame times at which a pulse started, over frames frames at rate per second.
    std::vector<int> startFrames(int frames, double rate, double from)
    {
        std::vector<int> starts;
        const std::vector<float> loud(std::size_t(scene.bandCount()), 1.0f);
        for (int frame = 1; frame <= frames; ++frame) {
            const double before = scene.lastPulseTime();
            holdBands(scene, loud, 1, from + frame / rate);
            if (scene.lastPulseTime() != before)
                starts.push_back(frame);
        }
        return starts;
    }
    std::size_t busySlots() const
    {
        return std::size_t(std::count_if(scene.tracks().begin(), scene.tracks().end(),
                                         [](const PulseScene::Track &t) { return t.life > 0.0f; }));
    }

    PulseScene scene{strip};
};

TEST_F(Pulse, TheBassIsTheMeanOfTheLowestFifteenPercentOfTheBands)
{
    struct Case {
        int bandCount;
        int bassBands;
    };
    for (const Case c : {Case{80, 12}, Case{150, 22}, Case{10, 1}, Case{5, 1}}) {
        PulseScene scene(strip);
        presentLikeTheStrip(scene, c.bandCount);
        // 0.5 on the bass bands, 1 on the first band above them.
        std::vector<float> bands(std::size_t(c.bandCount), 0.0f);
        std::fill_n(bands.begin(), c.bassBands, 0.5f);
        bands[std::size_t(c.bassBands)] = 1.0f;
        holdBands(scene, bands, 1);
        // One frame: the bands rise by 0.8, the bass by 0.6 of that.
        EXPECT_FLOAT_EQ(scene.bassSmoothed(), 0.5f * 0.8f * 0.6f) << c.bandCount << " bands";
    }
}

TEST_F(Pulse, ASteadyBassStartsAPulseOnceTheMinimumIntervalHasPassed)
{
    settle(80, 1.0f);
    EXPECT_EQ(busySlots(), 0u); // the clock stood still
    // At 60 frames per second: every ninth frame (0.15 s), never closer than 0.14 s.
    EXPECT_EQ(startFrames(40, 60.0, 0.0), (std::vector<int>{9, 18, 27, 36}));
    EXPECT_EQ(busySlots(), 3u); // the first has left the strip after 30 frames
    // At 120 frames per second time still decides: every seventeenth frame (0.1417 s).
    EXPECT_EQ(startFrames(40, 120.0, 1.0), (std::vector<int>{1, 18, 35}));
}

TEST_F(Pulse, ABassAtTheThresholdStartsNothingAndJustAboveItASlowPulse)
{
    // With one bass band the level settles on 0.18 exactly.
    settle(10, 0.18f);
    EXPECT_EQ(scene.bassSmoothed(), 0.18f);
    holdBands(scene, std::vector<float>(10, 0.18f), 100, 10.0);
    EXPECT_EQ(scene.lastPulseTime(), 0.0);

    PulseScene scene(strip);
    presentLikeTheStrip(scene, 80, redToBlue);
    holdBands(scene, std::vector<float>(80, 0.19f), 200, 0.0);
    holdBands(scene, std::vector<float>(80, 0.19f), 1, 1.0);
    const PulseScene::Track &track = scene.tracks()[0];
    EXPECT_NEAR(track.speed, 294.0, 1e-3);
    EXPECT_TRUE(colorNear(track.color, scene.gradientColor(0.19 * 1.5), 1));
    EXPECT_TRUE(colorNear(track.color, QColor(182, 0, 73), 1));
}

TEST_F(Pulse, APulseSplitsFromTheCentreAndFadesAsItTravels)
{
    settle(80, 1.0f);
    holdBands(scene, std::vector<float>(80, 1.0f), 1, 1.0);
    const PulseScene::Track &track = scene.tracks()[0];
    // A full bass: the fastest pulse, in the gradient's last colour.
    EXPECT_NEAR(track.speed, 780.0, 1e-3);
    EXPECT_EQ(track.color, QColor(0, 0, 255));
    EXPECT_NEAR(track.xLeft, 342.5 - 13.0, 1e-9);
    EXPECT_NEAR(track.xRight, 342.5 + 13.0, 1e-9);
    EXPECT_FLOAT_EQ(track.life, 0.978f);

    const std::array<SpriteNode *, 6> nodes = scene.slotNodes(0);
    const double strengths[] = {0.15, 0.15, 0.4, 0.4, 0.9, 0.9};
    const double widths[] = {24, 24, 9, 9, 2, 2};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(nodes[i]->alpha, 0.978 * strengths[i], 1e-6) << i;
        EXPECT_EQ(nodes[i]->size, QSizeF(widths[i], 30)) << i;
        EXPECT_EQ(nodes[i]->position, QPointF(i % 2 ? track.xRight : track.xLeft, 0)) << i;
        EXPECT_EQ(nodes[i]->blendMode, BlendMode::add);
    }

    // The glow adds up: a saturated core, the faint outer layer 8 points out.
    const ScenePixels pixels(scene);
    EXPECT_EQ(pixels.at(track.xRight, 28).blue(), 255);
    EXPECT_NEAR(pixels.at(track.xRight + 8, 28).blue(), 0.15 * 0.978 * 255, 2);

    // Both copies leave the 685-point strip about 30 frames later, before they would fade out.
    holdBands(scene, std::vector<float>(80, 0.0f), 28, 1.0);
    EXPECT_GT(track.life, 0.0f);
    holdBands(scene, std::vector<float>(80, 0.0f), 1, 1.0);
    EXPECT_EQ(track.life, 0.0f);
    for (const SpriteNode *node : scene.slotNodes(0))
        EXPECT_EQ(node->alpha, 0.0);
}

TEST_F(Pulse, AFullPoolDropsTheNewPulseButRestartsTheInterval)
{
    settle(80, 1.0f);
    for (int frame = 1; frame <= 10; ++frame)
        holdBands(scene, std::vector<float>(80, 1.0f), 1, 0.2 * frame);
    EXPECT_EQ(busySlots(), 10u);
    const std::vector<PulseScene::Track> before = scene.tracks();
    holdBands(scene, std::vector<float>(80, 1.0f), 1, 2.2);
    EXPECT_DOUBLE_EQ(scene.lastPulseTime(), 2.2);
    for (std::size_t k = 0; k < before.size(); ++k)
        EXPECT_LT(scene.tracks()[k].life, before[k].life) << k; // nothing restarted
}

TEST_F(Pulse, BackgroundBarsShowTheSpectrumFaintlyInTheFirstColour)
{
    settle(80, 0.5f, {QColor(255, 0, 0), QColor(0, 255, 0)});
    ASSERT_EQ(scene.bgBars().size(), 80u);
    const SpriteNode &bar = *scene.bgBars()[10];
    EXPECT_NEAR(bar.size.width(), 685.0 / 80 - 0.5, 1e-9);
    EXPECT_NEAR(bar.size.height(), 15.0, 1e-4);
    EXPECT_NEAR(bar.position.x(), 10.5 * 685.0 / 80, 1e-9);
    EXPECT_EQ(bar.color, QColor(255, 0, 0));
    EXPECT_TRUE(colorNear(ScenePixels(scene).at(bar.position.x(), 10), QColor(51, 0, 0), 1));

    scene.setSize(QSizeF(1085, 40));
    EXPECT_NEAR(bar.size.width(), 1085.0 / 80 - 0.5, 1e-9);
    EXPECT_NEAR(bar.position.x(), 10.5 * 1085.0 / 80, 1e-9);
    EXPECT_EQ(scene.slotNodes(3)[0]->size.height(), 40.0);
}

TEST_F(Pulse, OnlyANewBandCountResetsTheBandsAndTheBackground)
{
    settle(80, 1.0f);
    holdBands(scene, std::vector<float>(80, 1.0f), 1, 1.0);
    const std::vector<SpriteNode *> bars = scene.bgBars();
    const float bass = scene.bassSmoothed();
    scene.setBandCount(80);
    EXPECT_EQ(scene.bgBars(), bars);
    EXPECT_EQ(scene.bassSmoothed(), bass);

    scene.setBandCount(30);
    EXPECT_EQ(scene.bgBars().size(), 30u);
    EXPECT_EQ(scene.bassSmoothed(), 0.0f);
    EXPECT_EQ(scene.smoothed(), std::vector<float>(30, 0.0f));
    EXPECT_EQ(scene.bgBars()[0]->color, QColor(255, 0, 0));
    EXPECT_EQ(busySlots(), 1u); // the pulse in flight goes on
    EXPECT_EQ(scene.children().size(), 30u + 60u);

    scene.setBandCount(0); // no bands: no bass, nothing read beyond the bands
    holdBands(scene, {}, 1, 5.0);
    EXPECT_EQ(scene.bassSmoothed(), 0.0f);
}

TEST_F(Pulse, ColoursMakingNoGradientGiveWhitePulses)
{
    settle(80, 1.0f, {QColor(Qt::green)});
    EXPECT_EQ(scene.gradientColor(0.5), QColor(Qt::white));
    EXPECT_EQ(scene.bgBars()[0]->color, QColor(Qt::green));
    scene.setColors({});
    EXPECT_TRUE(colorNear(scene.gradientColor(-3), QColor::fromRgbF(0.9f, 0.3f, 0.0f), 1));
    EXPECT_TRUE(colorNear(scene.gradientColor(7), QColor::fromRgbF(0.5f, 1.0f, 0.1f), 1));
}

TEST_F(Pulse, WildBandValuesLeaveFiniteLevelsAndPulses)
{
    settle(80, 0.5f);
    for (int frame = 1; frame <= 20; ++frame)
        holdBands(scene, wildBands(80), 1, 0.2 * frame);
    EXPECT_TRUE(std::isfinite(scene.bassSmoothed()));
    for (const PulseScene::Track &track : scene.tracks())
        EXPECT_TRUE(std::isfinite(track.xLeft) && std::isfinite(track.xRight) && std::isfinite(track.speed));
    ScenePixels{scene};
}

} // namespace
