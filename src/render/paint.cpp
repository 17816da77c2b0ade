/*
 * Turns a pixel centre into a place along the shader's ramp, 0 at the extent's left or bottom.
 */
#include "render/paint.h"

QRgb Paint::sampleAt(const QRectF &extent, double cx, double cy) const
{
    if (!shader)
        return color;
    if (shader->axis() == Shader::Axis::x)
        return shader->rampAt(extent.width() > 0 ? (cx - extent.left()) / extent.width() : 0.5);
    return shader->rampAt(extent.height() > 0 ? (extent.bottom() - cy) / extent.height() : 0.5);
}
