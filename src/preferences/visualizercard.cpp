// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/visualizercard.h"

#include "preferences/modechip.h"
#include "preferences/switchrow.h"
#include "settings/colormanager.h"

#include "preferences/preferencesstyle.h"

#include <QGridLayout>

// Lets the user pick a visualizer mode and the strip's width, both kept in the ColorManager, which
// is held by reference and must outlive the card. Clicks and flips write straight to it, and
// refresh() carries its values back to the chips and the switch.
VisualizerCard::VisualizerCard(ColorManager &colorManager, QWidget *parent)
    : CardSection(QStringLiteral("square.grid.3x3.fill"), QStringLiteral("Visualizer"), parent)
    , m_colorManager(colorManager)
    , m_fullBar(new SwitchRow(QStringLiteral("rectangle.fill"), QStringLiteral("Wide Strip"),
                              QStringLiteral("(1085 points long instead of 685)")))
{
    addControl(modeGrid());
    addControl(m_fullBar);
    connect(m_fullBar, &SwitchRow::flipped, this, [this](bool on) { m_colorManager.fullBar = on; });
    refresh();
}

QWidget *VisualizerCard::modeGrid()
{
    auto *grid = new QWidget;
    QGridLayout *layout = preferences_style::grid(grid, 6);
    for (VisualizerMode mode : visualizer_mode::allCases) {
        auto *chip = new ModeChip(visualizer_mode::label(mode));
        connect(chip, &ModeChip::clicked, this, [this, mode] { m_colorManager.visualizerMode = mode; });
        // The count before the push is the chip's own index, so the first goes to cell 0.
        preferences_style::addToGrid(layout, chip, int(m_chips.size()));
        m_chips.push_back(chip);
    }
    return grid;
}

void VisualizerCard::refresh()
{
    // Chips and modes are paired by index, which holds because modeGrid() adds one chip per entry
    // of allCases, in that order.
    for (std::size_t i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(visualizer_mode::allCases[i] == m_colorManager.visualizerMode.get());
    m_fullBar->setOn(m_colorManager.fullBar);
}
