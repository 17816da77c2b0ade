// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Whether the program has a desktop session to show its strip in. Asked
// before Qt opens its platform, which would end the program with an abort
// where it finds no display.
namespace display_session {

// Why no display that the program could use is reachable, in one line;
// empty where one is, and where the platform chosen (QT_QPA_PLATFORM or
// -platform) is neither X11 nor Wayland.
QString problem(int argc, char *argv[]);

} // namespace display_session
