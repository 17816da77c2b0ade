// SPDX-License-Identifier: GPL-3.0-or-later
#include "renderoptions.h"

#include "audio/bandlimits.h"
#include "cli/commandline.h"
#include "settings/colormanager.h"

#include <QCommandLineParser>

#include <cmath>
#include <functional>

// Turns command line words into checked render options. The parser first sorts the words by the
// declared options; then names are looked up, numbers are read through one shared range check, and
// flags and paths are copied. Rules between options come after that, since they need the stored
// values, and the input file is checked last. The first problem found ends the work with a message
// in error, which must point to a string; options not given keep the defaults of the struct.
std::optional<RenderOptions> parseRenderOptions(const QStringList &arguments, QString *error)
{
    // One list serves the help text, the lookup and the error message. The index found in it is
    // used later to pick from a fresh builtInPresets() list, so the order must be the same in
    // both.
    const std::vector<ColorPreset> presets = ColorManager::builtInPresets();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders an audio file through a visual style to PNG images."));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("Style, by name or label in any case (%1; default lineWave).")
                                      .arg(visualizer_mode::nameList()),
                                  QStringLiteral("NAME"));
    const QCommandLineOption preset(QStringLiteral("preset"),
                                    QStringLiteral("Built-in colour preset, by name in any case or by number (%1; "
                                                   "default 0).")
                                        .arg(preset_name::list(presets)),
                                    QStringLiteral("NAME|N"));
    const QCommandLineOption autoHue(QStringLiteral("auto-hue"), QStringLiteral("Cycle the colours as the strip does."));
    const QCommandLineOption bands(QStringLiteral("bands"), QStringLiteral("Number of bands (default 80)."),
                                   QStringLiteral("N"));
    const QCommandLineOption sensitivity(QStringLiteral("sensitivity"),
                                         QStringLiteral("Gain, 0 to %1 (default 2.2).").arg(command_line::maxSensitivity),
                                         QStringLiteral("S"));
    const QCommandLineOption autoSensitivity(
        QStringLiteral("auto-sensitivity"),
        QStringLiteral("Move the sensitivity with the sound, from 0.5 to 4.0, as the strip's Auto does "
                       "(starting from --sensitivity); the waveform styles keep their own gain."));
    const QCommandLineOption thickness(QStringLiteral("thickness"), QStringLiteral("Line thickness (default 0.05)."),
                                       QStringLiteral("T"));
    const QCommandLineOption full(QStringLiteral("full"), QStringLiteral("The full strip, 1085 points wide."));
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("Device pixel ratio (default 2)."),
                                   QStringLiteral("R"));
    const QCommandLineOption fps(QStringLiteral("fps"), QStringLiteral("Frames per second (default 60), as on a display of that refresh rate."),
                                 QStringLiteral("N"));
    const QCommandLineOption at(QStringLiteral("at"), QStringLiteral("Write the frame at this time to --out."),
                                QStringLiteral("SECONDS"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file for --at: written whole or not at all, "
                                                                                  "never over the input."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption framesDir(QStringLiteral("frames-dir"),
                                       QStringLiteral("Write every frame as frame-000001.png, frame-000002.png, ... "
                                                      "into DIR, created if needed. Frames named so that an earlier "
                                                      "run left there are removed first (links among them are removed, "
                                                      "never followed); other files stay."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption sheet(QStringLiteral("sheet"),
                                   QStringLiteral("With --at and --out: every style's frame, stacked and labelled."));
    parser.addOptions({mode, preset, autoHue, bands, sensitivity, autoSensitivity, thickness, full, scale, fps, at, out, framesDir, sheet});
    command_line::addCommonArguments(parser);

    // Must come before the isSet() and value() calls, which read the result of parsing.
    if (!command_line::parse(parser, arguments, error))
        return std::nullopt;

    RenderOptions options;
    const auto reject = [error](const QString &message) {
        *error = message;
        return std::nullopt;
    };
    if (parser.isSet(mode)) {
        const std::optional<VisualizerMode> parsed = visualizer_mode::fromName(parser.value(mode));
        if (!parsed)
            return reject(visualizer_mode::unknownNameError(parser.value(mode)));
        options.mode = *parsed;
    }
    if (parser.isSet(preset)) {
        const std::optional<std::size_t> index = preset_name::find(presets, parser.value(preset));
        if (!index)
            return reject(preset_name::unknownNameError(parser.value(preset), presets));
        options.preset = int(*index);
    }
    // A set option's value as a number in [low, high], whole when asked, handed to store.
    const auto read = [&](const QCommandLineOption &option, double low, double high, bool whole, const QString &wants,
                          const std::function<void(double)> &store) {
        // Not given is no error: true lets the chain below go on, and the default in options
        // stays.
        if (!parser.isSet(option))
            return true;
        const std::optional<double> value = command_line::number(parser.value(option), low, high);
        // --fps 29.5 lies in range but differs from its floor, 29, so it is turned down; --scale
        // 2.5 passes because whole is false there.
        if (!value || (whole && *value != std::floor(*value))) {
            *error = QStringLiteral("--%1 wants %2, not '%3'").arg(option.names().constFirst(), wants, parser.value(option));
            return false;
        }
        // Reached only with a checked value, so the conversions to int in the callers lose
        // nothing.
        store(*value);
        return true;
    };
    // The && stops at the first bad value, so error keeps the message about that one and later
    // options are not read. Each call gives the limits, whether the number must be whole, the
    // words for the message and where the value goes. The lower limit of 1 for fps matters beyond
    // the message: FrameDriver divides by it.
    const bool numbersRead =
        read(bands, 1, maxBandCount, true, QStringLiteral("a whole number from 1 to %1").arg(maxBandCount),
             [&](double v) { options.bands = int(v); }) &&
        read(sensitivity, 0, command_line::maxSensitivity, false, command_line::sensitivityRule(),
             [&](double v) { options.sensitivity = float(v); }) &&
        read(thickness, 0, 100, false, QStringLiteral("a number from 0 to 100"), [&](double v) { options.thickness = v; }) &&
        read(scale, 0.25, 8, false, QStringLiteral("a number from 0.25 to 8"), [&](double v) { options.scale = v; }) &&
        read(fps, 1, 1000, true, QStringLiteral("a whole number from 1 to 1000"), [&](double v) { options.fps = int(v); }) &&
        read(at, 0, 1e7, false, QStringLiteral("a time in seconds"), [&](double v) { options.at = v; });
    if (!numbersRead)
        return std::nullopt;
    options.autoHue = parser.isSet(autoHue);
    options.autoSensitivity = parser.isSet(autoSensitivity);
    options.fullBar = parser.isSet(full);
    // value() of an option not given is empty, and an empty path is how the rest of the program
    // tells that no such output is wanted.
    options.out = parser.value(out);
    options.framesDir = parser.value(framesDir);
    options.sheet = parser.isSet(sheet);

    // True when just one of the two is there: --at 3 without --out is refused, and so is --out
    // without --at. --at 0 counts as given, since the test is has_value().
    if (options.at.has_value() != !options.out.isEmpty())
        return reject(QStringLiteral("--at and --out go together"));
    // After the check above, no --at also means no --out, so --frames-dir is the only output left.
    if (!options.at && options.framesDir.isEmpty())
        return reject(QStringLiteral("nothing to write: give --at and --out, or --frames-dir (see --help)"));
    // --frames-dir alone passes the checks so far, but the sheet is written only at the --at
    // frame.
    if (options.sheet && !options.at)
        return reject(QStringLiteral("--sheet needs --at and --out"));

    const QStringList files = parser.positionalArguments();
    // None and several get different messages; 2 files give "one audio file at a time, not 2".
    if (files.size() != 1)
        return reject(files.isEmpty() ? QStringLiteral("no audio file given (see --help)")
                                      : QStringLiteral("one audio file at a time, not %1").arg(files.size()));
    options.input = files.first();
    return options;
}
