// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/bandscale.h"

#include <cmath>

BandScale::BandScale(float sens)
    : m_sens(sens)
{
    // Only a positive, finite sensitivity makes quiet peaks 0 and loud ones
    // 1; any other goes the long way.
    if (!(sens > 0.0f) || !std::isfinite(sens))
        return;
    // The limits keep clear of the ends by margins (0.04 dB and more) far
    // above the rounding of the logarithm and of the scaling.
    m_silentBelow = 0.99e-8f; // -80.04 dB
    const double fullDecibels = 80.0 * (1.001 / double(sens)) - 80.0;
    m_fullAbove = float(std::pow(10.0, fullDecibels / 10.0) * 1.001); // infinity where nothing fills a band
}

float BandScale::valueOfDecibels(float decibels, float sens)
{
    const float value = ((decibels + 80.0f) / 80.0f) * sens;
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

float BandScale::valueOfPower(float power) const
{
    if (power < m_silentBelow)
        return 0.0f;
    if (power > m_fullAbove)
        return 1.0f;
    return valueOfDecibels(10.0f * std::log10(power), m_sens);
}
