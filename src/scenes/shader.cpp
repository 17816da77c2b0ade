// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/shader.h"

#include <algorithm>
#include <cmath>

namespace {

Shader::Axis axisOf(ShaderProgram program)
{
    return program == ShaderProgram::horizontalGradient ? Shader::Axis::x : Shader::Axis::y;
}

} // namespace

// The gradient must not be null, because the ramp is sampled from it here. The body relies on the
// program and gradient members being set already.
Shader::Shader(ShaderProgram program, std::shared_ptr<const Texture> gradient)
    : m_program(program), m_axis(axisOf(program)), m_gradient(std::move(gradient))
{
    const bool alongX = m_axis == Axis::x;
    m_samples.reserve(rampSize);
    const auto colorAlong = [this, alongX](double coordinate) {
        // The other coordinate is held at 0.5, since no program's colour depends on it.
        const QVector4D c = colorAt(alongX ? QPointF(coordinate, 0.5) : QPointF(0.5, coordinate));
        return qRgba(int(std::lround(std::clamp(c.x(), 0.0f, 1.0f) * 255)),
                     int(std::lround(std::clamp(c.y(), 0.0f, 1.0f) * 255)),
                     int(std::lround(std::clamp(c.z(), 0.0f, 1.0f) * 255)),
                     int(std::lround(std::clamp(c.w(), 0.0f, 1.0f) * 255)));
    };
    // Samples sit at step centres: the first at 0.5/1024, the last at 1023.5/1024.
    for (int i = 0; i < rampSize; ++i)
        m_samples.push_back(qPremultiply(colorAlong((i + 0.5) / rampSize)));
    m_opaque = std::all_of(m_samples.begin(), m_samples.end(), [](QRgb sample) { return qAlpha(sample) == 255; });
}

QVector4D Shader::colorAt(QPointF texCoord) const
{
    const double x = texCoord.x();
    const double y = texCoord.y();
    switch (m_program) {
    case ShaderProgram::bar:
    case ShaderProgram::verticalGradient:
        // A quarter of the way up, 0.25 becomes 0.125, so the low colours take more of the height.
        return m_gradient->sample(0.5, std::pow(y, 1.5));
    case ShaderProgram::horizontalGradient:
        return m_gradient->sample(x, 0.5);
    case ShaderProgram::mirrored:
        // The middle (y = 0.5) gives 0, the gradient's low end; both edges give 1.
        return m_gradient->sample(0.5, std::pow(std::abs(y * 2.0 - 1.0), 0.65));
    case ShaderProgram::fadingFill: {
        const double t = std::pow(y, 1.4);
        // Only alpha is scaled, from 0.1 at the bottom to 1 at the top.
        return m_gradient->sample(0.5, t) * QVector4D(1, 1, 1, float(t * 0.9 + 0.1));
    }
    }
    return {};
}
