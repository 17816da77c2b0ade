// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/statusbadge.h"

#include "preferences/preferencesstyle.h"

#include <QPainter>

namespace {

// Shows the capture status as a dot and a word on a tinted capsule. setStatus stores the status,
// and text and color derive the wording and the colour from it each time, so nothing else has to
// be kept in step. sizeHint and paintEvent share the measures below and must go on agreeing on
// them.
constexpr int horizontalInset = 9;
constexpr int verticalInset = 5;
constexpr int dotSize = 7;
constexpr int dotSpacing = 5;
constexpr int textPixelSize = 11;

} // namespace

StatusBadge::StatusBadge(QWidget *parent) : QWidget(parent)
{
    setFont(preferences_style::font(textPixelSize, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusBadge::setStatus(CaptureStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    // The words differ in width and the size policy is fixed, so the layout has to ask for the new
    // size. A repaint alone would cut off a longer text.
    updateGeometry();
    update();
}

QString StatusBadge::text() const
{
    switch (m_status) {
    case CaptureStatus::live:
        return QStringLiteral("Live");
    case CaptureStatus::noServer:
        return QStringLiteral("No sound server");
    default:
        return QStringLiteral("Off");
    }
}

QColor StatusBadge::color() const
{
    return m_status == CaptureStatus::live ? preferences_style::green() : preferences_style::orange();
}

QSize StatusBadge::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // From left to right: inset, dot, gap, text, inset. That is 9 + 7 + 5 + 9 = 30 pixels besides
    // the text.
    return {2 * horizontalInset + dotSize + dotSpacing + metrics.horizontalAdvance(text()),
            2 * verticalInset + std::max(dotSize, metrics.height())};
}

void StatusBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the height as radius turns both ends into half circles.
    const double radius = height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(preferences_style::faded(color(), 0.12));
    p.drawRoundedRect(QRectF(rect()), radius, radius);

    p.setBrush(color());
    p.drawEllipse(QRectF(horizontalInset, (height() - dotSize) / 2.0, dotSize, dotSize));
    p.setPen(color());
    const int textLeft = horizontalInset + dotSize + dotSpacing;
    p.drawText(QRect(textLeft, 0, width() - textLeft, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
