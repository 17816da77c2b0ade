// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/tuningcard.h"

// Ties a slider row to a setting through a pair of functions: moves of the row go out through
// write(), and refresh() brings the value back in through read(), once already during
// construction.
TuningCard::TuningCard(const QString &icon, const QString &title, SliderRange range, int valueTextWidth,
                       TuningRow::ValueText valueText, Binding binding, QWidget *headingControl, QWidget *parent)
    : CardSection(icon, title, parent)
    , m_binding(std::move(binding))
    , m_row(new TuningRow(range, valueTextWidth, std::move(valueText)))
{
    // Widgets join the card's tab order as they join the card.
    if (headingControl)
        addHeadingControl(headingControl);
    addControl(m_row);
    connect(m_row, &TuningRow::moved, this, [this](double value) { m_binding.write(value); });
    refresh();
}

// showValue() does not emit moved(), so refreshing never writes the setting back.
void TuningCard::refresh()
{
    m_row->showValue(m_binding.read());
}
