// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/toggleswitch.h"

#include "preferences/preferencesstyle.h"

#include <QPainter>

namespace {

constexpr QSize switchSize(30, 17);
constexpr int knobInset = 2;
constexpr int slideMilliseconds = 120;

} // namespace

// The slide writes the property by the name "knobPosition", which must match the Q_PROPERTY in the
// header; each frame then lands in setKnobPosition(), which repaints.
ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent), m_slide(this, "knobPosition")
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    preferences_style::takeKeyboardFocus(this);
    m_slide.setDuration(slideMilliseconds);
    m_slide.setEasingCurve(QEasingCurve::InOutQuad);
}

QSize ToggleSwitch::sizeHint() const
{
    return switchSize;
}

void ToggleSwitch::setKnobPosition(qreal position)
{
    m_knobPosition = position;
    update();
}

void ToggleSwitch::checkStateSet()
{
    QAbstractButton::checkStateSet();
    slideKnob();
}

// A user's click flips the state here, while setChecked() reports through checkStateSet(). The
// base call goes first because slideKnob() reads isChecked() and needs the new state.
void ToggleSwitch::nextCheckState()
{
    QAbstractButton::nextCheckState();
    slideKnob();
}

void ToggleSwitch::slideKnob()
{
    const qreal target = isChecked() ? 1.0 : 0.0;
    m_slide.stop();
    if (!isVisible()) {
        // Nothing to watch: a hidden switch is simply put in place.
        setKnobPosition(target);
        return;
    }
    // Starting from where the knob is now, not from an end, lets a flip made in mid-slide turn
    // back without a jump.
    m_slide.setStartValue(m_knobPosition);
    m_slide.setEndValue(target);
    m_slide.start();
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    namespace style = preferences_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);

    const QRectF track = QRectF(QPointF(0, 0), QSizeF(switchSize)).translated(0, (height() - switchSize.height()) / 2.0);
    const double radius = track.height() / 2.0;
    // Kept so that the accent's fade multiplies the dimming of a disabled switch: half way along,
    // 0.5 * 0.5 gives 0.25.
    const qreal opacity = p.opacity();
    p.setPen(Qt::NoPen);
    p.setBrush(style::control());
    p.drawRoundedRect(track, radius, radius);
    // The accent fades in as the knob travels to the on end.
    p.setOpacity(opacity * m_knobPosition);
    p.setBrush(style::accent());
    p.drawRoundedRect(track, radius, radius);
    p.setOpacity(opacity);

    const double knobDiameter = track.height() - 2 * knobInset;
    // On the 30 by 17 track the knob is 13 wide and travels 30 - 4 - 13 = 13, so its left edge
    // runs from 2 to 15 and the inset stays 2 at both ends.
    const double travel = track.width() - 2 * knobInset - knobDiameter;
    const QRectF knob(track.left() + knobInset + travel * m_knobPosition, track.top() + knobInset, knobDiameter,
                      knobDiameter);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawEllipse(knob.translated(0, 0.6));
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(knob);
    if (hasFocus())
        style::paintFocusRing(p, track, radius);
}
