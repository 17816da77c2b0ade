// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/stripplacement.h"

#include <QRect>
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
// The same asked of the window manager for a window it manages already: a
// window manager that took the window back as it was unmapped may have
// dropped what was set before it was mapped again.
void askToKeepOnEveryWorkspace(WId window);

// Qt asks for sizes in steps of the scale (2 pixels at scale 1.5), and a
// window manager that honours it makes the strip a pixel smaller: the strip,
// whose size is fixed, takes that request back. Call after every change of
// the window's size, place or visibility, which make Qt ask again.
void dropResizeSteps(WId window);

// Reserves a band along one edge of the root window, thickness device
// pixels deep, from start to end along that edge (device pixels, both
// inclusive), so that other windows keep clear of it.
void reserveEdge(WId window, StripEdge edge, int thickness, int start, int end);
void releaseEdges(WId window);

// The root window's size in device pixels; empty off X11.
QSize rootSize();

// The current workspace's work area in device pixels, as the window manager
// announces it; empty off X11 or where it announces none.
QRect workArea();

// What the edges that other windows reserve leave of area (device pixels);
// area itself off X11 or where the window manager lists no windows.
QRect areaLeftByOthers(WId self, const QRect &area);

} // namespace ewmh
