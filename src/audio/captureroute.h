// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/audiosource.h"
#include "audio/captureselection.h"
#include "audio/serverpicture.h"

#include <pulse/def.h>

// Where a record stream goes for a source and a selection, on the server as
// the capture thread sees it now: a source by name, optionally narrowed to
// one application's stream on the sink that source monitors. A selected
// device that is missing falls back to the default; an application that
// plays nothing leaves nothing to record.
struct CaptureRoute {
    QString source; // empty: nothing to record (no device, or the application plays nothing)
    std::uint32_t playback = PA_INVALID_INDEX;
    QString recorded; // what the desktop calls the device or application recorded
    bool silent = false; // nothing plays on the output read (it is idle, or suspended)
    pa_sample_spec spec{};
    pa_channel_map map{};

    bool isNone() const { return source.isEmpty(); }
    // Whether a stream opened for one serves the other, as long as the
    // server keeps it: the same device, or the same application's playback
    // on any output.
    bool sameStream(const CaptureRoute &other) const;

    static CaptureRoute of(AudioSource source, const CaptureSelection &selection, const ServerPicture &server);
};
