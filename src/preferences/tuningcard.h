// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "preferences/cardsection.h"
#include "preferences/tuningrow.h"

#include <functional>

// A card whose only control is a tuning row bound to one numeric setting:
// it shows what read() returns and hands every move to write().
class TuningCard : public CardSection {
    Q_OBJECT

public:
    struct Binding {
        std::function<double()> read;
        std::function<void(double)> write;
    };

    // A headingControl, when given, sits beside the title and comes before
    // the row in the tab order.
    TuningCard(const QString &icon, const QString &title, SliderRange range, int valueTextWidth,
               TuningRow::ValueText valueText, Binding binding, QWidget *headingControl = nullptr,
               QWidget *parent = nullptr);

    void refresh();
    TuningRow *row() const { return m_row; }

private:
    Binding m_binding;
    TuningRow *m_row;
};
