// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

#include <utility>
#include <vector>

// Frames stacked top to bottom, each under a label row naming its style.
// All frames share one width and device pixel ratio.
QImage makeContactSheet(const std::vector<std::pair<QString, QImage>> &labelledFrames);
