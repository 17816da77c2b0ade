// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include "app/appdelegate.h"
#include "app/displaysession.h"
#include "app/remotecommand.h"
#include "app/remotecontrol.h"
#include "app/runtimefolder.h"
#include "app/singleinstance.h"
#include "app/statusitemcontroller.h"
#include "app/unixsignalwatcher.h"
#include "app/waveformicon.h"
#include "cli/commandline.h"
#include "settings/colormanager.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

using command_line::exitUsage;
// --status when no copy runs.
constexpr int exitNoCopy = 3;
// How long --quit waits for the running copy to end.
constexpr int quitPatienceMs = 10000;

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

void printProblem(const QString &problem)
{
    if (!problem.isEmpty())
        std::fprintf(stderr, "sonolume: %s\n", qPrintable(problem));
}

// The running copy answered command: what the command prints, and its exit status.
int finishCommand(const RemoteCommand &command, SingleInstance &instance)
{
    static const QByteArray error = QByteArrayLiteral("error ");
    const QByteArray answer = instance.answer();
    if (answer.startsWith(error)) {
        printProblem(QString::fromUtf8(answer.mid(error.size())));
        return exitUsage;
    }
    if (command.verb == RemoteCommand::Verb::status)
        std::printf("%s\n", answer.constData());
    if (command.verb == RemoteCommand::Verb::quit && !instance.waitUntilGone(quitPatienceMs)) {
        printProblem(QStringLiteral("the running copy agreed to quit but still runs after %1 s").arg(quitPatienceMs / 1000));
        return 1;
    }
    return 0;
}

// No copy runs, and command starts none.
int finishWithoutCopy(const RemoteCommand &command)
{
    if (command.verb != RemoteCommand::Verb::status)
        return 0;
    std::printf("{\"running\": false}\n");
    return exitNoCopy;
}

} // namespace

int runApplication(int &argc, char *argv[], const std::function<void(AppDelegate &)> &launched)
{
    const ProgramArguments arguments = takeProgramArguments(argc, argv);
    if (!arguments.error.isEmpty()) {
        printProblem(arguments.error);
        return exitUsage;
    }
    const RemoteCommand &command = arguments.command;

    // A later launch hands its command to the copy that runs and ends here.
    const RuntimeFolder folder = privateRuntimeFolder();
    printProblem(folder.problem);
    SingleInstance instance(folder.path);
    switch (instance.reach(command.line(), command.startsCopy())) {
    case SingleInstance::Reach::answered:
        return finishCommand(command, instance);
    case SingleInstance::Reach::unanswered:
        printProblem(instance.problem());
        return 1;
    case SingleInstance::Reach::noCopy:
        printProblem(instance.problem());
        return finishWithoutCopy(command);
    case SingleInstance::Reach::alone:
        printProblem(instance.problem());
        break;
    case SingleInstance::Reach::firstCopy:
        break;
    }

    // Qt would abort without a display; a launch that only hands over needs none.
    if (const QString problem = display_session::problem(argc, argv); !problem.isEmpty()) {
        printProblem(problem);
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

    // A change the command asks for is made before the launch, so that the
    // copy starts with it (and starts not at all for a name nobody knows).
    auto store = std::make_unique<ColorManager>();
    if (command.changesSetting()) {
        const QString error = RemoteControl::changeSetting(command, *store);
        if (!error.isEmpty()) {
            printProblem(error);
            return exitUsage;
        }
    }
    AppDelegate delegate(std::move(store));
    RemoteControl remoteControl(delegate);
    UnixSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, &app, &QCoreApplication::quit);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    QTimer::singleShot(0, &delegate, [&delegate, &instance, &remoteControl, &command, &launched] {
        delegate.applicationDidFinishLaunching();
        if (!instance.listen([&remoteControl](const QByteArray &request, const RequestServer::Reply &reply) {
                remoteControl.handle(request, reply);
            }))
            printProblem(instance.problem());
        if (command.verb == RemoteCommand::Verb::preferences)
            delegate.statusItemController()->showPreferences();
        if (launched)
            launched(delegate);
    });
    return app.exec();
}
