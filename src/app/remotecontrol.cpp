// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/remotecontrol.h"

#include "app/appdelegate.h"
#include "app/statusitemcontroller.h"
#include "audio/realtimeanalyzer.h"
#include "settings/colormanager.h"
#include "touchbar/touchbarwindowcontroller.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>

namespace {

// Carries out one parsed request on the running program and sends back a single answer. handle()
// turns the line into a RemoteCommand and passes the work to the tray menu controller or the
// settings store. Verbs that succeed at once leave the switch and share the "ok" at its end; a
// failed setting change, a status and a hide of a showing strip answer by their own route and
// return early. That hide hands its reply to a small object that waits for the analyzer to report
// that it has stopped.
const QByteArray ok = QByteArrayLiteral("ok");

// An empty name becomes JSON null, so whoever reads the status can tell "nothing chosen" from a
// real name.
QJsonValue nameOrDefault(const QString &name)
{
    return name.isEmpty() ? QJsonValue() : QJsonValue(name);
}

// Answers once capture has closed (or after stopPatienceMs), then goes.
class AnswerWhenStopped : public QObject {
public:
    AnswerWhenStopped(RealtimeAnalyzer &analyzer, RequestServer::Reply reply, QObject *parent)
        : QObject(parent), m_reply(std::move(reply))
    {
        // Having this object as its context, the timer cannot fire into it once it has been
        // deleted.
        QTimer::singleShot(RemoteControl::stopPatienceMs, this, &AnswerWhenStopped::answer);
        m_watch = analyzer.isRunning.subscribe([this](bool running) {
            if (!running)
                answer();
        });
    }

private:
    // Both the timer and the running flag can lead here. Whichever comes first sends the answer,
    // and a later call finds m_reply empty and returns.
    void answer()
    {
        if (!m_reply)
            return;
        // The reply is emptied before it is called, so a nested call cannot answer twice. Deletion
        // is deferred because this may be running inside the callback that m_watch, a member,
        // keeps subscribed.
        std::exchange(m_reply, {})(ok);
        deleteLater();
    }

    RequestServer::Reply m_reply;
    Subscription m_watch;
};

} // namespace

RemoteControl::RemoteControl(AppDelegate &delegate, QObject *parent) : QObject(parent), m_delegate(delegate)
{
}

void RemoteControl::handle(const QByteArray &request, const RequestServer::Reply &reply)
{
    using Verb = RemoteCommand::Verb;
    const std::optional<RemoteCommand> command = RemoteCommand::fromLine(request);
    if (!command) {
        // Only the first 40 bytes are echoed, which keeps the error line short whatever was sent.
        reply(QByteArrayLiteral("error this copy does not know the request '") + request.left(40) + '\'');
        return;
    }
    StatusItemController &menu = *m_delegate.statusItemController();
    const bool showing = m_delegate.touchBarController()->isShowing();
    switch (command->verb) {
    case Verb::activate:
        menu.bringBack();
        break;
    case Verb::show:
        // Showing an already visible strip starts nothing again and still answers "ok".
        if (!showing)
            menu.startVisualizer();
        break;
    case Verb::hide:
    case Verb::toggle:
        // While the strip shows, both verbs stop it and the answer comes later. While it is
        // hidden, toggle starts it and hide has nothing to do, so both go on to the immediate
        // "ok".
        if (showing) {
            stopAndAnswer(reply);
            return;
        }
        if (command->verb == Verb::toggle)
            menu.startVisualizer();
        break;
    case Verb::mode:
    case Verb::nextMode:
    case Verb::preset:
        if (const QString error = changeSetting(*command, *m_delegate.colorManager()); !error.isEmpty()) {
            reply("error " + error.toUtf8());
            return;
        }
        break;
    case Verb::preferences:
        menu.showPreferences();
        break;
    case Verb::quit:
        // Queued, so that quit() runs only after control is back in the event loop; the "ok" below
        // is sent before that.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        break;
    case Verb::status:
        // The compact form has no line breaks, which matters because a newline ends the answer on
        // the socket.
        reply(QJsonDocument(status()).toJson(QJsonDocument::Compact));
        return;
    }
    reply(ok);
}

void RemoteControl::stopAndAnswer(const RequestServer::Reply &reply)
{
    // Capture closes in a later turn of the event loop: the answer waits for
    // it, so that a script that hides and then looks finds no stream.
    m_delegate.statusItemController()->stopVisualizer();
    // It deletes itself after answering. The parent covers the other case: if this object goes
    // first, the waiting one goes with it.
    new AnswerWhenStopped(*m_delegate.analyzer(), reply, this);
}

QString RemoteControl::changeSetting(const RemoteCommand &command, ColorManager &store)
{
    using Verb = RemoteCommand::Verb;
    if (command.verb == Verb::nextMode) {
        store.visualizerMode = visualizer_mode::following(store.visualizerMode.get());
    } else if (command.verb == Verb::mode) {
        // The name is looked up before anything is assigned, so an unknown one leaves the stored
        // mode as it was. The preset branch below keeps the same order.
        const std::optional<VisualizerMode> mode = visualizer_mode::fromName(command.argument);
        if (!mode)
            return visualizer_mode::unknownNameError(command.argument);
        store.visualizerMode = *mode;
    } else if (command.verb == Verb::preset) {
        const std::optional<std::size_t> index = preset_name::find(store.presets.get(), command.argument);
        if (!index)
            return preset_name::unknownNameError(command.argument, store.presets.get());
        store.select(int(*index));
    }
    // Also reached by verbs that change no setting: they leave the store alone and look like
    // success.
    return QString();
}

QJsonObject RemoteControl::status() const
{
    const ColorManager &store = *m_delegate.colorManager();
    const std::vector<ColorPreset> &presets = store.presets.get();
    // The index may lie outside the list. With three presets, index 2 gives the third one's name,
    // while 3 or -1 gives a null "preset"; "presetNumber" reports the raw index either way.
    const int preset = store.selectedIndex.get();
    // Selects which stored device is reported, the output for system audio and the input
    // otherwise. An application is named only for system audio.
    const bool system = store.audioSource.get() == AudioSource::systemAudio;
    return {
        {QStringLiteral("running"), true},
        {QStringLiteral("visible"), m_delegate.touchBarController()->isShowing()},
        {QStringLiteral("capturing"), m_delegate.analyzer()->isRunning.get()},
        {QStringLiteral("mode"), visualizer_mode::rawValue(store.visualizerMode.get())},
        {QStringLiteral("preset"), preset >= 0 && std::size_t(preset) < presets.size()
                                       ? QJsonValue(presets[std::size_t(preset)].name)
                                       : QJsonValue()},
        {QStringLiteral("presetNumber"), preset},
        {QStringLiteral("autoHue"), store.autoHue.get()},
        {QStringLiteral("audioSource"), audio_source::rawValue(store.audioSource.get())},
        {QStringLiteral("device"), nameOrDefault(system ? store.captureOutput.get() : store.captureInput.get())},
        {QStringLiteral("application"), nameOrDefault(system ? store.captureApp.get() : QString())},
    };
}
