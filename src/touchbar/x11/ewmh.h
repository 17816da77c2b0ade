#pragma once

#include "settings/stripplacement.h"

#include <QSize>
#include <QWidget>

// The hints through which a window manager that follows the extended window
// manager hints keeps the strip where it belongs. Each does nothing unless
// the program runs on an X11 display.
namespace ewmh {

// On every workspace, above other windows, out of the task list and the
// pager. Window managers read these when the window is mapped: set them
// before every show.
void keepOnEveryWorkspace(WId window);

// Reserves a band along one edge of the root window, thickness device
// pixels deep, from start to end along that edge (device pixels, both
// inclusive), so that other windows keep clear of it.
void reserveEdge(WId window, StripEdge edge, int thickness, int start, int end);
void releaseEdges(WId window);

// The root window's size in device pixels; empty off X11.
QSize rootSize();

} // namespace ewmh
