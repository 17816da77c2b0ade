// SPDX-License-Identifier: GPL-3.0-or-later
// Rectangle fills: every pixel blended by the share of its area inside the
// rectangle, in every blend mode, over a picture that differs from pixel
// to pixel, whole rows, end columns and the partly covered top and bottom rows alike.

#include "render/rectanglefill.h"
#include "scenes/gradienttexture.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// What the fill blends over: something different beneath every pixel, or
// one colour (or clear) with a different pixel here and there (a run
// blends the fours of pixels it has already blended once differently from
// new ones); some of it translucent.
enum class Beneath { everyPixelDiffers, mostlyAlike };

QImage pictureBeneath(QSize size, Beneath kind)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const bool differs = kind == Beneath::everyPixelDiffers || (3 * x + 5 * y) % 7 == 0;
            image.setPixel(x, y, differs ? qPremultiply(qRgba(37 * x % 256, 23 * y % 256, (x * y * 11) % 256, (x + y) % 3 ? 255 : 120))
                                         : y % 2 ? 0 : qPremultiply(qRgba(90, 60, 200, 170)));
        }
    }
    return image;
}

// How much of the pixel [index, index + 1] lies within [from, to], and the middle of that part.
std::pair<double, double> shareOf(int index, double from, double to)
{
    const double low = std::max(from, double(index)), high = std::min(to, index + 1.0);
    return {std::clamp(high - low, 0.0, 1.0), (low + high) / 2};
}

// The pixel by the definition, in floating point: the paint's colour at
// the middle of the covered part, weighed by the node's alpha and the
// share covered. The integer blends round the weight, the weighed colour
// and the blend: two levels at most.
std::array<double, 4> expectedPixel(QRgb below, const QRectF &rect, const Paint &paint, int x, int y)
{
    const auto [across, middleX] = shareOf(x, rect.left(), rect.right());
    const auto [up, middleY] = shareOf(y, rect.top(), rect.bottom());
    const double weight = paint.alpha * across * up;
    const QRgb colour = paint.sampleAt(rect, middleX, middleY);
    const std::array<double, 4> source{qRed(colour) * weight, qGreen(colour) * weight, qBlue(colour) * weight,
                                       qAlpha(colour) * weight};
    const std::array<double, 4> under{double(qRed(below)), double(qGreen(below)), double(qBlue(below)),
                                      double(qAlpha(below))};
    std::array<double, 4> out{};
    for (std::size_t c = 0; c < 4; ++c) {
        switch (paint.blendMode) {
        case BlendMode::alpha:
            out[c] = source[c] + under[c] * (1 - source[3] / 255);
            break;
        case BlendMode::add:
            out[c] = std::min(source[c] + under[c], 255.0);
            break;
        case BlendMode::replace:
            out[c] = source[c] + under[c] * (1 - weight);
            break;
        }
    }
    return out;
}

TEST(RectangleFill, EveryPixelTakesItsShareInEveryBlendMode)
{
    const ColorList redToBlue{QColor(255, 0, 0), QColor(0, 0, 255, 200)};
    const auto across = std::make_shared<Shader>(
        ShaderProgram::horizontalGradient,
        makeGradientTexture(redToBlue, redToBlue, GradientTextureVariant::horizontalStrip()));
    const auto upward = std::make_shared<Shader>(
        ShaderProgram::verticalGradient, makeGradientTexture(redToBlue, redToBlue, GradientTextureVariant::verticalStrip()));
    struct Colouring {
        const char *name;
        const Shader *shader;
        QRgb colour;
    };
    const Colouring colourings[] = {
        {"translucent colour", nullptr, qPremultiply(qRgba(40, 200, 90, 180))},
        {"opaque colour", nullptr, qRgb(250, 120, 10)},
        {"gradient along the rows", across.get(), 0},
        {"gradient up the rectangle", upward.get(), 0},
    };
    // Fractional on every side; within one column; whole pixels; a run
    // shorter than a vector of pixels; partly off the image.
    const std::pair<QRectF, Beneath> cases[] = {
        {{3.3, 2.6, 19.45, 7.8}, Beneath::everyPixelDiffers}, {{3.3, 2.6, 19.45, 7.8}, Beneath::mostlyAlike},
        {{7.2, 1.5, 0.5, 9.25}, Beneath::everyPixelDiffers},  {{2, 3, 17, 6}, Beneath::mostlyAlike},
        {{5.75, 0.4, 3.5, 10.2}, Beneath::everyPixelDiffers}, {{-2.5, -1.3, 9.9, 5.6}, Beneath::mostlyAlike},
    };
    const QSize size(26, 13);
    for (const Colouring &colouring : colourings) {
        for (const BlendMode mode : {BlendMode::alpha, BlendMode::add, BlendMode::replace}) {
            for (const double alpha : {1.0, 0.6}) {
                for (const auto &[rect, kind] : cases) {
                    const Paint paint{colouring.shader, colouring.colour, alpha, mode};
                    const QImage beneath = pictureBeneath(size, kind);
                    QImage image = beneath;
                    RectangleFill().fill(image, rect, paint);
                    SCOPED_TRACE(testing::Message() << colouring.name << ", mode " << int(mode) << ", alpha " << alpha
                                                    << ", rectangle " << rect.x() << " " << rect.y() << " "
                                                    << rect.width() << " " << rect.height());
                    for (int y = 0; y < size.height(); ++y) {
                        for (int x = 0; x < size.width(); ++x) {
                            const std::array<double, 4> expected =
                                expectedPixel(beneath.pixel(x, y), rect, paint, x, y);
                            const QRgb actual = image.pixel(x, y);
                            const std::array<int, 4> channels{qRed(actual), qGreen(actual), qBlue(actual), qAlpha(actual)};
                            for (std::size_t c = 0; c < 4; ++c)
                                ASSERT_NEAR(channels[c], expected[c], 2.0) << "pixel " << x << ", " << y << " channel " << c;
                        }
                    }
                }
            }
        }
    }
}

} // namespace
