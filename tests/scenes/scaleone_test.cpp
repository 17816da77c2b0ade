// SPDX-License-Identifier: GPL-3.0-or-later
// Every style on a 1x screen beside a 2x one, at the same moment of the
// same data: what is visible at scale 2 keeps its light at scale 1, and a
// line thinner than a pixel is drawn a pixel wide in its full colour.

#include "scenepixels.h"

#include "scenes/gradient.h"
#include "scenes/styles/scenefactory.h"
#include "settings/colormanager.h"

#include <gtest/gtest.h>

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr QSizeF strip(685, 30);

// A spectrum shaped like music's and a waveform with a bass, a melody and
// a hiss, so that the lines zig-zag and cross the pixel rows every way.
std::vector<float> spectrum()
{
    std::vector<float> bands(80);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const double x = double(i) / double(bands.size());
        bands[i] = float(std::clamp(1.1 - 1.2 * x + 0.25 * std::sin(37.0 * x), 0.05, 1.0));
    }
    return bands;
}

std::vector<float> waveform()
{
    std::vector<float> samples(1024);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const double t = double(k) / 48000.0;
        samples[k] = float(0.5 * std::sin(2 * std::numbers::pi * 55 * t) + 0.25 * std::sin(2 * std::numbers::pi * 440 * t) +
                           0.1 * std::sin(2 * std::numbers::pi * 3520 * t));
    }
    return samples;
}

// The style as the strip shows it at the first start (the first preset,
// default settings), after a second of the same data.
std::unique_ptr<Scene> playing(VisualizerMode mode)
{
    std::unique_ptr<Scene> scene = makeScene(mode);
    scene->setSize(strip);
    scene->setBandCount(80);
    scene->setLineThickness(0.05);
    scene->setColors(ColorManager::builtInPresets().front().nsColors());
    scene->present();
    for (int frame = 0; frame < 60; ++frame) {
        scene->updateWith(spectrum());
        scene->updateWaveform(waveform());
        scene->update(frame / 60.0);
    }
    return scene;
}

double brightest(QRgb pixel)
{
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}

double meanLight(const QImage &image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            sum += qRed(pixel) + qGreen(pixel) + qBlue(pixel);
        }
    }
    return sum / (image.width() * image.height());
}

// The brightest pixel of each column, averaged over the columns: where a
// thin line fades, this falls even when the mean light does not.
double meanColumnPeak(const QImage &image)
{
    double sum = 0;
    for (int x = 0; x < image.width(); ++x) {
        double peak = 0;
        for (int y = 0; y < image.height(); ++y)
            peak = std::max(peak, brightest(image.pixel(x, y)));
        sum += peak;
    }
    return sum / image.width();
}

class AtScaleOne : public ::testing::TestWithParam<VisualizerMode> {};

TEST_P(AtScaleOne, KeepsTheLightAndThePeaksOfScaleTwo)
{
    const std::unique_ptr<Scene> scene = playing(GetParam());
    const QImage one = ScenePixels(*scene, 1.0).image();
    const QImage two = ScenePixels(*scene, 2.0).image();
    ASSERT_GT(meanLight(two), 0);
    EXPECT_GT(meanLight(one) / meanLight(two), 0.9);
    // A line one point wide is one pixel wide at scale 1: where it runs
    // between two rows it lights both by halves, where at scale 2 its two
    // pixels hold a whole one (the scopes' peaks are 0.8 of scale 2's).
    EXPECT_GT(meanColumnPeak(one) / meanColumnPeak(two), 0.75);
}

// The random styles (flame, rain) draw another picture at every render of
// the same scene; their pixels are covered by area at any scale.
INSTANTIATE_TEST_SUITE_P(Styles, AtScaleOne,
                         ::testing::Values(VisualizerMode::bars, VisualizerMode::mirrorBars, VisualizerMode::blocks,
                                           VisualizerMode::mountain, VisualizerMode::dots, VisualizerMode::vuMeter,
                                           VisualizerMode::pulse, VisualizerMode::plasma, VisualizerMode::spectrogram,
                                           VisualizerMode::filledScope, VisualizerMode::doubleScope,
                                           VisualizerMode::lineWave),
                         [](const auto &info) { return visualizer_mode::rawValue(info.param).toStdString(); });

// The default line wave: its core is 0.04 points wide, under a pixel at
// either scale, and drawn a pixel wide. In every column its brightest
// pixel reaches at least half of the gradient's colour there (all of it
// where the line runs through a pixel's centre), and the column holds one
// pixel's worth of that colour wherever the line crosses the rows.
TEST(ThinLine, TheDefaultCoreIsAPixelOfTheGradientsColourInEveryColumn)
{
    const std::unique_ptr<Scene> scene = playing(VisualizerMode::lineWave);
    const Gradient gradient = *Gradient::make(ColorManager::builtInPresets().front().nsColors());
    for (const double scale : {1.0, 2.0}) {
        const QImage image = ScenePixels(*scene, scale).image();
        double peaks = 0;
        // Away from the round ends, whose caps reach past the first and last point.
        for (int x = 2; x + 2 < image.width(); ++x) {
            const QColor colour = gradient.interpolatedColorAt((x + 0.5) / image.width());
            const double expected = std::max({colour.red(), colour.green(), colour.blue()});
            double peak = 0, light = 0;
            for (int y = 0; y < image.height(); ++y) {
                peak = std::max(peak, brightest(image.pixel(x, y)));
                light += brightest(image.pixel(x, y));
            }
            ASSERT_GE(peak, 0.5 * expected - 2) << "column " << x << " at scale " << scale;
            peaks += peak / expected;
            // A steep stretch spreads over its columns by rows: one pixel's worth per row it crosses.
            EXPECT_GE(light, 0.97 * expected) << "column " << x << " at scale " << scale;
        }
        // Where the line crosses a column between two pixel centres its peak
        // lies between half and all of the colour: three quarters on average.
        EXPECT_GT(peaks / (image.width() - 4), 0.7) << "at scale " << scale;
    }
}

// Silence: the waveform styles' level lines lie on the edge between two
// rows at scale 1 (the strip's middle), as the mirror's spine does at any
// time. Each is drawn on one row in its full colour rather than on two by
// halves.
TEST(ThinLine, ALevelLineOnTheEdgeBetweenTwoRowsIsDrawnOnOne)
{
    for (const VisualizerMode mode : {VisualizerMode::lineWave, VisualizerMode::doubleScope}) {
        std::unique_ptr<Scene> scene = makeScene(mode);
        scene->setSize(strip);
        scene->setLineThickness(0.05);
        scene->setColors({QColor(255, 255, 255), QColor(255, 255, 255)});
        scene->present();
        scene->updateWaveform(std::vector<float>(1024, 0.0f));
        scene->update(0);
        const QImage one = ScenePixels(*scene, 1.0).image();
        const QImage two = ScenePixels(*scene, 2.0).image();
        const auto rowPeak = [](const QImage &image, int y) { return brightest(image.pixel(image.width() / 3, y)); };
        // At scale 2 the line covers row 30 whole.
        const double atTwo = rowPeak(two, 30);
        ASSERT_GT(atTwo, 0) << visualizer_mode::rawValue(mode).toStdString();
        EXPECT_NEAR(std::max(rowPeak(one, 14), rowPeak(one, 15)), atTwo, 2) << visualizer_mode::rawValue(mode).toStdString();
        EXPECT_EQ(std::min(rowPeak(one, 14), rowPeak(one, 15)), rowPeak(one, 13)) << visualizer_mode::rawValue(mode).toStdString();
    }
}

} // namespace
