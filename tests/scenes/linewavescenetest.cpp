// SPDX-License-Identifier: GPL-3.0-or-later
// The line wave style and the signal path it shares with the scopes:
// widths, trigger, gain, point count, colours, the glow's blending and the
// light of lines thinner than a pixel.

#include "scenepixels.h"

#include "scenes/styles/linewavescene.h"
#include "scenes/styles/waveformtrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr QSizeF strip(685, 30);

std::vector<float> sine(std::size_t count, double periodSamples, double phase, float amplitude = 1.0f)
{
    std::vector<float> samples(count);
    for (std::size_t k = 0; k < count; ++k)
        samples[k] = amplitude * float(std::sin(2 * std::numbers::pi * double(k) / periodSamples + phase));
    return samples;
}

class LineWave : public ::testing::Test {
protected:
    void show(double thickness, ColorList colors = {})
    {
        scene.setColors(std::move(colors));
        scene.setLineThickness(thickness);
        scene.present();
    }
    void play(const std::vector<float> &samples)
    {
        scene.updateWaveform(samples);
        scene.update(0);
    }
    std::span<const QPointF> points() const { return scene.coreLine()->path->points(); }

    LineWaveScene scene{strip};
};

TEST_F(LineWave, ThicknessScalesTheThreeLines)
{
    struct Case {
        double thickness, outer, mid, core;
    };
    for (const Case &c : {Case{0.3, 1.5, 0.6, 0.24}, Case{0.05, 0.25, 0.1, 0.04}, Case{2.0, 10.0, 4.0, 1.6}}) {
        LineWaveScene fresh(strip);
        fresh.setLineThickness(c.thickness); // before presenting: applied when the nodes are made
        fresh.present();
        EXPECT_NEAR(fresh.outerGlow()->lineWidth, c.outer, 1e-12) << c.thickness;
        EXPECT_NEAR(fresh.midGlow()->lineWidth, c.mid, 1e-12) << c.thickness;
        EXPECT_NEAR(fresh.coreLine()->lineWidth, c.core, 1e-12) << c.thickness;
    }
    LineWaveScene initial(strip);
    initial.present();
    EXPECT_NEAR(initial.outerGlow()->lineWidth, 1.5, 1e-12); // the scene's own 0.3
}

TEST_F(LineWave, NodesAsBuilt)
{
    show(0.3);
    const std::vector<std::unique_ptr<Node>> &children = scene.children();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].get(), scene.outerGlow());
    EXPECT_EQ(children[2].get(), scene.coreLine());
    struct Expected {
        const ShapeNode *node;
        BlendMode blend;
        double alpha;
    };
    for (const Expected &e : {Expected{scene.outerGlow(), BlendMode::add, 0.15}, Expected{scene.midGlow(), BlendMode::add, 0.4},
                              Expected{scene.coreLine(), BlendMode::alpha, 1.0}}) {
        EXPECT_EQ(e.node->blendMode, e.blend);
        EXPECT_EQ(e.node->alpha, e.alpha);
        EXPECT_EQ(e.node->lineCap, LineCap::round);
        EXPECT_EQ(e.node->fillColor.alpha(), 0);
        EXPECT_EQ(e.node->path, scene.coreLine()->path); // one path, three strokes
        ASSERT_TRUE(e.node->strokeShader);
        EXPECT_EQ(e.node->strokeShader->program(), ShaderProgram::horizontalGradient);
    }
}

TEST(WaveformTrace, TriggersOnTheFirstRisingZeroCrossingInTheFirstHalf)
{
    // A sine just past its positive peak, period 100: it rises through zero
    // between samples 73 and 74.
    EXPECT_EQ(WaveformTrace::triggerIndex(sine(1024, 100, std::numbers::pi / 2 + 0.1)), 74u);
    EXPECT_EQ(WaveformTrace::triggerIndex(std::vector<float>(1024, 0.5f)), 0u);  // never crosses
    EXPECT_EQ(WaveformTrace::triggerIndex(std::vector<float>(1024, -0.5f)), 0u); // never crosses
    std::vector<float> late(1024, -0.5f);
    late[600] = 0.5f; // a crossing past the first half does not count
    EXPECT_EQ(WaveformTrace::triggerIndex(late), 0u);
    EXPECT_EQ(WaveformTrace::triggerIndex(std::vector<float>{-1.0f, 1.0f, -1.0f}), 0u); // 3 / 2 = 1: no search
}

