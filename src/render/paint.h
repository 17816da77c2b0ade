// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/pixelblend.h"
#include "scenes/blendmode.h"
#include "scenes/shader.h"

#include <QRectF>
#include <QRgb>

// What a pass paints with: a colour or a shader's ramp, through the node's
// alpha and blend mode.
struct Paint {
    const Shader *shader; // colours by the pixel's place in the extent; null: color
    QRgb color;           // premultiplied, used without a shader
    double alpha;
    BlendMode blendMode;

    // The colour at the pixel centre (cx, cy) of extent (device pixels, y
    // down), premultiplied, before the alpha: the shader's ramp at the
    // pixel's place along its axis (0.5 where the extent is flat).
    // Inline: the rectangle and coverage passes take one a row.
    QRgb sampleAt(const QRectF &extent, double cx, double cy) const
    {
        if (!shader)
            return color;
        if (shader->axis() == Shader::Axis::x)
            return shader->rampAt(extent.width() > 0 ? (cx - extent.left()) / extent.width() : 0.5);
        return shader->rampAt(extent.height() > 0 ? (extent.bottom() - cy) / extent.height() : 0.5);
    }
    // The same, weighted by the alpha, as channels.
    pixel_blend::Channels at(const QRectF &extent, double cx, double cy) const
    {
        return pixel_blend::channelsOf(sampleAt(extent, cx, cy)) * float(alpha);
    }
    // Whether every colour it paints is opaque (before the alpha).
    bool isOpaque() const { return shader ? shader->isOpaque() : qAlpha(color) == 255; }
    // Whether the colour changes from column to column of a row.
    bool variesAlongRow() const { return shader && shader->axis() == Shader::Axis::x; }
};
