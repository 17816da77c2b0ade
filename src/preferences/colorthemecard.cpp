// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/colorthemecard.h"

#include "preferences/preferencesstyle.h"
#include "preferences/presetswatch.h"
#include "preferences/switchrow.h"
#include "settings/colormanager.h"

#include <QGridLayout>

namespace {

// Shows the colour presets as a grid of clickable swatches beside a switch for the automatic hue.
// Clicks and flips write to ColorManager, and refresh reads everything back from it: it first
// matches the number of swatches to the presets, then updates each one and fades the grid. The
// last state shown is remembered so that only a real change is animated.
constexpr int rowSpacing = 8;
constexpr int fadeMilliseconds = 200;

} // namespace

ColorThemeCard::ColorThemeCard(ColorManager &colorManager, QWidget *parent)
    : CardSection(QStringLiteral("paintpalette.fill"), QStringLiteral("Colour Theme"), parent)
    , m_colorManager(colorManager)
    , m_autoHue(new SwitchRow(QStringLiteral("sparkles"), QStringLiteral("Auto Hue"),
                              QStringLiteral("\u2014 cycles colours automatically")))
    , m_grid(new QWidget)
    , m_gridLayout(preferences_style::grid(m_grid, rowSpacing))
    , m_gridOpacity(new QGraphicsOpacityEffect(m_grid))
    , m_fade(m_gridOpacity, "opacity")
{
    m_grid->setGraphicsEffect(m_gridOpacity);
    m_fade.setDuration(fadeMilliseconds);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);

    addControl(m_autoHue);
    addControl(m_grid);
    connect(m_autoHue, &SwitchRow::flipped, this, [this](bool on) { m_colorManager.autoHue = on; });
    refresh();
}

void ColorThemeCard::refresh()
{
    const bool autoHue = m_colorManager.autoHue;
    const std::vector<ColorPreset> &presets = m_colorManager.presets.get();
    // Has to come before the loop, which indexes m_swatches by preset position.
    matchSwatchCount(presets.size());
    for (std::size_t i = 0; i < presets.size(); ++i) {
        PresetSwatch *swatch = m_swatches[i];
        swatch->setPreset(presets[i]);
        swatch->setChosen(!autoHue && int(i) == m_colorManager.selectedIndex.get());
        swatch->setEnabled(!autoHue);
    }
    m_autoHue->setOn(autoHue);
    fadeGrid(autoHue);
}

void ColorThemeCard::matchSwatchCount(std::size_t count)
{
    // Swatches are added and removed only at the end, so the index each remaining one captured for
    // its click still fits its place. Deleting a widget also takes it out of the layout.
    while (m_swatches.size() > count) {
        delete m_swatches.back();
        m_swatches.pop_back();
    }
    while (m_swatches.size() < count) {
        auto *swatch = new PresetSwatch;
        const int index = int(m_swatches.size());
        connect(swatch, &PresetSwatch::clicked, this, [this, index] { m_colorManager.select(index); });
        preferences_style::addToGrid(m_gridLayout, swatch, index);
        m_swatches.push_back(swatch);
    }
}

void ColorThemeCard::fadeGrid(bool autoHue)
{
    const double target = autoHue ? autoHueOpacity : 1.0;
    // The first call sets the opacity directly, so the card opens in its final look instead of
    // fading into it.
    if (!m_shownAutoHue) {
        m_gridOpacity->setOpacity(target);
    } else if (*m_shownAutoHue != autoHue) {
        m_fade.stop();
        // Starting from the opacity on screen avoids a jump when the switch is flipped back
        // mid-fade: at 0.65 on the way to 0.3, the grid returns from 0.65 to 1.
        m_fade.setStartValue(m_gridOpacity->opacity());
        m_fade.setEndValue(target);
        m_fade.start();
    }
    m_shownAutoHue = autoHue;
}
