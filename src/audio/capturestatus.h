// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where capture stands, as the preferences window tells it.
enum class CaptureStatus {
    off,      // not asked to run
    starting, // asked, the server has not answered yet
    live,     // capturing (silence included, while the chosen application plays nothing)
    noServer, // no sound server answers; trying again
    failing,  // the server is there but refuses the stream; trying again
};
