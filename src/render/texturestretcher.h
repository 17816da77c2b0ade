// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/blendmode.h"
#include "scenes/texture.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QRgb>

#include <vector>

// Draws a texture stretched over a rectangle of the target the way a sprite
// shows it: every device pixel whose centre lies in the rectangle takes the
// texture's sample at that centre (Texture::sample: texel centres, edges
// clamped, linear or nearest), through the node's alpha and blend mode.
// Painter-drawn smooth stretching of a small picture over the whole strip
// costs more than a frame; the pixel styles show theirs this way every
// frame, so it works separably in fixed point on memory it keeps.
class TextureStretcher {
public:
    // target must be Format_ARGB32_Premultiplied; rect is in its device
    // pixels (y down), and the texture's first row lands at rect's bottom.
    void draw(QImage &target, const Texture &texture, const QRectF &rect, double alpha, BlendMode blendMode);
    // Whether every texel of the texture last drawn is opaque.
    bool drewOpaqueTexels() const { return m_opaque; }

private:
    // Where a device pixel samples along one axis: two texels and the
    // second one's weight in 0..256.
    struct Tap {
        int first;
        int second;
        unsigned weight;
    };

    // What the taps depend on.
    struct Geometry {
        QRectF rect;
        QRect pixels; // the covered device pixels
        int texelsWide = 0;
        int texelRows = 0;
        TextureFiltering filtering = TextureFiltering::linear;
        int targetHeight = 0;

        friend bool operator==(const Geometry &, const Geometry &) = default;
    };

    // The taps of the last geometry drawn: the same sprite over the same
    // pixels samples the same texels every frame.
    struct Taps {
        Geometry geometry;
        std::vector<Tap> columns;
        // Per 4 columns, each column's weight on all its channels: 16 weights
        // a group, loaded as one vector. Kept as plain numbers: a wide copy
        // of the loops may take a vector in memory to be aligned more
        // strictly than the plain copy allocated it.
        std::vector<unsigned short> columnWeights;
        std::vector<Tap> rows;
    };

    const Taps &tapsFor(const Geometry &geometry);
    static void makeTaps(std::vector<Tap> &taps, double origin, double length, int firstPixel, int pixels,
                         int texels, TextureFiltering filtering);
    void convert(const Texture &texture);
    void stretchRows(const Taps &taps, int texelsWide, int texelRows);
    void blendLine(const Taps &taps, QRgb *destination, const QRgb *lower, const QRgb *upper, unsigned weight,
                   unsigned alpha, BlendMode blendMode) const;

    Taps m_taps;
    std::vector<QRgb> m_texels;    // the texture, premultiplied, first row at the bottom
    bool m_opaque = false;         // every texel is
    std::vector<QRgb> m_stretched; // each texture row stretched over the rectangle's columns
};
