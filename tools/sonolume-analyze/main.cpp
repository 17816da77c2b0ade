// SPDX-License-Identifier: GPL-3.0-or-later
// sonolume-analyze: prints the band spectrum of an audio file, or of live
// capture, as JSON lines, one object per analysis, for other programs to consume.

#include "audio/audiofilereader.h"
#include "audio/bandlimits.h"
#include "cli/commandline.h"
#include "jsonlineprinter.h"
#include "liveanalysis.h"
#include "options.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// A run that started but could not finish: damaged audio, output that cannot be written.
constexpr int exitFailed = 1;
// Frames asked of the reader in each pass of the loop in analyzeFile. Analyses are delivered once
// per pass, so this also sets how much audio is fed before its lines are printed.
constexpr int feedBlockFrames = 1024;
// QTimer counts whole milliseconds in an int; this keeps well inside it.
constexpr double maxSeconds = 1.0e6;

// Prints the message and hands back the usage status, so a caller can write "return fail(...)". A
// file that cannot be opened ends this way too, whereas damage met later, while reading, gives
// exitFailed.
int fail(const QString &message)
{
    command_line::printError(message);
    return command_line::exitUsage;
}

// The match is exact and case-sensitive: "System" gives nullopt, which parseOptions turns into its
// error for --live.
std::optional<AudioSource> liveSource(const QString &name)
{
    if (name == QLatin1String("system"))
        return AudioSource::systemAudio;
    if (name == QLatin1String("microphone"))
        return AudioSource::microphone;
    return std::nullopt;
}

// --device, --app, --wait and --list: what live capture listens to.
bool parseCaptureOptions(const QCommandLineParser &parser, Options &options, QString *error)
{
    // Stores the reason and returns false, so that each check below can refuse in a single return
    // statement.
    const auto refuse = [error](const QString &why) {
        *error = why;
        return false;
    };
    // Looked up by name, so the strings here must match the options declared in parseOptions. An
    // option that was not given yields an empty string.
    const QString device = parser.value(QStringLiteral("device"));
    const QString app = parser.value(QStringLiteral("app"));
    // Both isSet and isEmpty are needed: --device "" is refused here, while a missing --device has
    // the same empty value and must pass.
    if (parser.isSet(QStringLiteral("device")) && (!options.live || device.isEmpty()))
        return refuse(QStringLiteral("--device goes with --live and wants a name (see --list)"));
    // options.live is an optional, and an empty one also differs from systemAudio. This one
    // comparison therefore refuses --app with the microphone and --app without --live.
    if (parser.isSet(QStringLiteral("app")) && (options.live != AudioSource::systemAudio || app.isEmpty()))
        return refuse(QStringLiteral("--app goes with --live system and wants a name (see --list)"));
    if (!device.isEmpty() && !app.isEmpty())
        return refuse(QStringLiteral("--app and --device do not go together: an application is heard wherever it plays"));
    (options.live == AudioSource::systemAudio ? options.capture.output : options.capture.input) = device;
    options.capture.app = app;
    options.list = parser.isSet(QStringLiteral("list"));
    options.wait = parser.isSet(QStringLiteral("wait"));
    // Reads options.list, so it has to come after the assignments above.
    if (options.wait && !options.live && !options.list)
        return refuse(QStringLiteral("--wait goes with --live or --list"));
    return true;
}

