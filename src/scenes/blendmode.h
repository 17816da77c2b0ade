// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a node's pixels combine with what is already drawn beneath them.
enum class BlendMode {
    alpha,   // normal "source over" blending
    add,     // the node's colour is added to what lies beneath, brightening it
    replace, // the node's pixels overwrite what lies beneath
};
