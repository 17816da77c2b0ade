// sonolume-analyze: prints the band spectrum of an audio file as JSON lines,
// one object per analysis, for other programs to consume.

#include "audio/audiofilereader.h"
#include "audio/bandlimits.h"
#include "audio/realtimeanalyzer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <optional>

namespace {

constexpr int exitUsage = 2;
constexpr int feedBlockFrames = 1024;

struct Options {
    QString file;
    int bands = 80;
    float sensitivity = RealtimeAnalyzer::defaultSensitivity;
    bool waveform = false;
};

int fail(const QString &message)
{
    std::fprintf(stderr, "sonolume-analyze: %s\n", qPrintable(message));
    return exitUsage;
}

// Nine significant digits: every 32-bit float reads back exactly.
void printNumber(QByteArray &line, double value)
{
    if (std::isfinite(value))
        line += QByteArray::number(value, 'g', 9);
    else
        line += "null"; // JSON has no NaN or infinity
}

void printArray(QByteArray &line, const std::vector<float> &values)
{
    line += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            line += ", ";
        printNumber(line, values[i]);
    }
    line += ']';
}

// Prints one line per published analysis. The waveform is assigned after
// the spectrum, so by then both belong to the same analysis.
class JsonLinePrinter {
public:
    JsonLinePrinter(RealtimeAnalyzer &analyzer, double sampleRate, bool withWaveform)
        : m_analyzer(analyzer), m_sampleRate(sampleRate), m_withWaveform(withWaveform)
    {
        m_subscription = analyzer.waveformData.subscribe([this](const std::vector<float> &waveform) {
            if (m_subscribed)
                print(waveform);
        });
        m_subscribed = true;
    }

private:
    void print(const std::vector<float> &waveform)
    {
        QByteArray line = "{\"index\": " + QByteArray::number(m_index) + ", \"time\": ";
        printNumber(line, double(m_index + 1) * RealtimeAnalyzer::hopSize / m_sampleRate);
        line += ", \"bands\": ";
        printArray(line, m_analyzer.spectrumData.get());
        if (m_withWaveform) {
            line += ", \"waveform\": ";
            printArray(line, waveform);
        }
        line += "}\n";
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
        ++m_index;
    }

    RealtimeAnalyzer &m_analyzer;
    double m_sampleRate;
    bool m_withWaveform;
    qint64 m_index = 0;
    bool m_subscribed = false;
    Subscription m_subscription;
};

std::optional<Options> parseOptions(const QStringList &arguments, QString *error, QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Prints the band spectrum of an audio file as JSON lines."));
    const QCommandLineOption bands(QStringLiteral("bands"), QStringLiteral("Number of bands (0..%1, default 80).").arg(maxBandCount),
                                   QStringLiteral("N"));
    const QCommandLineOption sensitivity(QStringLiteral("sensitivity"), QStringLiteral("Gain on the band values (default 2.2)."),
                                         QStringLiteral("S"));
    const QCommandLineOption waveform(QStringLiteral("waveform"), QStringLiteral("Add the latest 1024 samples to each line."));
    parser.addOptions({bands, sensitivity, waveform});
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Any audio file libsndfile can read."));

    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    Options options;
    if (parser.isSet(bands)) {
        bool ok = false;
        options.bands = parser.value(bands).toInt(&ok);
        if (!ok || options.bands < 0 || options.bands > maxBandCount) {
            *error = QStringLiteral("--bands wants a whole number from 0 to %1, not '%2'").arg(maxBandCount).arg(parser.value(bands));
            return std::nullopt;
        }
    }
    if (parser.isSet(sensitivity)) {
        bool ok = false;
        options.sensitivity = parser.value(sensitivity).toFloat(&ok);
        if (!ok || !std::isfinite(options.sensitivity)) {
            *error = QStringLiteral("--sensitivity wants a number, not '%1'").arg(parser.value(sensitivity));
            return std::nullopt;
        }
    }
    options.waveform = parser.isSet(waveform);
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        *error = files.isEmpty() ? QStringLiteral("no audio file given (see --help)")
                                 : QStringLiteral("one audio file at a time, not %1").arg(files.size());
        return std::nullopt;
    }
    options.file = files.first();
    return options;
}

int analyzeFile(const Options &options)
{
    AudioFileReader reader;
    if (!reader.open(options.file))
        return fail(reader.errorString());

    RealtimeAnalyzer analyzer;
    analyzer._bandCount = options.bands;
    analyzer.sensitivity = options.sensitivity;
    JsonLinePrinter printer(analyzer, reader.sampleRate(), options.waveform);

    for (;;) {
        const std::vector<float> &block = reader.readFirstChannel(feedBlockFrames);
        if (block.empty())
            break;
        analyzer.feedRingBuffer(block.data(), int(block.size()), float(reader.sampleRate()));
        // Deliver this block's analyses now, so memory stays flat for long files.
        QCoreApplication::sendPostedEvents(&analyzer);
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sonolume-analyze"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SONOLUME_VERSION));

    QCommandLineParser parser;
    QString error;
    const std::optional<Options> options = parseOptions(QCoreApplication::arguments(), &error, parser);
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!options)
        return fail(error);
    return analyzeFile(*options);
}
