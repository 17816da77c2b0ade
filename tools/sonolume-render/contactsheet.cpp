// SPDX-License-Identifier: GPL-3.0-or-later
#include "contactsheet.h"

#include <QFont>
#include <QPainter>

namespace {

// Builds one tall image out of labelled ones. The first frame's width, height and pixel ratio set
// the size of every row, and the loop then paints label and frame row by row, working in points
// while the sheet itself is sized in pixels.
constexpr double labelHeight = 14.0; // points
const QColor labelBackground(0x22, 0x22, 0x22);
const QColor labelText(0xdd, 0xdd, 0xdd);

} // namespace

QImage makeContactSheet(const std::vector<std::pair<QString, QImage>> &labelledFrames)
{
    if (labelledFrames.empty())
        return {};
    const QImage &first = labelledFrames.front().second;
    const qreal ratio = first.devicePixelRatio();
    const QSizeF frameSize = first.deviceIndependentSize();
    const double rowHeight = labelHeight + frameSize.height();

    // Three frames of 1370x60 pixels at ratio 2 are 30 points high each, so a row is 44 points and
    // the sheet 1370x264 pixels.
    QImage sheet(first.width(), int(std::lround(rowHeight * ratio * double(labelledFrames.size()))),
                 QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(labelBackground);
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPointSizeF(8.5);
    painter.setFont(font);
    painter.setPen(labelText);
    double top = 0;
    for (const auto &[label, frame] : labelledFrames) {
        painter.drawText(QRectF(6, top, frameSize.width() - 12, labelHeight), Qt::AlignLeft | Qt::AlignVCenter, label);
        painter.drawImage(QPointF(0, top + labelHeight), frame);
        top += rowHeight;
    }
    return sheet;
}
