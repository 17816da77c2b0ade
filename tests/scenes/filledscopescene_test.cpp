// SPDX-License-Identifier: GPL-3.0-or-later
// The filled scope style: the trace it takes from the shared signal path,
// the fill under it, and the colours of fill and line on screen.

#include "scenepixels.h"

#include "scenes/styles/filledscopescene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Feeds waveforms to a scene that draws a line with a fill reaching down to the strip's bottom
// edge, and checks the geometry first, then the rendered colours. The fixture's show must run
// before play; play hands over the samples and runs one frame, after which line() and fill() view
// the current points of the two paths. The scene keeps its gain state between plays, so tests that
// play twice also check what carries over.
constexpr QSizeF strip(685, 30);

std::vector<float> squareWave()
{
    std::vector<float> square(1024);
    // Runs of 64 samples, starting high. The first rise through zero is therefore at sample 128,
    // and point k of the trace shows sample 128 + k.
    for (std::size_t k = 0; k < square.size(); ++k)
        square[k] = (k / 64) % 2 ? -1.0f : 1.0f;
    return square;
}

class FilledScope : public ::testing::Test {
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
    std::span<const QPointF> line() const { return scene.lineNode()->path->points(); }
    std::span<const QPointF> fill() const { return scene.fillNode()->path->points(); }

    FilledScopeScene scene{strip};
};

TEST_F(FilledScope, NodesAsBuilt)
{
    show();
    ASSERT_EQ(scene.children().size(), 2u);
    EXPECT_EQ(scene.children()[0].get(), scene.fillNode());
    EXPECT_EQ(scene.children()[1].get(), scene.lineNode());

    const ShapeNode &fillNode = *scene.fillNode();
    EXPECT_EQ(fillNode.blendMode, BlendMode::alpha);
    EXPECT_EQ(fillNode.strokeColor.alpha(), 0);
    ASSERT_TRUE(fillNode.fillShader);
    EXPECT_EQ(fillNode.fillShader->program(), ShaderProgram::fadingFill);

    const ShapeNode &lineNode = *scene.lineNode();
    EXPECT_EQ(lineNode.blendMode, BlendMode::add);
    EXPECT_EQ(lineNode.lineWidth, 1.0);
    EXPECT_EQ(lineNode.lineCap, LineCap::round);
    EXPECT_EQ(lineNode.fillColor.alpha(), 0);
    ASSERT_TRUE(lineNode.strokeShader);
    EXPECT_EQ(lineNode.strokeShader->program(), ShaderProgram::horizontalGradient);
}

TEST_F(FilledScope, TheTraceStartsAtTheRisingZeroCrossingAndTheFillClosesBelowIt)
{
    show();
    // A sine that starts just past its positive peak, period 100: it first
    // rises through zero between samples 73 and 74.
    std::vector<float> wave(1024);
    for (std::size_t k = 0; k < wave.size(); ++k)
        wave[k] = 0.5f * float(std::cos(2 * std::numbers::pi * double(k) / 100.0 + 0.1));
    play(wave);

    ASSERT_EQ(line().size(), 512u);
    // The trace starts at sample 74, just past the crossing, where the scaled sine is about 0.033.
    // That puts the first point near 15.49, not exactly on 15.
    EXPECT_NEAR(line()[0].y(), 15.0, 1.0) << "starts on the centre line";
    EXPECT_GT(line()[10].y(), line()[5].y());
    EXPECT_GT(line()[5].y(), line()[0].y());
    EXPECT_EQ(line().back().x(), 685.0);

    // The fill repeats the 512 points of the line and adds the bottom right and bottom left
    // corners, in that order. Closing the subpath then brings the outline back up the left side
    // without crossing itself.
    ASSERT_EQ(fill().size(), 514u);
    EXPECT_TRUE(std::equal(line().begin(), line().end(), fill().begin()));
    EXPECT_EQ(fill()[512], QPointF(685, 0));
    EXPECT_EQ(fill()[513], QPointF(0, 0));
    ASSERT_EQ(scene.fillNode()->path->subpaths().size(), 1u);
    EXPECT_TRUE(scene.fillNode()->path->subpaths()[0].closed);
    EXPECT_FALSE(scene.lineNode()->path->subpaths()[0].closed);
}

