// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/waveformicon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include <array>

namespace {

QPixmap drawGlyph(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    // Bar heights as fractions of the icon, centred on the middle line.
    constexpr std::array heights{0.30, 0.62, 0.92, 0.50, 0.76, 0.36};
    const double slot = double(size) / heights.size();
    const double barWidth = slot * 0.62;
    QLinearGradient gradient(0, 0, size, 0);
    gradient.setColorAt(0.0, QColor::fromRgbF(0.0f, 0.9f, 1.0f));
    gradient.setColorAt(1.0, QColor::fromRgbF(0.6f, 0.1f, 1.0f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    for (std::size_t i = 0; i < heights.size(); ++i) {
        const double height = heights[i] * size;
        const QRectF bar(i * slot + (slot - barWidth) / 2, (size - height) / 2, barWidth, height);
        painter.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
    }
    return pixmap;
}

constexpr std::array iconSizes{16, 22, 24, 32, 48, 64, 128};

} // namespace

QIcon waveformIcon()
{
    QIcon drawn;
    for (int size : iconSizes)
        drawn.addPixmap(drawGlyph(size));
    return QIcon::fromTheme(QStringLiteral(SONOLUME_APP_ID), drawn);
}

QIcon stoppedWaveformIcon()
{
    // Trays show an icon as it is, never in its disabled mode: the greyed
    // pixmaps become the icon's normal ones.
    const QIcon running = waveformIcon();
    QIcon stopped;
    for (int size : iconSizes)
        stopped.addPixmap(running.pixmap(size, QIcon::Disabled));
    return stopped;
}
