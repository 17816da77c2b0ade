// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The most bands anything in the program computes or draws. Bar counts read
// from the settings file are capped here, and so is the analyzer's band count,
// so that a corrupt or hostile value cannot ask for arrays that do not fit.
inline constexpr int maxBandCount = 2048;
