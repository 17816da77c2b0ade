// SPDX-License-Identifier: GPL-3.0-or-later
// The double scope style: the mirrored envelope it takes from the shared
// signal path, and its two lines' strengths on screen.

#include "scenepixels.h"

#include "scenes/styles/doublescopescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Drives a scene that draws one waveform as two lines mirrored about the middle of a 685 by 30
// point strip. A test first calls show, which sets the colours and presents the scene, then play,
// which hands over samples and runs one frame. Results are read from the points of the two paths
// or from a rendered picture.
constexpr QSizeF strip(685, 30);

class DoubleScope : public ::testing::Test {
protected:
    void show(ColorList colors = {})
    {
        scene.setColors(std::move(colors));
        scene.present();
    }
    void play(const std::vector<float> &samples)
    {
        scene.updateWaveform(samples);
        scene.update(0);
    }
    std::span<const QPointF> top() const { return scene.topNode()->path->points(); }
    std::span<const QPointF> bottom() const { return scene.bottomNode()->path->points(); }

    DoubleScopeScene scene{strip};
};

TEST_F(DoubleScope, NodesAsBuilt)
{
    show();
    ASSERT_EQ(scene.children().size(), 2u);
    EXPECT_EQ(scene.children()[0].get(), scene.topNode());
    struct Expected {
        const ShapeNode *node;
        double alpha;
    };
    for (const Expected &e : {Expected{scene.topNode(), 1.0}, Expected{scene.bottomNode(), 0.65}}) {
        EXPECT_EQ(e.node->alpha, e.alpha);
        EXPECT_EQ(e.node->blendMode, BlendMode::add);
        EXPECT_EQ(e.node->lineWidth, 1.0);
        EXPECT_EQ(e.node->lineCap, LineCap::round);
        EXPECT_EQ(e.node->fillColor.alpha(), 0);
        ASSERT_TRUE(e.node->strokeShader);
        EXPECT_EQ(e.node->strokeShader->program(), ShaderProgram::horizontalGradient);
    }
    EXPECT_NE(scene.topNode()->strokeShader, scene.bottomNode()->strokeShader);
}

TEST_F(DoubleScope, ASineEnvelopeReaches94And6PercentMirrored)
{
    show();
    std::vector<float> wave(1024);
    for (std::size_t k = 0; k < wave.size(); ++k)
        wave[k] = 0.5f * float(std::sin(2 * std::numbers::pi * double(k) / 64.0));
    play(wave);
    ASSERT_EQ(top().size(), 512u);
    ASSERT_EQ(bottom().size(), 512u);
    double highest = 0, lowest = 30;
    for (std::size_t k = 0; k < 512; ++k) {
        ASSERT_EQ(top()[k].x(), bottom()[k].x());
        ASSERT_NEAR(top()[k].y() - 15, 15 - bottom()[k].y(), 1e-12);
        ASSERT_GE(top()[k].y(), 15.0);
        highest = std::max(highest, top()[k].y());
        lowest = std::min(lowest, bottom()[k].y());
    }
    // The gain lifts the 0.5 peak to 0.88, so y = 15 + 15 * 0.88 = 28.2. Smoothing each sample
    // with its neighbours lowers a sine of period 64 by about 0.24 %, some 0.03 points, which the
    // tolerance of 0.05 allows for.
    EXPECT_NEAR(highest, 0.94 * 30, 0.05);
    EXPECT_NEAR(lowest, 0.06 * 30, 0.05);
}

TEST_F(DoubleScope, PositiveAndNegativeSwingsDrawTheSamePoints)
{
    show();
    play(std::vector<float>(1024, 0.5f));
    // Copied, because top() is only a view of the scene's path and the next play changes what it
    // shows.
    const std::vector<QPointF> positive(top().begin(), top().end());
    play(std::vector<float>(1024, -0.5f));
    // Both signals have a peak of 0.5 and so the same gain; -0.88 is folded up to 0.88.
    EXPECT_TRUE(std::equal(positive.begin(), positive.end(), top().begin(), top().end()));
    EXPECT_NEAR(positive[0].y(), 0.94 * 30, 1e-4);

    play({0.0f, 0.0f});
    ASSERT_EQ(top().size(), 2u);
    EXPECT_EQ(top()[0], QPointF(0, 15));
    EXPECT_EQ(top()[1], QPointF(685, 15));
    EXPECT_EQ(bottom()[1], QPointF(685, 15));
}

TEST_F(DoubleScope, TheReflectionShinesAt65Percent)
{
    show({QColor(255, 255, 255), QColor(255, 255, 255)});
    play(std::vector<float>(1024, 0.5f)); // lines at 28.2 and 1.8 points
    const ScenePixels pixels(scene);
    // The lines are 2 device pixels wide around 56.4 and 3.6 device pixels up.
    EXPECT_TRUE(colorNear(pixels.device(600, 56), QColor(255, 255, 255), 3));
    // The lower line spans 2.6 to 4.6 device pixels, so row 3 is fully covered and shows 255 *
    // 0.65 = 166.
    EXPECT_TRUE(colorNear(pixels.device(600, 3), QColor(166, 166, 166), 3));
    EXPECT_TRUE(pixels.isBlack(300, 15));
}

} // namespace