// Turns the command line into one of three modes: list, live capture or one file. The first
// problem found is written to *error, which must not be null, and ends the parsing with nullopt.
// Options that were not given keep the defaults of Options.
std::optional<Options> parseOptions(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints the band spectrum of an audio file, or of live capture, as JSON lines."));
    // The limit shown in the help is the same constant the check below uses, so the two cannot
    // drift apart.
    const QCommandLineOption bands(QStringLiteral("bands"), QStringLiteral("Number of bands (0..%1, default 80).").arg(maxBandCount),
                                   QStringLiteral("N"));
    const QCommandLineOption sensitivity(QStringLiteral("sensitivity"),
                                         QStringLiteral("Gain on the band values, 0 to %1 (default 2.2).").arg(command_line::maxSensitivity),
                                         QStringLiteral("S"));
    const QCommandLineOption autoSensitivity(
        QStringLiteral("auto-sensitivity"),
        QStringLiteral("Move the sensitivity with the sound, from 0.5 to 4.0, so that the loudest bands of the "
                       "last few seconds just reach 1 (starting from --sensitivity)."));
    const QCommandLineOption waveform(QStringLiteral("waveform"), QStringLiteral("Add the latest 1024 samples to each line."));
    const QCommandLineOption live(QStringLiteral("live"),
                                  QStringLiteral("Analyse what the computer plays (system) or the default input "
                                                 "(microphone) instead of a file; \"time\" is then seconds since "
                                                 "capture began. Ends on SIGINT or SIGTERM."),
                                  QStringLiteral("system|microphone"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("With --live: stop after S seconds of capture."),
                                     QStringLiteral("S"));
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("With --live: this output (system) or input (microphone), by its "
                                                   "name from --list, instead of the default."),
                                    QStringLiteral("NAME"));
    const QCommandLineOption app(QStringLiteral("app"),
                                 QStringLiteral("With --live system: only this application's playback, by its "
                                                "name from --list; silence while it plays nothing."),
                                 QStringLiteral("NAME"));
    const QCommandLineOption wait(QStringLiteral("wait"),
                                  QStringLiteral("With --live or --list: wait for a sound server instead of failing, "
                                                 "and for it to come back if it goes away."));
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("Print what can be captured (outputs, inputs, applications "
                                                 "playing), one JSON object per line."));
    // Options must be added before the parse. parseCaptureOptions finds the last four by their
    // names, not through these objects.
    parser.addOptions({bands, sensitivity, autoSensitivity, waveform, live, seconds, device, app, wait, list});
    command_line::addCommonArguments(parser);

    if (!command_line::parse(parser, arguments, error))
        return std::nullopt;
    Options options;
    if (parser.isSet(bands)) {
        bool ok = false;
        options.bands = parser.value(bands).toInt(&ok);
        // toInt gives 0 for text that is no number, and 0 is a valid band count. Without ok,
        // "--bands abc" would pass as zero bands.
        if (!ok || options.bands < 0 || options.bands > maxBandCount) {
            *error = QStringLiteral("--bands wants a whole number from 0 to %1, not '%2'").arg(maxBandCount).arg(parser.value(bands));
            return std::nullopt;
        }
    }
    if (parser.isSet(sensitivity)) {
        const std::optional<double> gain = command_line::number(parser.value(sensitivity), 0.0, command_line::maxSensitivity);
        if (!gain) {
            *error = QStringLiteral("--sensitivity wants %1, not '%2'").arg(command_line::sensitivityRule(), parser.value(sensitivity));
            return std::nullopt;
        }
        options.sensitivity = float(*gain);
    }
    options.autoSensitivity = parser.isSet(autoSensitivity);
    options.waveform = parser.isSet(waveform);
    if (parser.isSet(live)) {
        // Has to be settled before --seconds and parseCaptureOptions, which both test
        // options.live.
        options.live = liveSource(parser.value(live));
        if (!options.live) {
            *error = QStringLiteral("--live wants system or microphone, not '%1'").arg(parser.value(live));
            return std::nullopt;
        }
    }
    if (parser.isSet(seconds)) {
        bool ok = false;
        options.seconds = parser.value(seconds).toDouble(&ok);
        if (!options.live) {
            *error = QStringLiteral("--seconds goes with --live");
            return std::nullopt;
        }
        // Written as a negated range so that "nan" is refused: its comparisons are false, so the
        // negation is true. The upper limit of 1.0e6 seconds becomes 1,000,000,000 ms in
        // analyzeLive, below the int maximum of 2,147,483,647.
        if (!ok || !(options.seconds > 0.0 && options.seconds <= maxSeconds)) {
            *error = QStringLiteral("--seconds wants a number above 0 and at most %1, not '%2'").arg(maxSeconds).arg(parser.value(seconds));
            return std::nullopt;
        }
    }
    if (!parseCaptureOptions(parser, options, error))
        return std::nullopt;
    const QStringList files = parser.positionalArguments();
    // List and live return before the file count is checked, since that check would demand a file
    // from them.
    if (options.list) {
        if (options.live || !files.isEmpty()) {
            *error = QStringLiteral("--list goes alone (with --wait at most)");
            return std::nullopt;
        }
        return options;
    }
    if (options.live) {
        if (!files.isEmpty()) {
            *error = QStringLiteral("--live takes no audio file");
            return std::nullopt;
        }
        return options;
    }
    // Only file mode gets here, and it needs exactly one name: none and several get different
    // messages.
    if (files.size() != 1) {
        *error = files.isEmpty() ? QStringLiteral("no audio file given (see --help)")
                                 : QStringLiteral("one audio file at a time, not %1").arg(files.size());
        return std::nullopt;
    }
    options.file = files.first();
    return options;
}