TEST(WaveformTrace, GainFollowsTheDecayingPeak)
{
    WaveformTrace trace;
    float peak = 0.001f;
    std::vector<float> square(1024);
    for (std::size_t k = 0; k < square.size(); ++k)
        square[k] = (k / 64) % 2 ? -1.0f : 1.0f;
    const std::span<const float> values = trace.trace(square, 2.2f, peak);
    EXPECT_EQ(peak, 1.0f);
    ASSERT_EQ(values.size(), 512u);
    EXPECT_NEAR(values[10], 0.88f, 1e-6); // gain 2.2 * 0.4 / 1

    std::vector<float> quiet(1024, 0.0f);
    trace.trace(quiet, 2.2f, peak);
    EXPECT_FLOAT_EQ(peak, 0.97f); // decays 3 % a frame

    EXPECT_TRUE(trace.trace(std::vector<float>{0.5f}, 2.2f, peak).empty()); // one sample: nothing
    EXPECT_FLOAT_EQ(peak, 0.97f);
}

TEST_F(LineWave, ASquareWaveLiesAt94And6PercentOfTheHeight)
{
    show(0.3);
    std::vector<float> square(1024);
    for (std::size_t k = 0; k < square.size(); ++k)
        square[k] = (k / 64) % 2 ? -1.0f : 1.0f;
    play(square);
    const std::span<const QPointF> line = points();
    ASSERT_EQ(line.size(), 512u);
    EXPECT_NEAR(line[10].y(), 0.94 * 30, 1e-4);
    EXPECT_NEAR(line[100].y(), 0.06 * 30, 1e-4);
    EXPECT_EQ(line.front().x(), 0.0);
    EXPECT_EQ(line.back().x(), 685.0);
}

TEST_F(LineWave, DrawsFiveHundredTwelvePointsFromTheTrigger)
{
    show(0.3);
    const std::vector<float> wave = sine(1024, 100, std::numbers::pi / 2 + 0.1, 0.5f);
    play(wave);
    const std::span<const QPointF> line = points();
    ASSERT_EQ(line.size(), 512u);
    // Point k shows sample 74 + k (the trigger), smoothed over its neighbours,
    // at the gain 0.88 / the largest sample.
    float peak = 0.0f;
    for (float s : wave)
        peak = std::max(peak, std::abs(s));
    const float gain = 2.2f * 0.4f / peak;
    for (std::size_t k : {1u, 40u, 300u}) {
        const float smoothed = 0.25f * wave[73 + k] + 0.5f * wave[74 + k] + 0.25f * wave[75 + k];
        EXPECT_NEAR(line[k].y(), 15 + 15 * std::clamp(gain * smoothed, -1.0f, 1.0f), 1e-3) << k;
        EXPECT_NEAR(line[k].x(), 685.0 * double(k) / 511.0, 1e-9);
    }
}

TEST_F(LineWave, TooFewSamplesLeaveTheLastLine)
{
    show(0.3);
    play(sine(1024, 100, 0, 0.5f));
    const std::vector<QPointF> before(points().begin(), points().end());
    play({0.9f});
    EXPECT_TRUE(std::equal(before.begin(), before.end(), points().begin(), points().end()));
    play({});
    EXPECT_EQ(points().size(), 512u);
}

