// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/gradienttexture.h"

#include "scenes/gradient.h"

#include <algorithm>

namespace default_colors {

ColorList standard()
{
    return {QColor::fromRgbF(0.9f, 0.3f, 0.0f), QColor::fromRgbF(0.5f, 1.0f, 0.1f)};
}

ColorList lineWave()
{
    return {QColor::fromRgbF(0.0f, 0.9f, 1.0f), QColor::fromRgbF(0.6f, 0.1f, 1.0f)};
}

const ColorList &orDefault(const ColorList &colors, const ColorList &defaults)
{
    // The result refers to one of the arguments, so it must not outlive them. A single colour
    // counts as a list and is not replaced.
    return colors.empty() ? defaults : colors;
}

} // namespace default_colors

GradientTextureVariant GradientTextureVariant::meter(double sceneWidth)
{
    // The width is truncated: 640.9 gives 640, and 0.5 is raised to 1.
    return {std::max(int(sceneWidth), 1), 2, false};
}

std::shared_ptr<const Texture> makeGradientTexture(const ColorList &colors, const ColorList &defaults,
                                                   GradientTextureVariant variant)
{
    auto texture = std::make_shared<Texture>(variant.width, variant.height);
    const std::optional<Gradient> gradient = Gradient::make(default_colors::orDefault(colors, defaults));
    // Reached with a one-colour list, since only an empty one takes the defaults.
    if (!gradient)
        return texture;

    // Each pixel shows the gradient at its centre along the gradient's direction.
    const int length = variant.vertical ? variant.height : variant.width;
    std::span<uchar> data = texture->data();
    for (int y = 0; y < texture->height(); ++y) {
        for (int x = 0; x < texture->width(); ++x) {
            const int along = variant.vertical ? y : x;
            // Over a length of 256 the samples run from 0.5 / 256 to 255.5 / 256. The added 0.5
            // makes the byte casts below round: 0.25 becomes 63.75, then 64.25, stored as 64, and
            // 1.0 becomes 255.5, which still fits as 255.
            const QVector4D c = gradient->componentsAt((along + 0.5) / length) * 255.0f + QVector4D(0.5f, 0.5f, 0.5f, 0.5f);
            uchar *pixel = data.data() + 4 * (std::size_t(y) * std::size_t(texture->width()) + std::size_t(x));
            pixel[0] = uchar(c.x());
            pixel[1] = uchar(c.y());
            pixel[2] = uchar(c.z());
            pixel[3] = uchar(c.w());
        }
    }
    return texture;
}
