// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/displaysession.h"

#include <QStringList>

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <cstring>

namespace {

// The platform the user chose: the -platform argument over QT_QPA_PLATFORM.
QString chosenPlatform(int argc, char *argv[])
{
    // Stops one short of argc because the option needs a word after it: a trailing "-platform"
    // falls through to the environment variable.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "-platform") || !std::strcmp(argv[i], "--platform"))
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

bool reachesX11()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    // xcb_connect returns a connection object even on failure, so the result is judged by its
    // error state, and disconnected either way to release it.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool reached = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return reached;
}

bool reachesWayland()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return false;
    wl_display *display = wl_display_connect(nullptr);
    // Unlike xcb, a failed connect gives null here, so there is nothing to disconnect.
    if (display)
        wl_display_disconnect(display);
    return display != nullptr;
}

} // namespace

namespace display_session {

QString problem(int argc, char *argv[])
{
    // Qt's platform list may name several ("wayland;xcb"), each with options after a colon.
    const QString platform = chosenPlatform(argc, argv);
    // With no platform chosen either display will do, so both flags hold. "wayland;xcb" sets both
    // too, "xcb" only the first, and "offscreen" neither, which ends the check below without a
    // probe.
    const bool x11 = platform.isEmpty() || platform.contains(QLatin1String("xcb"));
    const bool wayland = platform.isEmpty() || platform.contains(QLatin1String("wayland"));
    if (!x11 && !wayland)
        return {};
    // One reachable display is enough; Wayland is tried only where X11 is not wanted or did not
    // answer.
    if ((x11 && reachesX11()) || (wayland && reachesWayland()))
        return {};
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty() && waylandDisplay.isEmpty())
        return QStringLiteral("needs an X11 or Wayland session, and neither DISPLAY nor WAYLAND_DISPLAY is set");
    QStringList tried;
    if (x11 && !display.isEmpty())
        tried.append(QStringLiteral("X display %1").arg(display));
    if (wayland && !waylandDisplay.isEmpty())
        tried.append(QStringLiteral("Wayland display %1").arg(waylandDisplay));
    // Empty only when a single platform is wanted and just the other one's variable is set: "xcb"
    // with WAYLAND_DISPLAY alone reports that DISPLAY is not set.
    if (tried.isEmpty())
        return QStringLiteral("needs an X11 or Wayland session, and %1 is not set")
            .arg(x11 ? QLatin1String("DISPLAY") : QLatin1String("WAYLAND_DISPLAY"));
    return QStringLiteral("needs an X11 or Wayland session, and cannot reach the %1").arg(tried.join(QLatin1String(" or the ")));
}

} // namespace display_session
