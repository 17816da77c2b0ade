// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>

// Band values and samples arrive from outside the scene. A value that is not
// a finite number counts as 0: one NaN kept in a scene's smoothing state
// would stay NaN for good (no comparison with it holds), and a NaN or
// infinity converted to an integer index is undefined.
inline float finiteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// value truncated toward zero into 0 .. limit: negative values and NaN give
// 0, values at or above limit give limit. The pixel styles turn every float
// into a buffer index through it, so no value can reach outside a buffer.
inline int truncatedIndex(float value, int limit)
{
    if (!(value > 0.0f))
        return 0;
    return value < float(limit) ? int(value) : limit;
}
