// SPDX-License-Identifier: GPL-3.0-or-later
// The parts every style shares: the smoothing rule, the band contract, the
// gradient textures and the colour fall-backs.

#include "scenes/gradient.h"
#include "scenes/gradienttexture.h"
#include "scenes/styles/smoothing.h"
#include "scenes/styles/scenefactory.h"
#include "scenes/styles/visualizerscene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Components 0..255 of a texture pixel at (x, y), y counted from the bottom.
std::array<int, 4> texel(const Texture &texture, int x, int y)
{
    const uchar *p = texture.data().data() + 4 * (y * texture.width() + x);
    return {p[0], p[1], p[2], p[3]};
}

// Pixel centres sit half a texel in from the edges, so the end texels are
// a hair away from the end colours.
void expectNearTexel(const std::array<int, 4> &actual, const std::array<int, 4> &expected)
{
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1) << "component " << i;
}

TEST(Smoothing, RisesQuicklyAndFallsSlowly)
{
    struct Case {
        float from, to;
        std::vector<float> expected; // the first three frames
    };
    const Case cases[] = {
        {0.0f, 1.0f, {0.75f, 0.9375f, 0.984375f}},
        {1.0f, 0.0f, {0.92f, 0.8464f, 0.778688f}},
        {0.5f, 0.5f, {0.5f, 0.5f, 0.5f}}, // equal takes the fall factor and stays
    };
    for (const Case &c : cases) {
        std::vector<float> smoothed{c.from};
        const std::vector<float> target{c.to};
        for (float expected : c.expected) {
            smoothTowards(smoothed, target, 0.75f, 0.08f, FrameStep{});
            EXPECT_NEAR(smoothed[0], expected, 1e-6) << c.from << " -> " << c.to;
        }
    }
}

// The factors are per frame of 60 Hz: the same stretch of time in frames of
// any length arrives at the same values.
TEST(Smoothing, ArrivesAtTheSameValuesAtAnyFrameRate)
{
    for (const auto &[from, to] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.0f}}) {
        // Half a second at 60 Hz: thirty frames.
        std::vector<float> sixty{from};
        for (int frame = 0; frame < 30; ++frame)
            smoothTowards(sixty, std::vector<float>{to}, 0.75f, 0.08f, FrameStep::after(0, 1.0 / 60));
        for (double rate : {144.0, 30.0, 10.0}) {
            std::vector<float> other{from};
            for (int frame = 0; frame < int(std::lround(rate / 2)); ++frame)
                smoothTowards(other, std::vector<float>{to}, 0.75f, 0.08f, FrameStep::after(0, 1.0 / rate));
            EXPECT_NEAR(other[0], sixty[0], 1e-5) << from << " -> " << to << " at " << rate << " Hz";
        }
    }
}

TEST(GradientTexture, SpreadsColoursEvenlyInItsDirection)
{
    const ColorList colors{QColor(255, 0, 0), QColor(0, 0, 255)};
    const auto vertical = makeGradientTexture(colors, default_colors::standard(), GradientTextureVariant::verticalStrip());
    ASSERT_EQ(vertical->width(), 2);
    ASSERT_EQ(vertical->height(), 256);
    expectNearTexel(texel(*vertical, 0, 0), {255, 0, 0, 255});     // first colour at the bottom
    expectNearTexel(texel(*vertical, 1, 255), {0, 0, 255, 255}); // last at the top
    EXPECT_NEAR(texel(*vertical, 0, 128)[0], 127, 1);                  // half way is half of each

    const auto horizontal = makeGradientTexture(colors, {}, GradientTextureVariant::horizontalStrip());
    ASSERT_EQ(horizontal->width(), 256);
    expectNearTexel(texel(*horizontal, 0, 1), {255, 0, 0, 255}); // first at the left
    expectNearTexel(texel(*horizontal, 255, 0), {0, 0, 255, 255});

    const auto meter = makeGradientTexture(colors, {}, GradientTextureVariant::meter(684.9));
    EXPECT_EQ(meter->width(), 684);
    EXPECT_EQ(makeGradientTexture(colors, {}, GradientTextureVariant::meter(0.3))->width(), 1);
}

