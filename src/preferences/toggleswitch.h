// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QPropertyAnimation>

// A small on/off switch: a rounded track with a sliding knob, accent-filled
// while on. It is a checkable button, so clicked() reports the user's flips
// and setChecked() moves it without reporting anything.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal knobPosition READ knobPosition WRITE setKnobPosition)

public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // 0 at the off end, 1 at the on end.
    qreal knobPosition() const { return m_knobPosition; }
    void setKnobPosition(qreal position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void slideKnob();

    qreal m_knobPosition = 0.0;
    QPropertyAnimation m_slide;
};
