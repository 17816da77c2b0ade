// SPDX-License-Identifier: GPL-3.0-or-later
// sonolume: the visualizer strip with its tray menu.

#include "app/application.h"
#include "app/remotecommand.h"

#include <cstdio>
#include <cstring>

namespace {

// --help and --version answer before any display is needed.
bool answersAndExits(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(qPrintable(programHelp()), stdout);
            return true;
        }
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
            std::printf("sonolume %s\n", SONOLUME_VERSION);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (answersAndExits(argc, argv))
        return 0;
    return runApplication(argc, argv);
}
