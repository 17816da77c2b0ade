// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/blendmode.h"

#include <QRgb>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Blending of premultiplied ARGB32 pixels in integers, two channels per
// multiply, for the passes that write straight into the target: the
// painter's composition modes for a source that covers a pixel whole.
namespace pixel_blend {

// Four pixels at once through the compiler's portable vector types: as
// pixels, as their sixteen 8-bit channels, and as those channels widened
// to 16 bits so that plain 16-bit multiplies weigh them.
using Pixels = QRgb __attribute__((vector_size(16)));
using Bytes = unsigned char __attribute__((vector_size(16)));
using Words = unsigned short __attribute__((vector_size(32)));
constexpr std::size_t lanes = sizeof(Pixels) / sizeof(QRgb);

// Each channel of x times a / 255, rounded.
inline QRgb scaled255(QRgb x, unsigned a)
{
    unsigned redBlue = (x & 0xff00ff) * a + 0x800080;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    unsigned alphaGreen = ((x >> 8) & 0xff00ff) * a + 0x800080;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff)) & 0xff00ff00;
    return redBlue | alphaGreen;
}

inline QRgb sourceOver(QRgb source, QRgb destination)
{
    return source + scaled255(destination, 255 - qAlpha(source));
}

// Channel by channel, held at 255: two channels per add, a channel that
// carries into the bit above it set to 255.
inline QRgb plus(QRgb source, QRgb destination)
{
    const auto held = [](unsigned sums) { return (sums | (0x1000100u - ((sums >> 8) & 0x10001u))) & 0xff00ffu; };
    const unsigned redBlue = (source & 0xff00ffu) + (destination & 0xff00ffu);
    const unsigned alphaGreen = ((source >> 8) & 0xff00ffu) + ((destination >> 8) & 0xff00ffu);
    return held(redBlue) | held(alphaGreen) << 8;
}

// source, already weighted by the node's alpha, over a pixel it covers whole.
inline QRgb blend(QRgb source, QRgb destination, BlendMode mode)
{
    switch (mode) {
    case BlendMode::alpha:
        return sourceOver(source, destination);
    case BlendMode::add:
        return plus(source, destination);
    case BlendMode::replace:
        return source;
    }
    return source;
}

// source, a colour weighed by weight / 255 (scaled255(colour, weight), with
// weight the node's alpha times the share of the pixel covered), over
// destination; replace overwrites that share of the pixel.
inline QRgb blendWeighed(QRgb source, unsigned weight, QRgb destination, BlendMode mode)
{
    // Each channel's two rounded parts add up to 255 at most: a part of
    // n / 255 rounds up only above one half.
    if (mode == BlendMode::replace)
        return source + scaled255(destination, 255 - weight);
    return blend(source, destination, mode);
}

// The same for four pixels, each with its own source.
inline Pixels blend(Pixels source, Pixels destination, BlendMode mode)
{
    if (mode == BlendMode::replace)
        return source;
    const Words below = __builtin_convertvector(Bytes(destination), Words);
    const Words above = __builtin_convertvector(Bytes(source), Words);
    if (mode == BlendMode::add) {
        const Words sum = below + above;
        return Pixels(__builtin_convertvector(sum > 255 ? Words{} + 255 : sum, Bytes));
    }
    // Each source's alpha (its fourth byte) on all four of its channels.
    const Words alpha = __builtin_shufflevector(above, above, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    Words kept = below * (static_cast<unsigned short>(255) - alpha) + 0x80;
    kept = (kept + (kept >> 8)) >> 8;
    return Pixels(__builtin_convertvector(kept + above, Bytes));
}

// Four pixels covered whole by one source colour.
inline Pixels blend(QRgb source, Pixels destination, BlendMode mode)
{
    return blend(Pixels{} + source, destination, mode);
}

// Each channel of four pixels times a / 256.
inline Pixels scaled(Pixels x, unsigned short a)
{
    return Pixels(__builtin_convertvector(__builtin_convertvector(Bytes(x), Words) * a >> 8, Bytes));
}

// A premultiplied pixel as four floats 0..255 in the order of its bytes in
// memory (blue, green, red, alpha), for blending by fractional coverage.
using Channels = float __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little, "ARGB32 keeps alpha in its last byte");
constexpr int alphaLane = 3;

inline Channels channelsOf(QRgb pixel)
{
    using Bytes4 = unsigned char __attribute__((vector_size(4)));
    Bytes4 bytes;
    std::memcpy(&bytes, &pixel, sizeof bytes);
    return __builtin_convertvector(bytes, Channels);
}

// Rounded to the nearest 8-bit value.
inline QRgb pixelOf(Channels channels)
{
    using Ints = int __attribute__((vector_size(16)));
    const Ints rounded = __builtin_convertvector(channels + 0.5f, Ints);
    return QRgb(rounded[0] | rounded[1] << 8 | rounded[2] << 16 | rounded[3] << 24);
}

// source, already weighted by the node's alpha and the coverage, over
// destination; replace overwrites the covered part of the pixel.
inline Channels blend(Channels source, Channels destination, float coverage, BlendMode mode)
{
    switch (mode) {
    case BlendMode::alpha:
        return source + destination * (1.0f - source[alphaLane] * (1.0f / 255.0f));
    case BlendMode::add: {
        const Channels sum = source + destination;
        return sum > 255.0f ? 255.0f : sum;
    }
    case BlendMode::replace:
        return source + destination * (1.0f - coverage);
    }
    return source;
}

// paint, weighted by the share covered, over a pixel it covers in part.
inline QRgb blendPart(Channels paint, float covered, QRgb below, BlendMode mode)
{
    return pixelOf(blend(paint * covered, channelsOf(below), covered, mode));
}

// count pixels from pixels on, covered whole by one colour, four at a time.
// Inlined, so that a pass built for wider vectors blends with its own copy.
[[gnu::always_inline]] inline void blendRun(QRgb *pixels, int count, QRgb color, BlendMode mode)
{
    // An opaque colour covers what lies beneath.
    if (mode == BlendMode::replace || (mode == BlendMode::alpha && qAlpha(color) == 255)) {
        std::fill_n(pixels, count, color);
        return;
    }
    int x = 0;
    // What lies beneath a run is often the same from one four to the next
    // (a fill drawn before): the same four pixels blend to the same result.
    Pixels before{}, after = blend(color, before, mode);
    for (; x + int(lanes) <= count; x += int(lanes)) {
        Pixels four;
        std::memcpy(&four, pixels + x, sizeof four);
        const Pixels same = four == before;
        std::uint64_t halves[2];
        std::memcpy(halves, &same, sizeof halves);
        if ((halves[0] & halves[1]) != ~std::uint64_t(0)) {
            before = four;
            after = blend(color, four, mode);
        }
        std::memcpy(pixels + x, &after, sizeof after);
    }
    for (; x < count; ++x)
        pixels[x] = blend(color, pixels[x], mode);
}

} // namespace pixel_blend
