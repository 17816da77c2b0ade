// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/texture.h"
#include "settings/codablecolor.h"

#include <memory>

// The colour pairs a scene falls back to when its colour list is empty.
namespace default_colors {

// Orange-red to lime: the bar, block, dot, mountain, meter and scope styles.
ColorList standard();
// Cyan to violet: the line wave.
ColorList lineWave();

// colors, or defaults when colors is empty.
const ColorList &orDefault(const ColorList &colors, const ColorList &defaults);

} // namespace default_colors

// The image a gradient texture is drawn into: its size in points and the
// direction in which the colours run.
struct GradientTextureVariant {
    int width;
    int height;
    bool vertical; // first colour at the bottom edge; otherwise at the left edge

    // 2 x 256, first colour at the bottom, last at the top.
    static GradientTextureVariant verticalStrip() { return {2, 256, true}; }
    // 256 x 2, first colour at the left, last at the right.
    static GradientTextureVariant horizontalStrip() { return {256, 2, false}; }
    // As horizontal, as wide as the scene (at least 1 point).
    static GradientTextureVariant meter(double sceneWidth);
};

// The gradient of colors (or of defaults when colors is empty), evenly
// spread over the whole texture in the variant's direction. A list of fewer
// than two colours makes no gradient: the texture stays transparent. Made
// anew on every call; scenes call it on every recolour.
std::shared_ptr<const Texture> makeGradientTexture(const ColorList &colors, const ColorList &defaults,
                                                   GradientTextureVariant variant);
