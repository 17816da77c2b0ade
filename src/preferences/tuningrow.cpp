#include "preferences/tuningrow.h"

#include "preferences/preferencesstyle.h"
#include "preferences/symbolimage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace {

constexpr int glyphPixelSize = 10;

QString sliderStyleSheet()
{
    namespace style = preferences_style;
    return QStringLiteral(
               "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
               "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
               "QSlider::handle:horizontal { width: 16px; height: 16px; margin: -6px 0; border-radius: 8px;"
               " background: #f2f2f2; border: 1px solid rgba(0, 0, 0, 60); }")
        .arg(style::control().name(QColor::HexArgb), style::accent().name(QColor::HexArgb));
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
    , m_slider(new QSlider(Qt::Horizontal))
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
    layout->addWidget(symbol_image::label(QStringLiteral("minus"), glyphPixelSize, style::secondary()));
    layout->addWidget(m_slider, 1);
    layout->addWidget(symbol_image::label(QStringLiteral("plus"), glyphPixelSize, style::secondary()));
    layout->addWidget(m_value);

    connect(m_slider, &QSlider::valueChanged, this, &TuningRow::knobMoved);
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
