// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QVector4D>

#include <span>

enum class TextureFiltering {
    nearest, // each pixel shows the texel it falls in
    linear,  // bilinear interpolation between neighbouring texels
};

// A picture stretched over a sprite or sampled by a shader. Pixels are
// 4 bytes each (red, green, blue, alpha, not premultiplied) and the first
// row of the data is the bottom row of the picture as shown, so scenes can
// fill it in scene coordinates (y up). Pixel scenes write into data() in
// place every frame; nothing is allocated after construction.
class Texture {
public:
    // A transparent texture of width x height pixels (at least 1 x 1).
    Texture(int width, int height);
    // The image's pixels, its top row shown at the top.
    static Texture fromImage(const QImage &image);

    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }

    // Row-major RGBA bytes, bottom row first.
    std::span<uchar> data();
    std::span<const uchar> data() const;

    // What a fragment program's texture2D() returns at (u, v), both 0..1 from
    // the left and the bottom edge: texel centres at (i + 0.5) / size, clamped
    // to the edge, interpolated according to the filtering mode. Components
    // 0..1, straight alpha.
    QVector4D sample(double u, double v) const;

    TextureFiltering filteringMode = TextureFiltering::linear;

    // The pixels as an image whose row 0 is the bottom row; drawing code flips it.
    const QImage &image() const { return m_image; }

private:
    explicit Texture(QImage image);
    QVector4D texel(int x, int y) const;

    QImage m_image;
};