TEST_F(FilledScope, ASquareWaveLiesAt94And6PercentAndALargerGainIsClamped)
{
    show();
    play(squareWave());
    // Point 10 shows sample 138, in a high run, and point 100 shows sample 228, in a low one.
    EXPECT_NEAR(line()[10].y(), 0.94 * 30, 1e-4);
    EXPECT_NEAR(line()[100].y(), 0.06 * 30, 1e-4);

    // With the gain formula of the line wave tests, sensitivity * 0.4 / peak, 3.0 gives 1.2.
    // Clamping to 1 puts the line exactly on the strip's edges, at 30 and 0.
    scene.setSensitivity(3.0f);
    play(squareWave());
    EXPECT_EQ(line()[10].y(), 30.0);
    EXPECT_EQ(line()[100].y(), 0.0);
}

TEST_F(FilledScope, ThreeSamplesSpanTheWidthAndFewerThanTwoKeepTheLastTrace)
{
    show();
    play({0.1f, 0.2f, 0.3f});
    ASSERT_EQ(line().size(), 3u);
    // Points are spread over count - 1 gaps, so the middle one of three lies at 685 / 2.
    EXPECT_EQ(line()[1].x(), 342.5);
    EXPECT_EQ(line()[2].x(), 685.0);

    // A copy, since fill() would otherwise be compared with itself after the two plays.
    const std::vector<QPointF> before(fill().begin(), fill().end());
    play({0.9f});
    play({});
    EXPECT_TRUE(std::equal(before.begin(), before.end(), fill().begin(), fill().end()));
}

TEST_F(FilledScope, SamplesThatAreNotNumbersCountAsSilence)
{
    show();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> wild(1024, 0.0f);
    wild[3] = std::numeric_limits<float>::quiet_NaN();
    wild[40] = inf;
    wild[41] = -inf;
    play(wild);
    for (const QPointF &p : fill())
        ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
    // Nothing crosses zero here, so point 40 is sample 40, the infinite one, and it lies exactly
    // on the centre line.
    EXPECT_EQ(line()[40].y(), 15.0);
    // The gain is not held at 0 by an infinite peak: a real signal shows at once.
    play(squareWave());
    // An infinite peak would make the gain 0, and the peak's decay of 3 % a frame could never
    // bring it down again.
    EXPECT_NEAR(line()[10].y(), 0.94 * 30, 1e-4);
}

// A flat trace at 0.94 of the height over a white fill: the fill's alpha
// runs from 0.1 at the bottom to 1 at the trace, along t = (y / top)^1.4.
TEST_F(FilledScope, TheFillFadesTowardTheBottom)
{
    show({QColor(255, 255, 255), QColor(255, 255, 255)});
    play(std::vector<float>(1024, 0.5f)); // no crossing: gain 0.88 / 0.5, level 0.88
    const double top = 0.94 * 30;
    ASSERT_NEAR(line()[0].y(), top, 1e-4);

    const ScenePixels pixels(scene);
    int previous = -1;
    // The line is 1 point wide around 28.2, so it begins at 27.7 and these heights meet the fill
    // alone. At 0.5, t is about 0.004 and the grey about 26; at 25.5, t is about 0.87 and the grey
    // about 225.
    for (double y : {0.5, 5.5, 10.5, 15.5, 20.5, 25.5}) {
        const double t = std::pow(y / top, 1.4);
        const int grey = pixels.at(300, y).red();
        EXPECT_NEAR(grey, 255 * (0.1 + 0.9 * t), 6) << "at " << y;
        EXPECT_GT(grey, previous);
        previous = grey;
    }
    EXPECT_TRUE(pixels.isBlack(300, 29.8)) << "nothing above the trace";
}

TEST_F(FilledScope, TheLineRunsTheGradientFromLeftToRight)
{
    show({QColor(255, 0, 0), QColor(0, 0, 255)});
    play(std::vector<float>(1024, 0.0f)); // flat on the centre line
    const ScenePixels pixels(scene);
    // Both probes lie 5 points in from an end, under 1 % of the width, so each is almost purely
    // its end's colour.
    const QColor left = pixels.at(5, 15);
    const QColor right = pixels.at(680, 15);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 40);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 40);
}

TEST_F(FilledScope, OneColourDrawsNothing)
{
    // A single colour is not widened into a flat gradient. A plain white picture needs white given
    // twice, as in the fading test above.
    show({QColor(255, 255, 255)});
    play(squareWave());
    const ScenePixels pixels(scene);
    for (double y : {1.0, 15.0, 28.2})
        EXPECT_TRUE(pixels.isBlack(300, y)) << y;
}

} // namespace
