// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/rectanglefill.h"

#include "render/devicemapping.h"
#include "render/pixelloop.h"
#include "render/pixelplanes.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// How much of the pixel [index, index + 1] lies within [from, to].
float overlap(int index, double from, double to)
{
    return float(std::clamp(std::min(to, index + 1.0) - std::max(from, double(index)), 0.0, 1.0));
}

// The middle of the part of the pixel [index, index + 1] within [from, to]:
// where a pixel on the edge samples the paint, so that the tip of a bar
// shows the tip's colour however little of the pixel it covers.
double middleOf(int index, double from, double to)
{
    return (std::max(from, double(index)) + std::min(to, index + 1.0)) / 2;
}

// The pixels from first to end - 1 along one axis: the first and the last
// may be covered in part, those from wholeFrom to wholeTo - 1 are whole.
struct Span {
    int first;
    int end;
    float firstShare;
    float lastShare;
    int wholeFrom;
    int wholeTo;

    Span(double from, double to, int size)
    {
        std::tie(first, end) = touchedRange((from + to) / 2, (to - from) / 2, size);
        firstShare = overlap(first, from, to);
        lastShare = overlap(end - 1, from, to);
        wholeFrom = firstShare > wholeCoverage ? first : first + 1;
        wholeTo = std::max(lastShare > wholeCoverage ? end : end - 1, wholeFrom);
    }
};

} // namespace

SONOLUME_PIXEL_LOOP void RectangleFill::fill(QImage &target, const QRectF &rect, const Paint &paint)
{
    if (target.isNull() || !isFinite(rect))
        return;
    const Span columns(rect.left(), rect.right(), target.width());
    const auto [top, bottom] = touchedRange((rect.top() + rect.bottom()) / 2, rect.height() / 2, target.height());
    if (columns.first >= columns.end || top >= bottom)
        return;
    const bool alongRow = paint.variesAlongRow();
    if (alongRow) {
        m_columnColours.resize(std::size_t(columns.end - columns.first));
        for (int x = columns.first; x < columns.end; ++x)
            m_columnColours[std::size_t(x - columns.first)] = paint.sampleAt(rect, middleOf(x, rect.left(), rect.right()), 0.5);
    }
    // Blended in integers: the bars of a frame are thousands of runs, each
    // with a partly covered pixel at either end.
    const double alpha255 = paint.alpha * 255;
    const auto wholeWeight = unsigned(std::lround(alpha255));
    // Whole pixels of a row take one run of a colour, unless the colour
    // changes along the row or replacing by less than the whole colour
    // keeps some of what lies beneath.
    const bool runs = !alongRow && !(paint.blendMode == BlendMode::replace && wholeWeight < 255);
    uchar *const bits = target.bits();
    const qsizetype bytesPerLine = target.bytesPerLine();
    // A row's colour and weights, and the weighed colours of its partly
    // covered end pixels, are worked out again only where they change:
    // whole rows share them, and the colour changes from row to row only
    // for a paint that varies up the rectangle.
    const bool rowsVary = paint.shader && !alongRow;
    struct RowPaint {
        float share = -1.0f;
        QRgb colour = 0;
        QRgb run = 0; // for runs of whole pixels
        unsigned firstWeight = 0, wholeWeight = 0, lastWeight = 0;
        QRgb first = 0, last = 0; // the colour weighed for the end pixels
    } row;
    const auto weightOf = [&](float covered) { return unsigned(alpha255 * covered + 0.5); };
    for (int y = top; y < bottom; ++y) {
        const float rowShare = overlap(y, rect.top(), rect.bottom());
        if (rowShare < leastCoverage)
            continue;
        const QRgb colour = alongRow ? 0 : (rowsVary || row.share < 0.0f)
                                              ? paint.sampleAt(rect, 0.5, middleOf(y, rect.top(), rect.bottom()))
                                              : row.colour;
        if (rowShare != row.share || colour != row.colour) {
            row.share = rowShare;
            row.colour = colour;
            row.run = wholeWeight == 255 ? colour : pixel_blend::scaled255(colour, wholeWeight);
            row.firstWeight = weightOf(rowShare * columns.firstShare);
            row.wholeWeight = weightOf(rowShare);
            row.lastWeight = weightOf(rowShare * columns.lastShare);
            row.first = pixel_blend::scaled255(colour, row.firstWeight);
            row.last = pixel_blend::scaled255(colour, row.lastWeight);
        }
        auto *pixels = reinterpret_cast<QRgb *>(bits + y * bytesPerLine);
        const auto blendPartly = [&](int x, unsigned weight, QRgb weighed) {
            if (weight == 0)
                return;
            if (alongRow)
                weighed = pixel_blend::scaled255(m_columnColours[std::size_t(x - columns.first)], weight);
            pixels[x] = pixel_blend::blendWeighed(weighed, weight, pixels[x], paint.blendMode);
        };
        if (columns.wholeFrom > columns.first)
            blendPartly(columns.first, row.firstWeight, row.first);
        if (runs && rowShare > wholeCoverage) {
            pixel_blend::blendRun(pixels + columns.wholeFrom, columns.wholeTo - columns.wholeFrom, row.run,
                                  paint.blendMode);
        } else {
            const QRgb weighed = pixel_blend::scaled255(colour, row.wholeWeight);
            for (int x = columns.wholeFrom; x < columns.wholeTo; ++x)
                blendPartly(x, row.wholeWeight, weighed);
        }
        if (columns.wholeTo < columns.end)
            blendPartly(columns.end - 1, row.lastWeight, row.last);
    }
}