TEST(GradientTexture, FallsBackToTheDefaultsAndStaysClearBelowTwoColours)
{
    const auto standard = makeGradientTexture({}, default_colors::standard(), GradientTextureVariant::horizontalStrip());
    expectNearTexel(texel(*standard, 0, 0), {230, 77, 0, 255});    // orange-red 0.9, 0.3, 0.0
    expectNearTexel(texel(*standard, 255, 0), {128, 255, 26, 255}); // lime 0.5, 1.0, 0.1

    const auto single = makeGradientTexture({QColor(Qt::white)}, default_colors::standard(),
                                            GradientTextureVariant::verticalStrip());
    for (int y : {0, 128, 255})
        EXPECT_EQ(texel(*single, 0, y)[3], 0);
}

TEST(Gradient, InterpolatesBetweenNeighbouringEvenlySpreadColours)
{
    const auto gradient = Gradient::make({QColor(0, 0, 0), QColor(255, 255, 255), QColor(255, 0, 0)});
    ASSERT_TRUE(gradient);
    EXPECT_NEAR(gradient->interpolatedColorAt(0.25).greenF(), 0.5, 1e-3);
    EXPECT_NEAR(gradient->interpolatedColorAt(0.75).greenF(), 0.5, 1e-3);
    EXPECT_NEAR(gradient->interpolatedColorAt(0.75).redF(), 1.0, 1e-3);
    EXPECT_EQ(gradient->interpolatedColorAt(-1).rgb(), QColor(0, 0, 0).rgb());
    EXPECT_FALSE(Gradient::make({QColor(Qt::red)}));
}

TEST(BandContract, CopiesWhatFitsAndKeepsTheRest)
{
    VisualizerScene scene(QSizeF(685, 30));
    scene.setBandCount(150);
    scene.updateWith(std::vector<float>(150, 0.25f));
    scene.updateWith(std::vector<float>(50, 0.75f));
    EXPECT_EQ(scene.target()[49], 0.75f);
    EXPECT_EQ(scene.target()[50], 0.25f);

    scene.setBandCount(100);
    scene.updateWith(std::vector<float>(200, 0.5f));
    ASSERT_EQ(scene.target().size(), 100u);
    EXPECT_EQ(scene.target()[99], 0.5f);
}

} // namespace

// Every style says when a frame would show exactly the frame before: once
// silence has settled (bands fallen, a flat line, silence scrolled across,
// the fire burnt out, the pulses faded) it rests, and loud data wakes it.
// The plasma and the rain live on in silence.
TEST(SceneRest, EveryStyleComesToRestInSilenceExceptTheLivingOnes)
{
    std::vector<float> loudSamples(1024);
    for (std::size_t n = 0; n < loudSamples.size(); ++n)
        loudSamples[n] = 0.8f * float(std::sin(0.05 * double(n)));
    for (VisualizerMode mode : visualizer_mode::allCases) {
        SCOPED_TRACE(visualizer_mode::rawValue(mode).toStdString());
        std::unique_ptr<Scene> scene = makeScene(mode);
        scene->setSize(QSizeF(685, 30));
        scene->setBandCount(80);
        scene->setColors({});
        scene->present();
        const auto play = [&](float level) {
            scene->updateWith(std::vector<float>(80, level));
            std::vector<float> samples = loudSamples;
            for (float &s : samples)
                s *= level;
            scene->updateWaveform(samples);
        };
        const bool living = mode == VisualizerMode::plasma || mode == VisualizerMode::rain;
        double time = 0.0;
        const auto frame = [&] { return scene->update(time += 1.0 / 60); };

        play(1.0f);
        EXPECT_TRUE(frame()) << "loud data moves every style";
        for (int i = 0; i < 30; ++i)
            frame();
        play(0.0f);
        int framesToRest = 0;
        while (frame() && framesToRest < 3600)
            ++framesToRest;
        if (living) {
            EXPECT_EQ(framesToRest, 3600) << "a living style never rests";
            continue;
        }
        // Within a minute; the slowest is the VU meter's sinking peak.
        EXPECT_LT(framesToRest, 3600);
        for (int i = 0; i < 10; ++i)
            EXPECT_FALSE(frame()) << "stays at rest, frame " << i;
        play(1.0f);
        EXPECT_TRUE(frame()) << "loud data wakes it";
    }
}
