#pragma once

#include <QSize>
#include <QString>

struct wl_output;

// One screen of the compositor as its wl_output describes it.
struct WaylandOutput {
    wl_output *output = nullptr;
    uint32_t globalName = 0; // the registry's name, to tell its removal
    QString name;            // the connector ("HDMI-A-1"), where the compositor says
    int scale = 1;
    QSize modeSize;          // the current mode, in device pixels

    // The output's size in the surface units a layer surface is sized in.
    QSize logicalSize() const { return scale > 0 ? modeSize / scale : modeSize; }
};
