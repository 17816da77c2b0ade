// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// What all the speakers play, as one signal: the mean of each frame's
// channels, from interleaved 32-bit float frames (of any alignment) into
// frames floats. One channel passes through unchanged, to the last bit.
void mixChannels(const void *interleaved, std::size_t frames, int channels, float *mix);
