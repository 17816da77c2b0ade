// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/texture.h"

#include <algorithm>
#include <cmath>

// Holds RGBA pixels bottom row first and samples them by fractional position. fromImage() flips an
// ordinary image into that order, and sample() turns u and v into texel indices that texel()
// clamps to the edges.
Texture::Texture(int width, int height) : m_image(std::max(width, 1), std::max(height, 1), QImage::Format_RGBA8888)
{
    m_image.fill(Qt::transparent);
}

Texture::Texture(QImage image) : m_image(std::move(image)) {}

Texture Texture::fromImage(const QImage &image)
{
    if (image.isNull())
        return Texture(1, 1);
    return Texture(image.convertToFormat(QImage::Format_RGBA8888).mirrored(false, true));
}

std::span<uchar> Texture::data()
{
    // bits() detaches the image from copies sharing its pixels, so writes here leave those copies
    // unchanged.
    return {m_image.bits(), std::size_t(m_image.sizeInBytes())};
}

std::span<const uchar> Texture::data() const
{
    return {m_image.constBits(), std::size_t(m_image.sizeInBytes())};
}

QVector4D Texture::texel(int x, int y) const
{
    const uchar *pixel = m_image.constScanLine(std::clamp(y, 0, height() - 1)) + 4 * std::clamp(x, 0, width() - 1);
    return QVector4D(pixel[0], pixel[1], pixel[2], pixel[3]) / 255.0f;
}

QVector4D Texture::sample(double u, double v) const
{
    // Shifts to coordinates where texel centres are whole numbers: at width 4, u = 0.5 gives x =
    // 1.5, which linear filtering blends equally from texels 1 and 2 and nearest takes from texel
    // 2.
    const double x = u * width() - 0.5;
    const double y = v * height() - 0.5;
    if (filteringMode == TextureFiltering::nearest)
        return texel(int(std::floor(x + 0.5)), int(std::floor(y + 0.5)));

    const double x0 = std::floor(x);
    const double y0 = std::floor(y);
    const auto fx = float(x - x0);
    const auto fy = float(y - y0);
    const int ix = int(x0);
    const int iy = int(y0);
    const QVector4D bottom = texel(ix, iy) * (1 - fx) + texel(ix + 1, iy) * fx;
    const QVector4D top = texel(ix, iy + 1) * (1 - fx) + texel(ix + 1, iy + 1) * fx;
    return bottom * (1 - fy) + top * fy;
}
