// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

// Music-like test signals, the same on every run: plucked chords, a bass
// line, a kick, a snare and hi-hats (bursts of noise) at 120 beats a minute,
// with its peak at peakDecibels (dB of full scale).
std::vector<float> musicLike(double seconds, float peakDecibels, int sampleRate = 48000);

// White noise whose RMS level is rmsDecibels (dB of full scale).
std::vector<float> hiss(double seconds, float rmsDecibels, int sampleRate = 48000);

// The signals one after the other.
std::vector<float> joined(std::initializer_list<std::vector<float>> parts);
