// sonolume: the visualizer strip with its tray menu.

#include "app/application.h"

#include <cstdio>
#include <cstring>

namespace {

// --help and --version answer before any display is needed.
bool answersAndExits(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf("Usage: sonolume\n\n"
                        "Draws what the computer plays (or the microphone) into a thin strip at the\n"
                        "bottom of the screen. The tray icon, or a right click on the strip, starts and\n"
                        "stops it and opens the preferences, where every setting lives.\n\n"
                        "  -h, --help     Show this help and exit.\n"
                        "  -v, --version  Show the version and exit.\n");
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
