// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/dotfill.h"

#include "render/devicemapping.h"
#include "render/pixelloop.h"

#include <algorithm>
#include <cmath>

using pixel_blend::Channels;

// Visits only the rows and columns within radius + 0.5 of the centre, clipped to target, and sorts
// pixels by squared distance into outside, whole and rim.
SONOLUME_PIXEL_LOOP void fillDot(QImage &target, QPointF centre, double radius, const Paint &paint)
{
    // A NaN centre would pass through the clamp in touchedRange and reach a conversion to int,
    // which is undefined.
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()) || target.isNull())
        return;
    const double reach = radius + 0.5;
    const auto [firstRow, endRow] = touchedRange(centre.y(), reach, target.height());
    // Pixels nearer than reach - 1 are covered whole: no square root for them.
    const auto reach2 = float(reach * reach);
    // For radius 3, reach is 3.5 and whole2 is 6.25: centres within 2.5 are whole. The -1 lets no
    // pixel count as whole.
    const float whole2 = reach > 1.0 ? float((reach - 1.0) * (reach - 1.0)) : -1.0f;
    const Channels colour = pixel_blend::channelsOf(paint.color) * float(paint.alpha);
    // Rounded once for all whole pixels; the rim weighs the unrounded channels.
    const QRgb wholeColour = pixel_blend::pixelOf(colour);
    const auto cx = float(centre.x()), cy = float(centre.y());
    uchar *const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    for (int y = firstRow; y < endRow; ++y) {
        auto *pixels = reinterpret_cast<QRgb *>(bits + y * bytesPerLine);
        const float dy = float(y) + 0.5f - cy;
        // Only the columns of this row's chord through the dot.
        const double chord = std::sqrt(std::max(reach * reach - double(dy) * double(dy), 0.0));
        const auto [firstColumn, endColumn] = touchedRange(centre.x(), chord, target.width());
        for (int x = firstColumn; x < endColumn; ++x) {
            const float dx = float(x) + 0.5f - cx;
            const float d2 = dx * dx + dy * dy;
            // Column ranges round outwards, so an end pixel's centre can lie beyond reach.
            if (d2 >= reach2)
                continue;
            if (d2 <= whole2) {
                pixels[x] = pixel_blend::blend(wholeColour, pixels[x], paint.blendMode);
                continue;
            }
            // For radius 3, a centre 3.25 away gets 0.25.
            const float coverage = std::min(float(reach) - std::sqrt(d2), 1.0f);
            pixels[x] = pixel_blend::blendPart(colour, coverage, pixels[x], paint.blendMode);
        }
    }
}
