// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/texturestretcher.h"

#include "render/pixelblend.h"
#include "render/pixelloop.h"
#include "render/devicemapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr unsigned fullWeight = 256;

// The per-pixel mix over the whole strip is the hot loop of the pixel
// styles: four pixels at a time.
using pixel_blend::Bytes;
using pixel_blend::lanes;
using pixel_blend::Words;
using Quad = pixel_blend::Pixels;

// x * (256 - b) / 256 + y * b / 256, channel by channel, with a weight
// per channel. Inlined into each copy of the loops that use it: a call from
// the wide copy would pass the 32-byte weights differently from how a plain
// copy of this function takes them.
[[gnu::always_inline]] inline Bytes mixed(Bytes x, Bytes y, Words b)
{
    const Words a = static_cast<unsigned short>(fullWeight) - b;
    const Words sum = __builtin_convertvector(x, Words) * a + __builtin_convertvector(y, Words) * b;
    return __builtin_convertvector(sum >> 8, Bytes);
}

// The premultiplied ARGB32 pixels of four straight RGBA texels.
inline Bytes premultipliedFromRgba(Bytes rgba)
{
    const Words channels = __builtin_convertvector(rgba, Words);
    // Memory order of ARGB32 is blue, green, red, alpha; alpha itself is multiplied by 255.
    const Words swapped = __builtin_shufflevector(channels, channels, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    const Words opaque{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    const Words alpha = __builtin_shufflevector(channels, opaque, 3, 3, 3, 19, 7, 7, 7, 23, 11, 11, 11, 27, 15, 15, 15, 31);
    Words product = swapped * alpha + 0x80;
    product = (product + (product >> 8)) >> 8;
    return __builtin_convertvector(product, Bytes);
}

inline QRgb mixed(QRgb x, QRgb y, unsigned b)
{
    const unsigned a = fullWeight - b;
    const unsigned redBlue = (((x & 0xff00ff) * a + (y & 0xff00ff) * b) >> 8) & 0xff00ff;
    const unsigned alphaGreen = (((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b) & 0xff00ff00;
    return redBlue | alphaGreen;
}

// Each 8-bit channel of x times a / 256.
inline QRgb scaled(QRgb x, unsigned a)
{
    const unsigned redBlue = ((x & 0xff00ff) * a >> 8) & 0xff00ff;
    const unsigned alphaGreen = ((x >> 8) & 0xff00ff) * a & 0xff00ff00;
    return redBlue | alphaGreen;
}

} // namespace

void TextureStretcher::makeTaps(std::vector<Tap> &taps, double origin, double length, int firstPixel, int pixels,
                                int texels, TextureFiltering filtering)
{
    taps.resize(std::size_t(pixels));
    for (int i = 0; i < pixels; ++i) {
        // The pixel centre's place along the texture, in texels.
        const double along = (firstPixel + i + 0.5 - origin) / length * texels;
        Tap &tap = taps[std::size_t(i)];
        if (filtering == TextureFiltering::nearest) {
            tap.first = tap.second = std::clamp(int(std::floor(along)), 0, texels - 1);
            tap.weight = 0;
            continue;
        }
        const double centre = along - 0.5;
        const double below = std::floor(centre);
        tap.first = std::clamp(int(below), 0, texels - 1);
        tap.second = std::clamp(int(below) + 1, 0, texels - 1);
        tap.weight = unsigned((centre - below) * fullWeight + 0.5);
    }
}

const TextureStretcher::Taps &TextureStretcher::tapsFor(const Geometry &geometry)
{
    if (m_taps.geometry == geometry)
        return m_taps;
    m_taps.geometry = geometry;
    const Geometry &g = geometry;
    makeTaps(m_taps.columns, g.rect.left(), g.rect.width(), g.pixels.left(), g.pixels.width(), g.texelsWide,
             g.filtering);
    // Counted up from rect's bottom edge, as the texture's rows are.
    makeTaps(m_taps.rows, g.targetHeight - g.rect.bottom(), g.rect.height(), g.targetHeight - g.pixels.bottom() - 1,
             g.pixels.height(), g.texelRows, g.filtering);
    const std::size_t wholeGroups = m_taps.columns.size() / lanes;
    m_taps.columnWeights.resize(wholeGroups * lanes * 4);
    for (std::size_t column = 0; column < wholeGroups * lanes; ++column)
        std::fill_n(m_taps.columnWeights.begin() + std::ptrdiff_t(4 * column), 4,
                    static_cast<unsigned short>(m_taps.columns[column].weight));
    return m_taps;
}

SONOLUME_PIXEL_LOOP void TextureStretcher::convert(const Texture &texture)
{
    const std::span<const uchar> data = texture.data();
    const std::size_t count = data.size() / 4;
    m_texels.resize(count);
    Quad opaque = Quad{} + 0xff000000u;
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        Quad rgba;
        std::memcpy(&rgba, data.data() + 4 * i, sizeof rgba);
        opaque &= rgba;
        // The pixel styles paint opaque texels and leave the others all
        // zero: such texels only trade the places of red and blue.
        const Quad plain = (rgba >> 24 == 255u) | (rgba == 0u);
        const Quad argb = plain[0] && plain[1] && plain[2] && plain[3]
                              ? (rgba & 0xff00ff00u) | ((rgba >> 16) & 0xffu) | ((rgba & 0xffu) << 16)
                              : Quad(premultipliedFromRgba(Bytes(rgba)));
        std::memcpy(m_texels.data() + i, &argb, sizeof argb);
    }
    m_opaque = (opaque[0] & opaque[1] & opaque[2] & opaque[3]) == 0xff000000u;
    for (; i < count; ++i) {
        const uchar *p = data.data() + 4 * i;
        m_texels[i] = qPremultiply(qRgba(p[0], p[1], p[2], p[3]));
        m_opaque = m_opaque && p[3] == 255;
    }
}

SONOLUME_PIXEL_LOOP void TextureStretcher::stretchRows(const Taps &taps, int texelsWide, int texelRows)
{
    const std::size_t columns = taps.columns.size();
    m_stretched.resize(columns * std::size_t(texelRows));
    for (int row = 0; row < texelRows; ++row) {
        const QRgb *texels = m_texels.data() + std::size_t(row) * std::size_t(texelsWide);
        QRgb *out = m_stretched.data() + std::size_t(row) * columns;
        std::size_t i = 0;
        for (; i + lanes <= columns; i += lanes) {
            // Gathered in registers: through memory, four stores and one wide load stall.
            const Tap *tap = taps.columns.data() + i;
            const Quad first{texels[tap[0].first], texels[tap[1].first], texels[tap[2].first], texels[tap[3].first]};
            const Quad second{texels[tap[0].second], texels[tap[1].second], texels[tap[2].second],
                              texels[tap[3].second]};
            Words weights;
            std::memcpy(&weights, taps.columnWeights.data() + 4 * i, sizeof weights);
            const Bytes mix = mixed(Bytes(first), Bytes(second), weights);
            std::memcpy(out + i, &mix, sizeof mix);
        }
        for (; i < columns; ++i) {
            const Tap &tap = taps.columns[i];
            out[i] = mixed(texels[tap.first], texels[tap.second], tap.weight);
        }
    }
}

SONOLUME_PIXEL_LOOP void TextureStretcher::blendLine(const Taps &taps, QRgb *destination, const QRgb *lower, const QRgb *upper,
                                 unsigned weight, unsigned alpha, BlendMode blendMode) const
{
    const std::size_t count = taps.columns.size();
    // An opaque source laid over by the node's alpha keeps that much less of
    // what lies beneath: the same as replacing by that share, in one mix.
    if (blendMode == BlendMode::alpha && m_opaque)
        blendMode = BlendMode::replace;
    if (blendMode == BlendMode::replace && alpha == fullWeight && weight == 0) {
        std::memcpy(destination, lower, count * sizeof(QRgb)); // nearest filtering: whole rows
        return;
    }
    const Words rowWeight = Words{} + static_cast<unsigned short>(weight);
    const Words alphaWeight = Words{} + static_cast<unsigned short>(alpha);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        Quad source, below;
        std::memcpy(&source, lower + i, sizeof source);
        if (weight != 0) {
            Quad above;
            std::memcpy(&above, upper + i, sizeof above);
            source = Quad(mixed(Bytes(source), Bytes(above), rowWeight));
        }
        std::memcpy(&below, destination + i, sizeof below);
        Quad out;
        if (blendMode == BlendMode::replace)
            out = alpha == fullWeight ? source : Quad(mixed(Bytes(below), Bytes(source), alphaWeight));
        else
            out = pixel_blend::blend(alpha == fullWeight ? source : pixel_blend::scaled(source, static_cast<unsigned short>(alpha)),
                                     below, blendMode);
        std::memcpy(destination + i, &out, sizeof out);
    }
    for (; i < count; ++i) {
        const QRgb source = mixed(lower[i], upper[i], weight);
        destination[i] = blendMode == BlendMode::replace
                             ? mixed(destination[i], source, alpha)
                             : pixel_blend::blend(scaled(source, alpha), destination[i], blendMode);
    }
}

void TextureStretcher::draw(QImage &target, const Texture &texture, const QRectF &rect, double alpha,
                            BlendMode blendMode)
{
    const QRect pixels = pixelsCentredIn(rect, target.size());
    if (pixels.isEmpty() || alpha <= 0)
        return;
    const int left = pixels.left();
    const int top = pixels.top();
    const int bottom = top + pixels.height();

    convert(texture);
    const Taps &taps = tapsFor({rect, pixels, texture.width(), texture.height(), texture.filteringMode, target.height()});
    stretchRows(taps, texture.width(), texture.height());

    const unsigned weightOfAlpha = unsigned(std::min(alpha, 1.0) * fullWeight + 0.5);
    const std::size_t columns = taps.columns.size();
    for (int y = top; y < bottom; ++y) {
        const Tap &tap = taps.rows[std::size_t(bottom - 1 - y)];
        auto *line = reinterpret_cast<QRgb *>(target.scanLine(y)) + left;
        blendLine(taps, line, m_stretched.data() + std::size_t(tap.first) * columns,
                  m_stretched.data() + std::size_t(tap.second) * columns, tap.weight, weightOfAlpha, blendMode);
    }
}
