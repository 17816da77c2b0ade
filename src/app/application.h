// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class AppDelegate;

// Runs the program as a user starts it: the application object and its names,
// the delegate launched from the event loop, and SIGINT/SIGTERM ending it
// through the normal quit path. `launched` runs on the main thread right after
// the delegate has launched, for callers that drive a running program (the
// soak). Returns the event loop's exit code.
int runApplication(int &argc, char *argv[], const std::function<void(AppDelegate &)> &launched = {});
