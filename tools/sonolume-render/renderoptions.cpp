#include "renderoptions.h"

#include "audio/bandlimits.h"
#include "scenes/scenefactory.h"
#include "settings/colormanager.h"

#include <QCommandLineParser>

#include <cmath>

namespace {

QString knownModes()
{
    QStringList names;
    for (VisualizerMode mode : visualizer_mode::allCases) {
        if (makeScene(mode))
            names << visualizer_mode::rawValue(mode);
    }
    return names.join(QStringLiteral(", "));
}

// A number parsed from an option's value within [low, high], or nullopt.
std::optional<double> number(const QString &text, double low, double high)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<RenderOptions> parseRenderOptions(const QStringList &arguments, QString *error)
{
    const int presetCount = int(ColorManager::builtInPresets().size());
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders an audio file through a visual style to PNG images."));
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("Style (%1; default lineWave).").arg(knownModes()),
                                  QStringLiteral("NAME"));
    const QCommandLineOption preset(QStringLiteral("preset"),
                                    QStringLiteral("Built-in colour preset 0..%1 (default 0).").arg(presetCount - 1),
                                    QStringLiteral("N"));
    const QCommandLineOption autoHue(QStringLiteral("auto-hue"), QStringLiteral("Cycle the colours as the strip does."));
    const QCommandLineOption bands(QStringLiteral("bands"), QStringLiteral("Number of bands (default 80)."),
                                   QStringLiteral("N"));
    const QCommandLineOption sensitivity(QStringLiteral("sensitivity"), QStringLiteral("Gain (default 2.2)."),
                                         QStringLiteral("S"));
    const QCommandLineOption thickness(QStringLiteral("thickness"), QStringLiteral("Line thickness (default 0.05)."),
                                       QStringLiteral("T"));
    const QCommandLineOption full(QStringLiteral("full"), QStringLiteral("The full strip, 1085 points wide."));
    const QCommandLineOption scale(QStringLiteral("scale"), QStringLiteral("Device pixel ratio (default 2)."),
                                   QStringLiteral("R"));
    const QCommandLineOption at(QStringLiteral("at"), QStringLiteral("Write the frame at this time to --out."),
                                QStringLiteral("SECONDS"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file for --at."), QStringLiteral("FILE"));
    const QCommandLineOption framesDir(QStringLiteral("frames-dir"),
                                       QStringLiteral("Write every frame as numbered PNGs into DIR."),
                                       QStringLiteral("DIR"));
    const QCommandLineOption sheet(QStringLiteral("sheet"),
                                   QStringLiteral("With --at and --out: every style's frame, stacked and labelled."));
    parser.addOptions({mode, preset, autoHue, bands, sensitivity, thickness, full, scale, at, out, framesDir, sheet});
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Any audio file libsndfile can read."));

    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    RenderOptions options;
    const auto reject = [error](const QString &message) {
        *error = message;
        return std::nullopt;
    };
    if (parser.isSet(mode)) {
        const std::optional<VisualizerMode> parsed = visualizer_mode::fromRawValue(parser.value(mode));
        if (!parsed || !makeScene(*parsed))
            return reject(QStringLiteral("unknown mode '%1' (known: %2)").arg(parser.value(mode), knownModes()));
        options.mode = *parsed;
    }
    if (parser.isSet(preset)) {
        const std::optional<double> value = number(parser.value(preset), 0, presetCount - 1);
        if (!value || *value != std::floor(*value))
            return reject(QStringLiteral("--preset wants a whole number from 0 to %1, not '%2'")
                              .arg(presetCount - 1)
                              .arg(parser.value(preset)));
        options.preset = int(*value);
    }
    options.autoHue = parser.isSet(autoHue);
    if (parser.isSet(bands)) {
        const std::optional<double> value = number(parser.value(bands), 1, maxBandCount);
        if (!value || *value != std::floor(*value))
            return reject(QStringLiteral("--bands wants a whole number from 1 to %1, not '%2'")
                              .arg(maxBandCount)
                              .arg(parser.value(bands)));
        options.bands = int(*value);
    }
    if (parser.isSet(sensitivity)) {
        const std::optional<double> value = number(parser.value(sensitivity), 0, 1e6);
        if (!value)
            return reject(QStringLiteral("--sensitivity wants a number of 0 or more, not '%1'").arg(parser.value(sensitivity)));
        options.sensitivity = float(*value);
    }
    if (parser.isSet(thickness)) {
        const std::optional<double> value = number(parser.value(thickness), 0, 100);
        if (!value)
            return reject(QStringLiteral("--thickness wants a number from 0 to 100, not '%1'").arg(parser.value(thickness)));
        options.thickness = *value;
    }
    options.fullBar = parser.isSet(full);
    if (parser.isSet(scale)) {
        const std::optional<double> value = number(parser.value(scale), 0.25, 8);
        if (!value)
            return reject(QStringLiteral("--scale wants a number from 0.25 to 8, not '%1'").arg(parser.value(scale)));
        options.scale = *value;
    }
    if (parser.isSet(at)) {
        const std::optional<double> value = number(parser.value(at), 0, 1e7);
        if (!value)
            return reject(QStringLiteral("--at wants a time in seconds, not '%1'").arg(parser.value(at)));
        options.at = *value;
    }
    options.out = parser.value(out);
    options.framesDir = parser.value(framesDir);
    options.sheet = parser.isSet(sheet);

    if (options.at.has_value() != !options.out.isEmpty())
        return reject(QStringLiteral("--at and --out go together"));
    if (!options.at && options.framesDir.isEmpty())
        return reject(QStringLiteral("nothing to write: give --at and --out, or --frames-dir (see --help)"));
    if (options.sheet && !options.at)
        return reject(QStringLiteral("--sheet needs --at and --out"));

    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return reject(files.isEmpty() ? QStringLiteral("no audio file given (see --help)")
                                      : QStringLiteral("one audio file at a time, not %1").arg(files.size()));
    options.input = files.first();
    return options;
}
