#include "render/rectanglefill.h"

#include "render/devicemapping.h"
#include "render/pixelloop.h"
#include "render/pixelplanes.h"

#include <algorithm>
#include <cmath>

using pixel_blend::Channels;

namespace {

// How much of the pixel [index, index + 1] lies within [from, to].
float overlap(int index, double from, double to)
{
    return float(std::clamp(std::min(to, index + 1.0) - std::max(from, double(index)), 0.0, 1.0));
}

} // namespace

SONOLUME_PIXEL_LOOP void RectangleFill::byArea(QImage &target, const QRectF &rect, const Paint &paint)
{
    if (target.isNull() || !isFinite(rect))
        return;
    const auto [left, right] = touchedRange((rect.left() + rect.right()) / 2, rect.width() / 2, target.width());
    const auto [top, bottom] = touchedRange((rect.top() + rect.bottom()) / 2, rect.height() / 2, target.height());
    if (left >= right || top >= bottom)
        return;
    // Columns left .. right - 1: the first and the last may be covered in
    // part, those between whole.
    const float firstShare = overlap(left, rect.left(), rect.right());
    const float lastShare = overlap(right - 1, rect.left(), rect.right());
    const int wholeFrom = firstShare > wholeCoverage ? left : left + 1;
    const int wholeTo = std::max(lastShare > wholeCoverage ? right : right - 1, wholeFrom);
    const Channels colour = paint.at(rect, 0.5, 0.5);
    const QRgb wholeColour = pixel_blend::pixelOf(colour);
    uchar *const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    for (int y = top; y < bottom; ++y) {
        auto *pixels = reinterpret_cast<QRgb *>(bits + y * bytesPerLine);
        const float rowShare = overlap(y, rect.top(), rect.bottom());
        const auto blendPartly = [&](int x, float covered) {
            if (covered >= leastCoverage)
                pixels[x] = pixel_blend::blendPart(colour, covered, pixels[x], paint.blendMode);
        };
        if (wholeFrom > left)
            blendPartly(left, rowShare * firstShare);
        if (rowShare > wholeCoverage)
            pixel_blend::blendRun(pixels + wholeFrom, wholeTo - wholeFrom, wholeColour, paint.blendMode);
        else
            for (int x = wholeFrom; x < wholeTo; ++x)
                blendPartly(x, rowShare);
        if (wholeTo < right)
            blendPartly(right - 1, rowShare * lastShare);
    }
}

SONOLUME_PIXEL_LOOP void RectangleFill::byCentres(QImage &target, const QRectF &rect, const Paint &paint)
{
    const QRect pixels = pixelsCentredIn(rect, target.size());
    if (pixels.isEmpty())
        return;
    const bool alongRow = paint.variesAlongRow();
    const auto width = std::size_t(pixels.width());
    if (alongRow) {
        m_columnPaints.resize(width);
        for (std::size_t x = 0; x < width; ++x)
            m_columnPaints[x] = paint.at(rect, pixels.left() + double(x) + 0.5, 0.5);
    }
    // Replacing by less than the whole colour keeps the rest of what lies
    // beneath: that, and paint along the row, blend pixel by pixel.
    const bool byPixel = alongRow || (paint.blendMode == BlendMode::replace && paint.alpha < 1.0);
    const auto alpha = float(paint.alpha);
    const auto alpha255 = unsigned(std::lround(paint.alpha * 255));
    uchar *const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(bits + y * bytesPerLine) + pixels.left();
        if (!byPixel) {
            const QRgb sample = paint.sampleAt(rect, 0.5, y + 0.5);
            pixel_blend::blendRun(line, pixels.width(), alpha255 == 255 ? sample : pixel_blend::scaled255(sample, alpha255),
                                  paint.blendMode);
            continue;
        }
        const Channels rowPaint = alongRow ? Channels{} : paint.at(rect, 0.5, y + 0.5);
        for (std::size_t x = 0; x < width; ++x) {
            const Channels colour = alongRow ? m_columnPaints[x] : rowPaint;
            line[x] = pixel_blend::pixelOf(pixel_blend::blend(colour, pixel_blend::channelsOf(line[x]), alpha, paint.blendMode));
        }
    }
}
