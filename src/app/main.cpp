// sonolume: the visualizer strip with its tray menu.

#include "app/appdelegate.h"
#include "app/unixsignalwatcher.h"

#include <QApplication>
#include <QTimer>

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

// Called once Qt has taken its own options (-platform, ...) out of argv.
void warnAboutUnknownArguments(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        std::fprintf(stderr, "sonolume: ignoring unknown argument '%s'\n", argv[i]);
}

// A strip that stays on top needs X11: on a Wayland session with XWayland,
// run through it unless the user picked a platform.
void preferXcbOnWayland()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace

int main(int argc, char *argv[])
{
    if (answersAndExits(argc, argv))
        return 0;
    preferXcbOnWayland();
    QApplication app(argc, argv);
    warnAboutUnknownArguments(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sonolume"));
    QApplication::setApplicationDisplayName(QStringLiteral("Sonolume"));
    QApplication::setApplicationVersion(QStringLiteral(SONOLUME_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("sonolume"));
    // A tray program: closing the preferences window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate;
    UnixSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, &app, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return app.exec();
}
