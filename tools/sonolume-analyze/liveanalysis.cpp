// SPDX-License-Identifier: GPL-3.0-or-later
#include "liveanalysis.h"

#include "audio/soundserverwatch.h"
#include "jsonlineprinter.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int exitCaptureFailed = 1;

// Turns SIGINT and SIGTERM into an ordinary quit of the event loop, so that
// capture is closed and output flushed as on any other way out. The signals
// are blocked before the PulseAudio thread exists, which inherits the mask,
// so only this descriptor ever sees them.
class StopSignals {
public:
    StopSignals()
    {
        sigemptyset(&m_signals);
        sigaddset(&m_signals, SIGINT);
        sigaddset(&m_signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
        m_fd = signalfd(-1, &m_signals, SFD_NONBLOCK | SFD_CLOEXEC);
        if (m_fd < 0) {
            // Without the descriptor the default action (ending the process) is better than a deaf tool.
            pthread_sigmask(SIG_UNBLOCK, &m_signals, nullptr);
            return;
        }
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            signalfd_siginfo info;
            while (read(m_fd, &info, sizeof info) == sizeof info) {
            }
            QCoreApplication::exit(0);
        });
    }
    ~StopSignals()
    {
        m_notifier.reset();
        if (m_fd >= 0)
            close(m_fd);
    }
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

private:
    sigset_t m_signals;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// One line per thing that can be captured.
void printDevices(const SoundDevices &devices)
{
    const auto print = [](const char *kind, const SoundDevice &device, bool isDefault) {
        QJsonObject line{{QStringLiteral("kind"), QLatin1String(kind)},
                         {QStringLiteral("name"), device.name},
                         {QStringLiteral("description"), device.description}};
        if (isDefault)
            line.insert(QStringLiteral("default"), true);
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    };
    for (const SoundDevice &output : devices.outputs)
        print("output", output, output.name == devices.defaultOutput);
    for (const SoundDevice &input : devices.inputs)
        print("input", input, input.name == devices.defaultInput);
    for (const SoundDevice &app : devices.apps)
        print("app", app, false);
}

} // namespace

int analyzeLive(const Options &options)
{
    StopSignals stopSignals;

    RealtimeAnalyzer analyzer;
    analyzer._bandCount = options.bands;
    analyzer.sensitivity = options.sensitivity;
    analyzer.autoSensitivity = options.autoSensitivity;
    analyzer.keepTrying = options.wait;
    // A line for every hop heard, silence too, made as it arrives.
    analyzer.restsInSilence = false;
    analyzer.select(options.capture);

    // Live lines carry the time since capture began, to each analysis's own
    // making: the lines of an analysis leave a few at a time, up to three hops
    // after it, as the analyzer wakes this thread.
    std::optional<RealtimeAnalyzer::AnalysisTime> began;
    JsonLinePrinter printer(
        analyzer,
        [&began, &analyzer](qint64) {
            return began ? std::max(0.0, std::chrono::duration<double>(analyzer.analysisTime() - *began).count())
                         : 0.0;
        },
        options.waveform, true);
    const Subscription printed = analyzer.waveformData.subscribe([&printer](const std::vector<float> &) {
        if (printer.failed())
            QCoreApplication::exit(exitCaptureFailed);
    });

    QObject::connect(&analyzer, &RealtimeAnalyzer::startFailed, [] { QCoreApplication::exit(exitCaptureFailed); });
    const Subscription live = analyzer.captureStatus.subscribe([&](CaptureStatus status) {
        if (status != CaptureStatus::live || began)
            return;
        began = RealtimeAnalyzer::AnalysisTime::clock::now();
        // Precise: a coarse timer may end a long capture up to 5 % early.
        if (options.seconds > 0.0)
            QTimer::singleShot(std::chrono::milliseconds(qint64(options.seconds * 1000.0)), Qt::PreciseTimer,
                               [] { QCoreApplication::exit(0); });
    });
    const Subscription running = analyzer.isRunning.subscribe([&](bool isRunning) {
        if (!isRunning && began) {
            std::fprintf(stderr, "sonolume-analyze: the sound server ended the capture\n");
            QCoreApplication::exit(exitCaptureFailed);
        }
    });
    analyzer.start(*options.live);
    const int status = QCoreApplication::exec();
    // What was analysed before the end and is still on its way.
    if (status == 0)
        analyzer.deliverAnalyses();
    return printer.finish() ? status : exitCaptureFailed;
}

int listCaptureDevices(const Options &options)
{
    SoundServerWatch watch(options.wait);
    QObject::connect(&watch, &SoundServerWatch::changed, [&watch] {
        printDevices(watch.devices());
        QCoreApplication::exit(0);
    });
    QObject::connect(&watch, &SoundServerWatch::lost, [&options](const QString &error) {
        if (options.wait)
            return;
        std::fprintf(stderr, "sonolume-analyze: no sound server: %s\n", qPrintable(error));
        QCoreApplication::exit(exitCaptureFailed);
    });
    const int status = QCoreApplication::exec();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "sonolume-analyze: the list could not be written\n");
        return exitCaptureFailed;
    }
    return status;
}
