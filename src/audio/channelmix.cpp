// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/channelmix.h"

#include <cstring>

void mixChannels(const void *interleaved, std::size_t frames, int channels, float *mix)
{
    const auto *sample = static_cast<const unsigned char *>(interleaved);
    for (std::size_t i = 0; i < frames; ++i) {
        // The first sample alone, then the others: a mono sample is kept as
        // it is (adding it to zero would turn -0 into +0).
        float sum;
        std::memcpy(&sum, sample, sizeof sum);
        sample += sizeof(float);
        for (int channel = 1; channel < channels; ++channel, sample += sizeof(float)) {
            float value;
            std::memcpy(&value, sample, sizeof value);
            sum += value;
        }
        mix[i] = sum / float(channels);
    }
}
