#include "preferences/tuningcard.h"

TuningCard::TuningCard(const QString &icon, const QString &title, SliderRange range, int valueTextWidth,
                       TuningRow::ValueText valueText, Binding binding, QWidget *parent)
    : CardSection(icon, title, parent)
    , m_binding(std::move(binding))
    , m_row(new TuningRow(range, valueTextWidth, std::move(valueText)))
{
    addControl(m_row);
    connect(m_row, &TuningRow::moved, this, [this](double value) { m_binding.write(value); });
    refresh();
}

void TuningCard::refresh()
{
    m_row->showValue(m_binding.read());
}
