// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/pixelblend.h"
#include "scenes/blendmode.h"

#include <QRgb>

#include <array>
#include <cstring>

// Premultiplied pixels as planes of their channels, 0..255, as many at
// once as the float vectors F (and the int vectors I) have lanes: the
// passes that blend by fractional coverage work a group of columns at a
// time this way.
template <typename F, typename I>
struct PixelPlanes {
    std::array<F, 4> planes; // blue, green, red, alpha

    explicit PixelPlanes(const QRgb *pixels)
    {
        I packed;
        std::memcpy(&packed, pixels, sizeof packed);
        unpack(packed);
    }
    // Every one the same pixel.
    explicit PixelPlanes(QRgb pixel) { unpack(I{} + int(pixel)); }
    void unpack(const I &packed)
    {
        for (unsigned channel = 0; channel < 4; ++channel)
            planes[channel] = __builtin_convertvector((packed >> (8 * channel)) & 0xff, F);
    }
    void store(QRgb *pixels) const
    {
        I packed{};
        for (unsigned channel = 0; channel < 4; ++channel)
            packed |= __builtin_convertvector(planes[channel] + 0.5f, I) << (8 * channel);
        std::memcpy(pixels, &packed, sizeof packed);
    }

    // paint (planes already weighted by the coverage) composited over these pixels.
    void blend(const std::array<F, 4> &paint, const F &coverage, BlendMode mode)
    {
        switch (mode) {
        case BlendMode::alpha: {
            const F keep = 1.0f - paint[pixel_blend::alphaLane] * (1.0f / 255.0f);
            for (std::size_t channel = 0; channel < 4; ++channel)
                planes[channel] = paint[channel] + planes[channel] * keep;
            break;
        }
        case BlendMode::add:
            for (std::size_t channel = 0; channel < 4; ++channel) {
                const F sum = paint[channel] + planes[channel];
                planes[channel] = sum > 255.0f ? 255.0f : sum;
            }
            break;
        case BlendMode::replace: {
            const F keep = 1.0f - coverage;
            for (std::size_t channel = 0; channel < 4; ++channel)
                planes[channel] = paint[channel] + planes[channel] * keep;
            break;
        }
        }
    }
};

// Coverage of a pixel above this counts as whole, below 1 - this as none.
inline constexpr float wholeCoverage = 1.0f - 1.0f / 512.0f;
inline constexpr float leastCoverage = 1.0f / 512.0f;
