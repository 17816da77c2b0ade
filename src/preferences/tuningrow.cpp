// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/tuningrow.h"

#include "preferences/preferencesstyle.h"
#include "preferences/symbolimage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int glyphPixelSize = 10;
constexpr int stepperSize = 18;
// Held down, a stepper waits this long, then repeats at this interval.
constexpr int repeatDelayMs = 400;
constexpr int repeatIntervalMs = 60;

// A slider that leaves the mouse wheel to the page it sits on unless the
// user has put the focus on it (by a click or Tab): scrolling the window
// past a slider never changes a setting.
class FocusWheelSlider : public QSlider {
public:
    FocusWheelSlider() : QSlider(Qt::Horizontal) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        if (hasFocus())
            QSlider::wheelEvent(event);
        else
            event->ignore();
    }
};

// The "minus" or "plus" glyph as a button that moves the slider one step per
// click and keeps stepping while held down.
class StepButton : public QToolButton {
public:
    explicit StepButton(const QString &glyph)
    {
        namespace style = preferences_style;
        setIcon(QIcon(symbol_image::pixmap(glyph, glyphPixelSize, style::secondary())));
        setIconSize(QSize(glyphPixelSize, glyphPixelSize));
        setFixedSize(stepperSize, stepperSize);
        setAutoRaise(true);
        setAutoRepeat(true);
        setAutoRepeatDelay(repeatDelayMs);
        setAutoRepeatInterval(repeatIntervalMs);
        setCursor(Qt::PointingHandCursor);
        style::takeKeyboardFocus(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF face(rect());
        if (isDown() || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(preferences_style::faded(preferences_style::control(), isDown() ? 1.0 : 0.5));
            p.drawEllipse(face);
        }
        const QSize glyph = iconSize();
        icon().paint(&p, QRect(QPoint((width() - glyph.width()) / 2, (height() - glyph.height()) / 2), glyph));
        if (hasFocus())
            preferences_style::paintFocusRing(p, face, face.height() / 2);
    }
};

QString sliderStyleSheet()
{
    namespace style = preferences_style;
    return QStringLiteral(
               "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
               "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
               "QSlider::handle:horizontal { width: 16px; height: 16px; margin: -6px 0; border-radius: 8px;"
               " background: #f2f2f2; border: 1px solid rgba(0, 0, 0, 60); }"
               "QSlider::handle:horizontal:focus { border: 2px solid %3; }")
        .arg(style::control().name(QColor::HexArgb), style::accent().name(QColor::HexArgb),
             style::focusRing().name(QColor::HexArgb));
}

} // namespace

int SliderRange::stepCount() const
{
    return int(std::lround((upper - lower) / step));
}

double SliderRange::valueAt(int position) const
{
    // The top end is given exactly rather than as a sum that may miss it by a rounding error.
    return position >= stepCount() ? upper : lower + position * step;
}

int SliderRange::positionOf(double value) const
{
    if (!(value > lower))
        return 0;
    if (value >= upper)
        return stepCount();
    return int(std::lround((value - lower) / step));
}

TuningRow::TuningRow(SliderRange range, int valueTextWidth, ValueText valueText, QWidget *parent)
    : QWidget(parent)
    , m_range(range)
    , m_valueText(std::move(valueText))
    , m_slider(new FocusWheelSlider)
    , m_minus(new StepButton(QStringLiteral("minus")))
    , m_plus(new StepButton(QStringLiteral("plus")))
    , m_value(preferences_style::label(QString(), 12, QFont::Medium, preferences_style::secondary()))
{
    namespace style = preferences_style;
    m_slider->setRange(0, m_range.stepCount());
    m_slider->setSingleStep(1);
    m_slider->setPageStep(std::max(1, m_range.stepCount() / 10));
    m_slider->setStyleSheet(sliderStyleSheet());
    m_slider->setCursor(Qt::PointingHandCursor);
    m_value->setObjectName(QStringLiteral("value"));
    m_value->setFixedWidth(valueTextWidth);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    QHBoxLayout *layout = style::row(this, 10);
    layout->addWidget(m_minus);
    layout->addWidget(m_slider, 1);
    layout->addWidget(m_plus);
    layout->addWidget(m_value);

    connect(m_slider, &QSlider::valueChanged, this, &TuningRow::knobMoved);
    connect(m_minus, &QAbstractButton::clicked, m_slider, [this] { m_slider->triggerAction(QSlider::SliderSingleStepSub); });
    connect(m_plus, &QAbstractButton::clicked, m_slider, [this] { m_slider->triggerAction(QSlider::SliderSingleStepAdd); });
}

void TuningRow::showValue(double value)
{
    m_position = m_range.positionOf(value);
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(m_position);
    m_value->setText(m_valueText(value));
}

QString TuningRow::valueText() const
{
    return m_value->text();
}

void TuningRow::knobMoved(int position)
{
    // A drag hands on every value the knob passes; a keyboard or track jump
    // lands on its target alone.
    const int direction = position > m_position ? 1 : -1;
    if (!m_slider->isSliderDown())
        m_position = position - direction;
    while (m_position != position) {
        m_position += direction;
        Q_EMIT moved(m_range.valueAt(m_position));
    }
}
