// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/presetswatch.h"

#include "preferences/preferencesstyle.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// Paints a colour preset as a button: a bar in the preset's colours with the name centred below.
// The setters store the preset and the chosen state and ask for a repaint; paintEvent then fills
// the bar through paintBar, adds the focus ring and draws the name. The bar keeps its height and
// stretches with the width, so a layout varies only the width. Presses and clicks are left to
// QAbstractButton.
constexpr int barHeight = 20;
constexpr int nameSpacing = 4;
constexpr int namePixelSize = 10;
constexpr double cornerRadius = 6.0;
constexpr int minimumSwatchWidth = 10;

} // namespace

PresetSwatch::PresetSwatch(QWidget *parent) : QAbstractButton(parent)
{
    setFont(preferences_style::font(namePixelSize));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    preferences_style::takeKeyboardFocus(this);
}

void PresetSwatch::setPreset(const ColorPreset &preset)
{
    m_preset = preset;
    setToolTip(preset.name);
    update();
}

void PresetSwatch::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    update();
}

QSize PresetSwatch::sizeHint() const
{
    return {60, barHeight + nameSpacing + fontMetrics().height()};
}

QSize PresetSwatch::minimumSizeHint() const
{
    // Lets many swatches share a narrow row: the name is elided to the width, so it never sets a
    // minimum.
    return {minimumSwatchWidth, sizeHint().height()};
}

void PresetSwatch::paintBar(QPainter &p, const QRectF &bar) const
{
    namespace style = preferences_style;
    const ColorList colors = m_preset.nsColors();
    if (colors.size() == 1) {
        p.setBrush(colors.front());
    } else if (colors.empty()) {
        // No colour to show: an empty track rather than an invented colour.
        p.setBrush(style::faded(style::control(), 0.5));
    } else {
        // Stops are spread evenly from 0 to 1, so three colours sit at 0, 0.5 and 1. A single
        // colour has its own branch above because the divisor would be zero here.
        QLinearGradient gradient(bar.topLeft(), bar.topRight());
        for (std::size_t i = 0; i < colors.size(); ++i)
            gradient.setColorAt(double(i) / double(colors.size() - 1), colors[i]);
        p.setBrush(gradient);
    }
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(bar, cornerRadius, cornerRadius);

    // The outline lies inside the bar's edge, inset by half its width.
    const double outline = m_chosen ? 2.0 : 1.0;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(m_chosen ? style::accent() : QColor(255, 255, 255, 20), outline));
    // A pen straddles the path it draws. The chosen outline of 2 is inset by 1 and its radius
    // drops from 6 to 5, which keeps it inside the bar and parallel to its corners.
    const double inset = outline / 2.0;
    p.drawRoundedRect(bar.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);
}

void PresetSwatch::paintEvent(QPaintEvent *)
{
    namespace style = preferences_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.6);
    else if (isDown())
        p.setOpacity(0.8);

    const QRectF bar(0, 0, width(), barHeight);
    paintBar(p, bar);
    if (hasFocus())
        style::paintFocusRing(p, bar, cornerRadius);

    const QRect name(0, barHeight + nameSpacing, width(), height() - barHeight - nameSpacing);
    p.setPen(m_chosen ? style::primary() : style::secondary());
    p.drawText(name, Qt::AlignHCenter | Qt::AlignTop,
               fontMetrics().elidedText(m_preset.name, Qt::ElideRight, name.width()));
}
