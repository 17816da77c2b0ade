// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "preferences/cardsection.h"

#include <vector>

class ColorManager;
class ModeChip;
class SwitchRow;

// The fourteen styles as a grid of chips, and the switch that widens the
// strip over the whole bar.
class VisualizerCard : public CardSection {
    Q_OBJECT

public:
    explicit VisualizerCard(ColorManager &colorManager, QWidget *parent = nullptr);

    void refresh();
    // In the order of the modes.
    const std::vector<ModeChip *> &chips() const { return m_chips; }
    SwitchRow *fullBarSwitch() const { return m_fullBar; }

private:
    QWidget *modeGrid();

    ColorManager &m_colorManager;
    std::vector<ModeChip *> m_chips;
    SwitchRow *m_fullBar;
};
