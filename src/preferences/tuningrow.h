// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QSlider;

// The values a tuning slider can take: lower + k * step, from lower to upper.
struct SliderRange {
    double lower;
    double upper;
    double step;

    int stepCount() const;
    double valueAt(int position) const;
    // The nearest position; values outside the range rest at its ends.
    int positionOf(double value) const;
};

// A slider between "minus" and "plus" buttons that step it, with the value as
// text at its right. The text always tells the value it was last given, even
// one that lies outside the slider's range. The slider takes the mouse wheel
// only while it has the focus.
class TuningRow : public QWidget {
    Q_OBJECT

public:
    using ValueText = std::function<QString(double)>;

    TuningRow(SliderRange range, int valueTextWidth, ValueText valueText, QWidget *parent = nullptr);

    // Shows a value without reporting it as a move.
    void showValue(double value);
    QSlider *slider() const { return m_slider; }
    QAbstractButton *minusButton() const { return m_minus; }
    QAbstractButton *plusButton() const { return m_plus; }
    QString valueText() const;

Q_SIGNALS:
    // Reported for every step the knob passes while it is dragged, so a fast
    // drag skips no value; other moves report where they land.
    void moved(double value);

private:
    void knobMoved(int position);

    SliderRange m_range;
    ValueText m_valueText;
    QSlider *m_slider;
    QAbstractButton *m_minus;
    QAbstractButton *m_plus;
    QLabel *m_value;
    int m_position = 0;
};
