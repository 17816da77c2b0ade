// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/paint.h"

#include <QImage>
#include <QPointF>

// A round dot of the radius (device pixels) centred on centre (device
// pixels, y down) in the paint's colour (its shader unused), drawn straight
// into target (Format_ARGB32_Premultiplied): a pixel is covered by
// clamp(radius + 0.5 - d, 0, 1) at the distance d of its centre, the
// coverage of a stroke through a single point. A painter path per dot
// would cost far more.
void fillDot(QImage &target, QPointF centre, double radius, const Paint &paint);
