// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QString>

struct wl_output;
struct zxdg_output_v1;

// One screen of the compositor as its wl_output and, where the compositor
// has them, its xdg-output describe it.
struct WaylandOutput {
    wl_output *output = nullptr;
    zxdg_output_v1 *xdgOutput = nullptr;
    uint32_t globalName = 0; // the registry's name, to tell its removal
    QString name;            // the connector ("HDMI-A-1"), where the compositor says
    int scale = 1;           // wl_output's: the next integer up at a fractional scale
    QSize modeSize;          // the current mode, in device pixels
    QSize toldLogicalSize;   // in points, as xdg-output tells

    // The output's size in the surface units a layer surface is sized in.
    // Only xdg-output tells it right at a fractional scale or turned on its
    // side; without it the mode at the integer scale comes closest.
    QSize logicalSize() const
    {
        if (toldLogicalSize.isValid())
            return toldLogicalSize;
        return scale > 0 ? modeSize / scale : modeSize;
    }
};
