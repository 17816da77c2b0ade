// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The program's icon: the themed icon named by the application id where it is installed,
// else the same glyph drawn here, a row of rounded bars in the line wave's
// cyan-to-violet gradient that reads on light and dark panels alike.
QIcon waveformIcon();
// The same, greyed: the visualizer is stopped.
QIcon stoppedWaveformIcon();
