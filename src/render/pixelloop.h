// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The hottest pixel loops of the renderer are built twice, for plain x86-64
// and for processors with AVX2 and FMA (x86-64-v3, most made since 2013),
// and the loader picks the one this processor runs. Their vector selects and
// multiply-adds cost several instructions each on plain x86-64: the line wave
// and the scopes draw two to three times faster on the wider set.
//
// Not in sanitizer builds: the loader runs the code that picks a copy before
// the sanitizer's runtime is up, and the sanitizer's checks in it crash.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) \
    && !defined(__SANITIZE_THREAD__)
#define SONOLUME_PIXEL_LOOP __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define SONOLUME_PIXEL_LOOP
#endif
