// SPDX-License-Identifier: GPL-3.0-or-later
// The bar styles at any device pixel ratio, 1 above all (many Linux
// desktops run at 1x): every gap between two bars shows wherever it falls
// on the pixel grid, and a bar narrower than a pixel still shows.

#include "bandstrip.h"
#include "scenepixels.h"

#include "scenes/styles/scenefactory.h"
#include "scenes/styles/visualizerscene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

int brightness(QRgb pixel)
{
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

// The runs of pixels along a device row lit within a tenth of the row's
// brightest: every whole bar of a row is one run, a gap between two bars
// (at most three quarters lit, wherever it falls) parts them.
int litRuns(const QImage &image, int row)
{
    const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(row));
    int brightest = 0;
    for (int x = 0; x < image.width(); ++x)
        brightest = std::max(brightest, brightness(pixels[x]));
    if (brightest == 0)
        return 0;
    int runs = 0;
    bool inRun = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool lit = brightness(pixels[x]) * 10 >= brightest * 9;
        runs += lit && !inRun ? 1 : 0;
        inRun = lit;
    }
    return runs;
}

TEST(BarStyles, EveryGapShowsAtAnyScale)
{
    struct Case {
        VisualizerMode mode;
        float level; // the pulse style's background bars are steady at any level; silence starts no pulse
    };
    const Case cases[] = {
        {VisualizerMode::bars, 1.0f},
        {VisualizerMode::mirrorBars, 1.0f},
        {VisualizerMode::blocks, 1.0f},
        {VisualizerMode::pulse, 0.0f},
    };
    for (const Case &c : cases) {
        for (const double scale : {1.0, 1.25, 2.0}) {
            SCOPED_TRACE(testing::Message() << visualizer_mode::label(c.mode).toStdString() << " at " << scale);
            std::unique_ptr<Scene> scene = makeScene(c.mode);
            scene->setSize(QSizeF(685, 30));
            showSteady(*scene, 80, c.level);
            const ScenePixels pixels(*scene, scale);
            // The row three quarters of a point above the bottom edge, where
            // every one of these styles draws all its bars.
            const int row = int((scene->height() - 0.75) * scale);
            EXPECT_EQ(litRuns(pixels.image(), row), 80);
        }
    }
}

// 2048 bars across the full strip are 0.03 points wide: each lights the
// columns it crosses by the share it covers, so the row holds the light of
// 2048 such slivers, and no band is lost between pixel centres.
TEST(BarStyles, BarsNarrowerThanAPixelLightTheirShare)
{
    const QSizeF fullStrip(1085, 30);
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        VisualizerScene narrow(fullStrip);
        showSteady(narrow, 2048, 1.0f);
        const ScenePixels pixels(narrow, scale);
        // One bar across the strip shows the colour of the row whole.
        VisualizerScene wide(fullStrip);
        showSteady(wide, 1, 1.0f);
        const int row = pixels.image().height() - 2;
        const QRgb whole = ScenePixels(wide, scale).image().pixel(pixels.image().width() / 2, row);
        ASSERT_GT(brightness(whole), 0);

        const double slot = fullStrip.width() / 2048;
        const double barWidth = slot - VisualizerScene::barGap;
        ASSERT_NEAR(narrow.bars()[0]->size.width(), barWidth, 1e-9);
        int unlit = 0;
        for (int band = 0; band < 2048; ++band)
            unlit += brightness(pixels.image().pixel(int((band + 0.5) * slot * scale), row)) == 0 ? 1 : 0;
        EXPECT_EQ(unlit, 0);

        double light = 0;
        for (int x = 0; x < pixels.image().width(); ++x)
            light += brightness(pixels.image().pixel(x, row));
        EXPECT_NEAR(light / (2048 * barWidth * scale * brightness(whole)), 1.0, 0.05);
    }
}

} // namespace