TEST_F(LineWave, SilenceIsAFlatCentreLineFromCyanToViolet)
{
    show(2.0);
    play(std::vector<float>(1024, 0.0f));
    for (const QPointF &p : points())
        ASSERT_EQ(p.y(), 15.0);

    // The core (1.6 points) covers the two rows at the centre fully: the
    // shader's colour shows unmixed there.
    const ScenePixels pixels(scene);
    EXPECT_TRUE(colorNear(pixels.device(0, 29), QColor::fromRgbF(0.0f, 0.9f, 1.0f), 3));
    EXPECT_TRUE(colorNear(pixels.device(1369, 30), QColor::fromRgbF(0.6f, 0.1f, 1.0f), 3));
    EXPECT_TRUE(pixels.isBlack(300, 1));
    EXPECT_TRUE(pixels.isBlack(300, 29));
}

// Two rows above the core's reach both glows cover the pixel fully: added
// on black they give 0.15 + 0.4 = 0.55 of the colour (blended by alpha it
// would be 0.49).
TEST_F(LineWave, GlowLayersAddUp)
{
    show(2.0, {QColor(255, 255, 255), QColor(255, 255, 255)});
    play(std::vector<float>(1024, 0.0f));
    const ScenePixels pixels(scene);
    const int twoAndAHalfPixelsAway = 30 + 2; // the line runs between rows 29 and 30
    EXPECT_TRUE(colorNear(pixels.device(600, twoAndAHalfPixelsAway), QColor(140, 140, 140), 2));
}

// The light of each device column: red, green and blue summed down it.
std::vector<double> columnLight(const QImage &image)
{
    std::vector<double> light(std::size_t(image.width()));
    for (int y = 0; y < image.height(); ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            light[std::size_t(x)] += qRed(pixels[x]) + qGreen(pixels[x]) + qBlue(pixels[x]);
    }
    return light;
}

// The line wave at its default thickness, 0.05, playing samples.
std::vector<double> thinLineLight(QSizeF size, const std::vector<float> &samples, double scale)
{
    LineWaveScene scene(size);
    scene.setColors({});
    scene.setLineThickness(0.05);
    scene.present();
    scene.updateWaveform(samples);
    scene.update(0);
    return columnLight(ScenePixels(scene, scale).image());
}

// Lines thinner than a pixel fade instead of thinning: along a gentle
// slope every column holds the light of its neighbours, however the line
// crosses the pixel rows, rather than beads where it passes a row's centre.
TEST(ThinLine, SpreadsItsLightEvenlyAlongAGentleSlope)
{
    struct Case {
        double scale;
        double tolerance;
    };
    // At scale 1 a column holds only about 30 levels of each channel: one
    // level either way is already 3 %.
    for (const Case c : {Case{2.0, 0.04}, Case{1.0, 0.06}}) {
        // A 30 Hz sine at 48 kHz: the first 512 samples rise to the peak and turn.
        const std::vector<double> light = thinLineLight(strip, sine(1024, 48000.0 / 30, 0.0), c.scale);
        // Against the mean of the 17 columns around each, away from the round ends.
        constexpr std::size_t around = 8;
        double worst = 0;
        for (std::size_t x = 2 * around; x + 2 * around < light.size(); ++x) {
            double sum = 0;
            for (std::size_t k = x - around; k <= x + around; ++k)
                sum += light[k];
            const double mean = sum / (2 * around + 1);
            ASSERT_GT(mean, 0) << "column " << x;
            worst = std::max(worst, std::abs(light[x] / mean - 1));
        }
        EXPECT_LT(worst, c.tolerance) << "at scale " << c.scale;
    }
}

// A level line lights its columns alike wherever it lies: through the
// centres of a row of pixels, on the edge between two rows, or between.
TEST(ThinLine, ALevelLineKeepsItsLightWhereverItLies)
{
    const std::vector<float> silence(1024, 0.0f);
    // Heights that put the centre line at device row 30.0, 29.5 and 29.7 at scale 2.
    const double onEdge = thinLineLight(QSizeF(685, 30), silence, 2.0)[342];
    ASSERT_GT(onEdge, 0);
    for (const double height : {29.5, 29.7})
        EXPECT_NEAR(thinLineLight(QSizeF(685, height), silence, 2.0)[342] / onEdge, 1.0, 0.03) << height;
}

} // namespace
