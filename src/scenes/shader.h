// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scenes/texture.h"

#include <QPointF>
#include <QRgb>
#include <QVector4D>

#include <memory>
#include <span>
#include <vector>

// The fragment programs the scenes colour their nodes with. Each maps the
// fragment's place in the node (texCoord: 0..1 from the left and from the
// bottom edge of the node's extent) to a sample of the gradient texture
// bound as u_gradient:
//
//   bar, verticalGradient   t = pow(v_tex_coord.y, 1.5); texture2D(u_gradient, vec2(0.5, t))
//                           (the same colour: the power > 1 keeps the base dark
//                            and concentrates the bright colours at the tips)
//   horizontalGradient      texture2D(u_gradient, vec2(v_tex_coord.x, 0.5))
//   mirrored                t = pow(abs(v_tex_coord.y * 2.0 - 1.0), 0.65); texture2D(u_gradient, vec2(0.5, t))
//   fadingFill              t = pow(v_tex_coord.y, 1.4);
//                           texture2D(u_gradient, vec2(0.5, t)) * vec4(1.0, 1.0, 1.0, t * 0.9 + 0.1)
enum class ShaderProgram {
    bar,
    verticalGradient,
    horizontalGradient,
    mirrored,
    fadingFill,
};

// A fragment program with its u_gradient texture. Every program depends on
// one coordinate only, so the shader also keeps a fine ramp of its colours
// along that coordinate, which the renderer samples per pixel instead of
// running the program. Made on recolour, shared by the nodes that use it,
// never changed.
class Shader {
public:
    enum class Axis { x, y };
    static constexpr int rampSize = 1024;

    Shader(ShaderProgram program, std::shared_ptr<const Texture> gradient);

    ShaderProgram program() const { return m_program; }
    Axis axis() const { return m_axis; }

    // Exactly what the program computes at texCoord: red, green, blue, alpha
    // in 0..1, straight alpha.
    QVector4D colorAt(QPointF texCoord) const;

    // rampSize premultiplied ARGB32 samples at the centres of rampSize equal
    // steps of the axis coordinate, first step first.
    std::span<const QRgb> ramp() const { return m_samples; }
    // The ramp sample for a coordinate along the axis (clamped to 0..1).
    QRgb rampAt(double coordinate) const
    {
        const double step = coordinate * rampSize;
        return m_samples[step <= 0 ? 0 : step >= rampSize - 1 ? rampSize - 1 : std::size_t(step)];
    }
    // Whether every sample of the ramp is opaque.
    bool isOpaque() const { return m_opaque; }

private:
    ShaderProgram m_program;
    Axis m_axis;
    std::shared_ptr<const Texture> m_gradient;
    std::vector<QRgb> m_samples;
    bool m_opaque = false;
};
