// SPDX-License-Identifier: GPL-3.0-or-later
// The bars style: geometry, heights, the gradient along each bar, colours,
// band-count changes and resizes, checked on offscreen renders.

#include "scenepixels.h"

#include "scenes/styles/visualizerscene.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr QSizeF strip(685, 30);

// A presented bars scene with every band held at level for enough frames
// that the smoothing has arrived there.
class BarsScene : public ::testing::Test {
protected:
    void show(int bandCount, float level, ColorList colors = {})
    {
        scene.setBandCount(bandCount);
        scene.setColors(std::move(colors));
        scene.present();
        scene.updateWith(std::vector<float>(std::size_t(std::max(bandCount, 0)), level));
        for (int frame = 0; frame < 200; ++frame)
            scene.update(frame / 60.0);
    }

    VisualizerScene scene{strip};
};

TEST_F(BarsScene, HundredBandsShareTheStripInCentredSlots)
{
    show(100, 1.0f);
    ASSERT_EQ(scene.bars().size(), 100u);
    for (int i : {0, 10, 99}) {
        const SpriteNode &bar = *scene.bars()[std::size_t(i)];
        EXPECT_NEAR(bar.size.width(), 6.35, 1e-9);
        EXPECT_NEAR(bar.position.x(), (i + 0.5) * 6.85, 1e-9);
        EXPECT_EQ(bar.position.y(), 0.0);
    }
    // Bar 10 covers 68.75 .. 75.1 points; the gaps around it are 0.5 point wide.
    const ScenePixels pixels(scene, 4.0);
    for (double x : {68.3, 75.35})
        EXPECT_TRUE(pixels.isBlack(x, 15)) << "gap at " << x;
    for (double x : {68.9, 71.9, 74.95})
        EXPECT_FALSE(pixels.isBlack(x, 15)) << "bar at " << x;
}

TEST_F(BarsScene, OneBandIsOneBarAcrossTheStrip)
{
    show(1, 1.0f);
    ASSERT_EQ(scene.bars().size(), 1u);
    EXPECT_NEAR(scene.bars()[0]->size.width(), 684.5, 1e-9);
    EXPECT_NEAR(scene.bars()[0]->position.x(), 342.5, 1e-9);
    const ScenePixels pixels(scene, 4.0);
    EXPECT_TRUE(pixels.isBlack(0.1, 15));
    EXPECT_FALSE(pixels.isBlack(0.4, 15));
    EXPECT_FALSE(pixels.isBlack(684.6, 15));
    EXPECT_TRUE(pixels.isBlack(684.9, 15));
}

TEST_F(BarsScene, SilenceShowsStubsAndAFullBandReachesTheTop)
{
    show(100, 0.0f);
    const ScenePixels silent(scene);
    EXPECT_FALSE(silent.isBlack(3.4, 1.9)); // the 2-point stub
    EXPECT_TRUE(silent.isBlack(3.4, 2.1));

    show(100, 1.0f);
    EXPECT_NEAR(scene.bars()[0]->size.height(), 30.0, 1e-6);
    const ScenePixels full(scene);
    EXPECT_FALSE(full.isBlack(3.4, 29.9));
}

TEST_F(BarsScene, HeightFollowsTheSmoothedValueUnclamped)
{
    show(4, 0.5f);
    EXPECT_NEAR(scene.bars()[2]->size.height(), 15.0, 1e-4);
    scene.updateWith({1.5f, 1.5f, 1.5f, 1.5f});
    for (int frame = 0; frame < 100; ++frame)
        scene.update(0);
    EXPECT_NEAR(scene.bars()[2]->size.height(), 45.0, 1e-4); // taller than the scene
}

// The bar shader samples the gradient at t = y^1.5 of the bar's own height.
TEST_F(BarsScene, EachBarRunsTheWholeGradientFromFootToTip)
{
    show(10, 0.5f, {QColor(255, 0, 0), QColor(0, 0, 255)});
    const ScenePixels pixels(scene);
    const Shader &shader = *scene.barShader();
    // Bar 3 stands 15 points tall; probe the rows at its foot, middle and tip.
    for (int row : {0, 15, 29}) {
        const double y = (row + 0.5) / 30.0;
        const QVector4D c = shader.colorAt(QPointF(0.5, y));
        const QColor expected = QColor::fromRgbF(c.x(), c.y(), c.z());
        EXPECT_TRUE(colorNear(pixels.device(240, row), expected, 4)) << "row " << row;
    }
    EXPECT_TRUE(colorNear(pixels.device(240, 0), QColor(255, 0, 0), 6));    // the first colour at the foot
    EXPECT_TRUE(colorNear(pixels.device(240, 29), QColor(0, 0, 255), 12));  // nearly the last at the tip
    EXPECT_TRUE(colorNear(pixels.device(240, 15), QColor(165, 0, 90), 6)); // half height samples about 0.35
}

TEST_F(BarsScene, EmptyColoursDrawOrangeRedToLimeAndOneColourDrawsNothing)
{
    show(10, 1.0f);
    const ScenePixels standard(scene);
    EXPECT_TRUE(colorNear(standard.device(240, 0), QColor::fromRgbF(0.9f, 0.3f, 0.0f), 4));
    EXPECT_TRUE(colorNear(standard.device(240, 59), QColor::fromRgbF(0.5f, 1.0f, 0.1f), 6));

    scene.setColors({QColor(Qt::white)});
    const ScenePixels single(scene);
    for (int row : {0, 30, 59})
        EXPECT_TRUE(colorNear(single.device(240, row), Qt::black, 0)) << "row " << row;
}

TEST_F(BarsScene, RepeatingTheBandCountKeepsEverything)
{
    show(50, 0.8f);
    const std::vector<SpriteNode *> before = scene.bars();
    const std::vector<float> smoothed = scene.smoothed();
    scene.setBandCount(50);
    EXPECT_EQ(scene.bars(), before);
    EXPECT_EQ(scene.smoothed(), smoothed);

    scene.setBandCount(60);
    EXPECT_EQ(scene.bars().size(), 60u);
    EXPECT_EQ(scene.children().size(), 60u); // the old bars are gone
    EXPECT_EQ(scene.smoothed(), std::vector<float>(60, 0.0f));
    EXPECT_EQ(scene.target(), std::vector<float>(60, 0.0f));
}

TEST_F(BarsScene, NoBandsNoBars)
{
    show(0, 1.0f);
    EXPECT_TRUE(scene.bars().empty());
    EXPECT_TRUE(scene.children().empty());
    scene.update(0); // nothing to do, nothing to break
    EXPECT_TRUE(ScenePixels(scene).isBlack(342, 1));
}

TEST_F(BarsScene, ResizeReplacesTheBarsAndKeepsTheirHeights)
{
    show(100, 0.5f);
    scene.setSize(QSizeF(1085, 30));
    const SpriteNode &bar = *scene.bars()[7];
    EXPECT_NEAR(bar.position.x(), 7.5 * 10.85, 1e-9);
    EXPECT_NEAR(bar.size.width(), 10.35, 1e-9);
    EXPECT_NEAR(bar.size.height(), 15.0, 1e-4);
}

TEST_F(BarsScene, RecolouringKeepsTheBars)
{
    show(20, 0.5f);
    const std::shared_ptr<const Shader> old = scene.barShader();
    scene.setColors({QColor(Qt::red), QColor(Qt::blue)});
    EXPECT_NE(scene.barShader(), old);
    for (const SpriteNode *bar : scene.bars()) {
        EXPECT_EQ(bar->shader, scene.barShader());
        EXPECT_NEAR(bar->size.height(), 15.0, 1e-4);
    }
}

} // namespace
