#pragma once

#include "options.h"

// Prints the analysis of live capture until options.seconds have passed since
// capture began, or SIGINT or SIGTERM arrives (both: status 0). A capture that
// cannot start (its error line is printed by the analyzer), that the server
// ends, or whose lines cannot be written gives status 1.
int analyzeLive(const Options &options);