// Runs without an event loop: each pass reads a block, feeds it and delivers its analyses, which
// makes the printer write their lines through its subscription.
int analyzeFile(const Options &options)
{
    AudioFileReader reader;
    if (!reader.open(options.file))
        return fail(reader.errorString());

    RealtimeAnalyzer analyzer;
    // The settings are made before the first block is fed, so no analysis uses the analyzer's
    // defaults.
    analyzer._bandCount = options.bands;
    analyzer.sensitivity = options.sensitivity;
    analyzer.autoSensitivity = options.autoSensitivity;
    analyzer.restsInSilence = false; // one line per hop, silence too
    // A file's lines carry the position in the file of the analysis's newest sample.
    const double sampleRate = reader.sampleRate();
    // Index 0 gets the time of one full hop, not 0, and index 9 that of ten hops. The printer is
    // declared after the analyzer it refers to, and so is destroyed before it.
    JsonLinePrinter printer(
        analyzer, [sampleRate](qint64 index) { return double(index + 1) * RealtimeAnalyzer::hopSize / sampleRate; },
        options.waveform, false);

    // Stops reading once a write has failed. Lines are not flushed one by one here, so a failure
    // may show only some blocks later, or in finish().
    while (!printer.failed()) {
        // An empty block means the end of the audio or a read error; reader.failed() tells them
        // apart after the loop.
        const std::vector<float> &block = reader.readMix(feedBlockFrames);
        if (block.empty())
            break;
        analyzer.feedRingBuffer(block.data(), int(block.size()), float(reader.sampleRate()));
        // This block's analyses now, so memory stays flat for long files.
        analyzer.deliverAnalyses();
    }
    // Comes before the damage check so that buffered lines are flushed in either case. If both
    // went wrong, only the write failure is handled.
    if (!printer.finish())
        return exitFailed;
    // The analyses before the damage are printed: a reader may use them, but must know.
    if (reader.failed()) {
        command_line::printError(reader.errorString());
        return exitFailed;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Set before parsing, because QCommandLineParser takes the name and version for its help and
    // version texts from the application.
    QCoreApplication::setApplicationName(QStringLiteral("sonolume-analyze"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SONOLUME_VERSION));

    QString error;
    const std::optional<Options> options = parseOptions(QCoreApplication::arguments(), &error);
    if (!options)
        return fail(error);
    // parseOptions refuses --list together with --live, so the order of these tests hides no
    // request. With neither, options->file is set.
    if (options->list)
        return listCaptureDevices(*options);
    return options->live ? analyzeLive(*options) : analyzeFile(*options);
}
