// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "options.h"

// Prints the analysis of live capture until options.seconds have passed since
// capture began, or SIGINT or SIGTERM arrives (both: status 0). A capture that
// cannot start for want of a sound server (its error line is printed by the
// analyzer), that the server ends, or whose lines cannot be written gives
// status 1; options.wait waits for the server instead of the first two.
int analyzeLive(const Options &options);

// Prints what can be captured, one JSON object per line: kind (output,
// input or app), name, description, and "default": true for the defaults.
// Status 1 when no server answers (unless options.wait).
int listCaptureDevices(const Options &options);
