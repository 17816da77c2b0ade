// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/modechip.h"

#include "preferences/preferencesstyle.h"

#include <QPainter>

namespace {

// Paints a rounded chip whose fill, text colour and font weight follow one selected flag. A click
// leaves that flag alone: the owner has to answer it by calling setSelected, which repaints only
// when the value really changes.
constexpr int horizontalInset = 10;
constexpr int verticalInset = 5;
constexpr int minimumChipWidth = 10;
constexpr double cornerRadius = 6.0;
constexpr int textPixelSize = 11;

} // namespace

ModeChip::ModeChip(const QString &label, QWidget *parent) : QAbstractButton(parent)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    preferences_style::takeKeyboardFocus(this);
}

void ModeChip::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QFont ModeChip::faceFont() const
{
    return preferences_style::font(textPixelSize, m_selected ? QFont::DemiBold : QFont::Normal);
}

QSize ModeChip::sizeHint() const
{
    // Measured in the heavier face so that selecting a chip never resizes it.
    const QFontMetrics metrics(preferences_style::font(textPixelSize, QFont::DemiBold));
    return {metrics.horizontalAdvance(text()) + 2 * horizontalInset, metrics.height() + 2 * verticalInset};
}

// Lets a layout squeeze the chip below the width of its label, down to 10, while the height stays
// that of sizeHint.
QSize ModeChip::minimumSizeHint() const
{
    return {minimumChipWidth, sizeHint().height()};
}

void ModeChip::paintEvent(QPaintEvent *)
{
    namespace style = preferences_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_selected ? style::accent() : style::faded(style::control(), 0.5));
    p.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);

    p.setFont(faceFont());
    p.setPen(m_selected ? QColor(Qt::white) : style::secondary());
    const QRect face = rect().adjusted(horizontalInset, 0, -horizontalInset, 0);
    // The label is shortened to the width between the insets: a chip 60 wide leaves 60 - 2 * 10 =
    // 40 for text.
    p.drawText(face, Qt::AlignCenter, p.fontMetrics().elidedText(text(), Qt::ElideRight, face.width()));
    if (hasFocus())
        style::paintFocusRing(p, QRectF(rect()), cornerRadius);
}
