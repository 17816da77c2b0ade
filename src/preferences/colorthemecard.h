// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "preferences/cardsection.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

#include <optional>
#include <vector>

class ColorManager;
class PresetSwatch;
class QGridLayout;
class SwitchRow;

// The gradient presets as swatches, and the automatic hue cycle that takes
// their place while it is on (the swatches then fade back and stop taking
// clicks, keeping the chosen preset for later).
class ColorThemeCard : public CardSection {
    Q_OBJECT

public:
    static constexpr double autoHueOpacity = 0.3;

    explicit ColorThemeCard(ColorManager &colorManager, QWidget *parent = nullptr);

    void refresh();
    SwitchRow *autoHueSwitch() const { return m_autoHue; }
    const std::vector<PresetSwatch *> &swatches() const { return m_swatches; }
    // The opacity the preset grid is drawn at.
    double gridOpacity() const { return m_gridOpacity->opacity(); }

private:
    void matchSwatchCount(std::size_t count);
    void fadeGrid(bool autoHue);

    ColorManager &m_colorManager;
    SwitchRow *m_autoHue;
    QWidget *m_grid;
    QGridLayout *m_gridLayout;
    QGraphicsOpacityEffect *m_gridOpacity;
    QPropertyAnimation m_fade;
    std::vector<PresetSwatch *> m_swatches;
    std::optional<bool> m_shownAutoHue;
};
