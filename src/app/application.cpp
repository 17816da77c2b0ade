#include "app/application.h"

#include "app/appdelegate.h"
#include "app/displaysession.h"
#include "app/singleinstance.h"
#include "app/statusitemcontroller.h"
#include "app/unixsignalwatcher.h"
#include "app/waveformicon.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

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

// Qt's own event loop rather than GLib's, unless the user chose (QT_NO_GLIB
// set to anything, even empty, stays as it is). The program runs no GLib
// sources, and GLib's loop pays a write for every event posted and a
// second poll per wake: with analyses arriving about 94 times a second that
// was about a tenth of the program's CPU. Returns whether it chose.
bool preferQtEventLoop()
{
    if (qEnvironmentVariableIsSet("QT_NO_GLIB"))
        return false;
    qputenv("QT_NO_GLIB", "1");
    return true;
}

void reportInstanceProblem(const SingleInstance &instance)
{
    if (!instance.problem().isEmpty())
        std::fprintf(stderr, "sonolume: %s\n", qPrintable(instance.problem()));
}

} // namespace

int runApplication(int &argc, char *argv[], const std::function<void(AppDelegate &)> &launched)
{
    // A second launch hands over to the copy that runs and ends here.
    SingleInstance instance;
    if (!instance.claim()) {
        reportInstanceProblem(instance);
        return instance.problem().isEmpty() ? 0 : 1;
    }
    reportInstanceProblem(instance);

    // Qt would abort without a display; a launch that only hands over needs none.
    if (const QString problem = display_session::problem(argc, argv); !problem.isEmpty()) {
        std::fprintf(stderr, "sonolume: %s\n", qPrintable(problem));
        return 1;
    }
    preferXcbOnWayland();
    const bool choseEventLoop = preferQtEventLoop();
    QApplication app(argc, argv);
    // The loop is made: programs started from here get the user's environment.
    if (choseEventLoop)
        qunsetenv("QT_NO_GLIB");
    warnAboutUnknownArguments(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sonolume"));
    QApplication::setApplicationVersion(QStringLiteral(SONOLUME_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(SONOLUME_APP_ID));
    QApplication::setWindowIcon(waveformIcon());
    // A tray program: closing the preferences window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate;
    UnixSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, &app, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, [&delegate, &instance, &launched] {
        delegate.applicationDidFinishLaunching();
        QObject::connect(&instance, &SingleInstance::activationRequested, delegate.statusItemController(),
                         &StatusItemController::bringBack);
        if (!instance.listen())
            reportInstanceProblem(instance);
        if (launched)
            launched(delegate);
    });
    return app.exec();
}
