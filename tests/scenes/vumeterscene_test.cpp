// SPDX-License-Identifier: GPL-3.0-or-later
// The VU meter style: one level meter from the left edge over a faint
// background, a peak marker that sinks slowly, tick marks every 5 points,
// and a reset on every band-count assignment.

#include "bandstrip.h"
#include "scenepixels.h"

#include "scenes/styles/vumeterscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr QSizeF strip(685, 30);
const ColorList redToBlue{QColor(255, 0, 0), QColor(0, 0, 255)};

class VUMeter : public ::testing::Test {
protected:
    void show(float level, int frames = 600) { showSteady(scene, 80, level, redToBlue, frames); }

    VUMeterScene scene{strip};
};

TEST_F(VUMeter, ASteadyLevelSettlesTheMeterAndTheMarkerThere)
{
    show(0.5f);
    EXPECT_NEAR(scene.rmsLevel(), 0.5f, 1e-5);
    EXPECT_NEAR(scene.peakLevel(), 0.5f, 1e-5);
    EXPECT_NEAR(scene.meterNode()->size.width(), 342.5, 1e-2);
    EXPECT_EQ(scene.meterNode()->size.height(), 14.0);
    EXPECT_NEAR(scene.peakLine()->position.x(), 342.5, 1e-2);

    const ScenePixels pixels(scene);
    // The meter shows the whole gradient over its own length: nearly blue at its end.
    const QColor end = pixels.at(341.2, 12);
    EXPECT_GT(end.blue(), 240);
    EXPECT_TRUE(colorNear(pixels.at(1.2, 12), QColor(255, 0, 0), 3));
    // Beyond it only the background at 0.15, half way along its own gradient.
    EXPECT_TRUE(colorNear(pixels.at(346.2, 12), QColor(19, 0, 19), 2));
    EXPECT_TRUE(pixels.isBlack(346.2, 7.8)); // the meter is 14 points high
    // The marker: white, 2 points wide, 18 high.
    EXPECT_EQ(pixels.at(342.6, 15).rgb(), QColor(Qt::white).rgb());
    EXPECT_EQ(pixels.at(342.6, 6.2).rgb(), QColor(Qt::white).rgb());
    EXPECT_TRUE(pixels.isBlack(342.6, 5.8));
}

TEST_F(VUMeter, AfterSilenceTheMeterShrinksAndTheMarkerSinksSlowlyAboveIt)
{
    show(0.5f);
    // For the first frames the level falls more slowly than the marker would
    // and carries it along; from then on the marker sinks on its own.
    holdBands(scene, std::vector<float>(80, 0.0f), 3);
    for (int frame = 4; frame <= 60; ++frame) {
        const float peak = scene.peakLevel();
        const double meterEnd = scene.meterNode()->size.width();
        holdBands(scene, std::vector<float>(80, 0.0f), 1);
        ASSERT_FLOAT_EQ(scene.peakLevel(), peak * 0.995f) << frame;
        ASSERT_LT(scene.meterNode()->size.width(), meterEnd) << frame;
        ASSERT_GT(scene.peakLine()->position.x(), scene.meterNode()->size.width()) << frame;
    }
    EXPECT_LT(scene.rmsLevel(), 0.15f);
    EXPECT_GT(scene.peakLevel(), 0.37f);

    holdBands(scene, std::vector<float>(80, 0.0f), 3000);
    EXPECT_EQ(scene.meterNode()->size.width(), 1.0);
}

TEST_F(VUMeter, EveryBandCountAssignmentResetsTheMeter)
{
    show(0.5f);
    scene.setBandCount(80); // the same count
    EXPECT_EQ(scene.rmsLevel(), 0.0f);
    EXPECT_EQ(scene.peakLevel(), 0.0f);
    EXPECT_EQ(scene.smoothed(), std::vector<float>(80, 0.0f));
    EXPECT_EQ(scene.target(), std::vector<float>(80, 0.0f));

    holdBands(scene, std::vector<float>(80, 0.5f), 1);
    EXPECT_NEAR(scene.rmsLevel(), 0.46f * 0.92f, 1e-6);
}

TEST_F(VUMeter, TicksEveryFivePointsUpToTheRightEdge)
{
    struct Case {
        double width;
        std::size_t ticks;
    };
    for (const Case c : {Case{685, 138}, Case{1085, 218}}) {
        VUMeterScene scene(QSizeF(c.width, 30));
        presentLikeTheStrip(scene, 80);
        ASSERT_EQ(scene.tickMarks().size(), c.ticks);
        EXPECT_EQ(scene.tickMarks()[1]->position, QPointF(5, 15));
        EXPECT_EQ(scene.tickMarks().back()->position.x(), 5.0 * double(c.ticks - 1));
        EXPECT_EQ(scene.tickMarks()[1]->rectSize(), QSizeF(1, 18));
    }
    // A dark tick darkens the meter by a quarter.
    show(1.0f);
    const ScenePixels pixels(scene);
    const QColor open = pixels.at(7.5, 12);
    const QColor ticked = pixels.at(5.2, 12);
    EXPECT_NEAR(ticked.red(), open.red() * 0.75, 3);
}

TEST_F(VUMeter, ResizeRelaysTheMeterButNotTheTicks)
{
    show(0.5f);
    scene.setSize(QSizeF(1085, 30));
    EXPECT_EQ(scene.bgNode()->size, QSizeF(1085, 14));
    EXPECT_NEAR(scene.peakLine()->position.x(), 542.5, 1e-2);
    EXPECT_EQ(scene.bgNode()->texture->width(), 1085);
    EXPECT_EQ(scene.meterNode()->texture, scene.bgNode()->texture);
    EXPECT_EQ(scene.tickMarks().size(), 138u);

    scene.setColors(redToBlue); // a rebuild lays ticks out for the new width
    EXPECT_EQ(scene.tickMarks().size(), 218u);
    EXPECT_EQ(scene.children().size(), 218u + 3u);
    EXPECT_NEAR(scene.rmsLevel(), 0.5f, 1e-5); // recolouring keeps the levels
}

TEST_F(VUMeter, WildBandValuesLeaveFiniteLevels)
{
    show(0.5f, 10);
    holdBands(scene, wildBands(80), 5);
    EXPECT_TRUE(std::isfinite(scene.rmsLevel()));
    EXPECT_TRUE(std::isfinite(scene.peakLevel()));
    EXPECT_TRUE(std::isfinite(scene.meterNode()->size.width()));
    ScenePixels{scene};
}

} // namespace
