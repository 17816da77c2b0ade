// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <limits>

// How a band's peak becomes its value: -80 dB and below map to 0, 0 dB maps
// to the sensitivity, and values are held to 0..1. Most bands of real audio
// sit at one end or the other, so for each sensitivity the scale works out
// the powers beyond which a value is sure to be 0 or 1, and takes a
// logarithm only for peaks in between.
class BandScale {
public:
    explicit BandScale(float sens);

    // ((decibels + 80) / 80) * sens held to 0..1; NaN gives 0.
    static float valueOfDecibels(float decibels, float sens);

    // valueOfDecibels(10 log10(power), sens), to the last bit.
    float valueOfPower(float power) const;

private:
    float m_sens;
    float m_silentBelow = -std::numeric_limits<float>::infinity(); // powers below give 0
    float m_fullAbove = std::numeric_limits<float>::infinity();    // powers above give 1
};
