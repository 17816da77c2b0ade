// SPDX-License-Identifier: GPL-3.0-or-later
// Stretching a texture over part of the target: every covered pixel shows
// the texture's own sample at its centre, blended as the node asks, and no
// pixel outside the rectangle changes.

#include "render/texturestretcher.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cmath>
#include <random>

namespace {

constexpr QRgb background = 0xff204060;

Texture randomTexture(int width, int height, bool opaque, unsigned seed)
{
    Texture texture(width, height);
    std::mt19937 random(seed);
    for (uchar &byte : texture.data())
        byte = uchar(random() & 0xff);
    if (opaque) {
        for (std::size_t i = 3; i < texture.data().size(); i += 4)
            texture.data()[i] = 255;
    }
    return texture;
}

// What the node's blend mode makes of the expected source colour (straight
// components 0..1) over the background, as premultiplied 0..255 components.
std::array<double, 4> expected(const QVector4D &sample, double alpha, BlendMode mode)
{
    const double a = sample.w() * alpha;
    const std::array<double, 4> source{sample.x() * a * 255, sample.y() * a * 255, sample.z() * a * 255, a * 255};
    const std::array<double, 4> below{double(qRed(background)), double(qGreen(background)), double(qBlue(background)), 255};
    std::array<double, 4> out{};
    for (std::size_t c = 0; c < 4; ++c) {
        switch (mode) {
        case BlendMode::replace:
            out[c] = source[c] / alpha * alpha + below[c] * (1 - alpha);
            break;
        case BlendMode::alpha:
            out[c] = source[c] + below[c] * (1 - a);
            break;
        case BlendMode::add:
            out[c] = std::min(source[c] + below[c], 255.0);
            break;
        }
    }
    return out;
}

struct Case {
    const char *name;
    TextureFiltering filtering;
    BlendMode mode;
    double alpha;
    bool opaque;
};

class Stretching : public ::testing::TestWithParam<Case> {};

TEST_P(Stretching, EveryCoveredPixelShowsTheTexturesSample)
{
    const Case c = GetParam();
    Texture texture = randomTexture(7, 5, c.opaque, 3);
    texture.filteringMode = c.filtering;
    QImage target(80, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(background);
    const QRectF rect(10.3, 5.8, 53.1, 27.4);

    TextureStretcher().draw(target, texture, rect, c.alpha, c.mode);

    int covered = 0;
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            const QRgb pixel = target.pixel(x, y);
            if (!rect.contains(x + 0.5, y + 0.5)) {
                ASSERT_EQ(pixel, background) << x << ", " << y;
                continue;
            }
            ++covered;
            // Texture coordinates from the left and from the bottom edge.
            const double u = (x + 0.5 - rect.left()) / rect.width();
            const double v = (rect.bottom() - (y + 0.5)) / rect.height();
            const std::array<double, 4> want = expected(texture.sample(u, v), c.alpha, c.mode);
            const std::array<int, 4> got{qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel)};
            for (std::size_t k = 0; k < 4; ++k)
                ASSERT_NEAR(got[k], want[k], 3.0) << "channel " << k << " at " << x << ", " << y;
        }
    }
    EXPECT_EQ(covered, 53 * 27);
}

INSTANTIATE_TEST_SUITE_P(
    TextureStretcher, Stretching,
    ::testing::Values(Case{"linearReplace", TextureFiltering::linear, BlendMode::replace, 1.0, true},
                      Case{"nearestReplace", TextureFiltering::nearest, BlendMode::replace, 1.0, false},
                      Case{"linearReplaceHalf", TextureFiltering::linear, BlendMode::replace, 0.5, true},
                      Case{"linearOverHalf", TextureFiltering::linear, BlendMode::alpha, 0.5, true},
                      Case{"nearestOverHalf", TextureFiltering::nearest, BlendMode::alpha, 0.5, false},
                      Case{"linearAdd", TextureFiltering::linear, BlendMode::add, 0.7, true}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Between an opaque and a clear texel the colour keeps its strength and only
// the coverage falls: filtering weighs premultiplied colours, so a clear
// neighbour does not darken the edge of what was painted.
TEST(TextureStretcher, FiltersCoverageNotDarkness)
{
    Texture texture(2, 1);
    const std::array<uchar, 8> texels{255, 0, 0, 255, 0, 0, 0, 0};
    std::copy(texels.begin(), texels.end(), texture.data().begin());
    QImage target(4, 1, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    TextureStretcher().draw(target, texture, QRectF(0, 0, 4, 1), 1.0, BlendMode::replace);
    // Pixel 2's centre lies three quarters of the way from the red texel's centre to the clear one's.
    const QColor edge = QColor::fromRgba(qUnpremultiply(target.pixel(2, 0)));
    EXPECT_NEAR(edge.alpha(), 64, 1);
    EXPECT_NEAR(edge.red(), 255, 2);
}

TEST(TextureStretcher, DrawsNothingOutsideTheTargetOrForAnEmptyRectangle)
{
    Texture texture = randomTexture(3, 3, true, 5);
    QImage target(20, 10, QImage::Format_ARGB32_Premultiplied);
    target.fill(background);
    TextureStretcher stretcher;
    stretcher.draw(target, texture, QRectF(-30, -30, 20, 20), 1.0, BlendMode::replace);
    stretcher.draw(target, texture, QRectF(5, 5, 0.4, 0.4), 1.0, BlendMode::replace);
    stretcher.draw(target, texture, QRectF(0, 0, 20, 10), 0.0, BlendMode::replace);
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x)
            ASSERT_EQ(target.pixel(x, y), background);

    // Larger than the target: clipped to it.
    stretcher.draw(target, texture, QRectF(-100, -100, 300, 300), 1.0, BlendMode::replace);
    EXPECT_NE(target.pixel(0, 0), background);
    EXPECT_NE(target.pixel(19, 9), background);
}

} // namespace
