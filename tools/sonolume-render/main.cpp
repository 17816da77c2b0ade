// SPDX-License-Identifier: GPL-3.0-or-later
// sonolume-render: plays an audio file through the analyzer and a visual
// style, headless, and writes the frames as PNG images: one frame, every
// frame, or a contact sheet of every style.

#include "contactsheet.h"
#include "framedriver.h"
#include "outputfiles.h"
#include "progressbar.h"
#include "renderoptions.h"

#include "audio/audiofilereader.h"
#include "audio/realtimeanalyzer.h"
#include "cli/commandline.h"
#include "render/scenerenderer.h"
#include "scenes/styles/scenefactory.h"
#include "settings/colormanager.h"
#include "touchbar/huecycle.h"

#include <QGuiApplication>

#include <cmath>
#include <memory>
#include <optional>

namespace {

// Turns parsed options into PNG files. The run checks the output path, opens the input, prepares
// the frames folder, sets up the analyzer and then the scenes, and loops over the frame driver,
// which feeds audio and updates the scenes before each painting. The analyzer has to be configured
// first, because scenes take their sensitivity from it. One vector owns the scenes while the
// driver and the loop use plain pointers to them, so it must keep them alive until the loop ends.
constexpr int exitFailure = 2;
constexpr double stripHeight = 30.0;
constexpr double stripWidth = 685.0;
constexpr double fullStripWidth = 1085.0;

int fail(const QString &message)
{
    command_line::printError(message);
    return exitFailure;
}

// Frames in the whole file at fps per second, for the progress bar; unknown
// where the file does not tell its length. Divided first: a length near the
// top of its type must not overflow.
std::optional<long> frameCountOf(const AudioFileReader &reader, int fps)
{
    if (!reader.frames())
        return std::nullopt;
    const qint64 rate = reader.sampleRate();
    const qint64 frames = *reader.frames();
    // At 44100 Hz, 100000 samples and 60 fps: 2 whole seconds give 120 frames and the 11800
    // samples left give 16, so 136.
    return long(frames / rate * fps + frames % rate * fps / rate);
}

// The mode travels with its scene so that the sheet can label the frame.
struct Styled {
    VisualizerMode mode;
    std::unique_ptr<Scene> scene;
};

// Configured in the strip controller's order: size, band count, colours,
// the analyzer's sensitivity, the line thickness; then presented.
std::unique_ptr<Scene> makeConfiguredScene(VisualizerMode mode, const RenderOptions &options,
                                           const RealtimeAnalyzer &analyzer, const ColorList &colors)
{
    std::unique_ptr<Scene> scene = makeScene(mode);
    scene->setSize(QSizeF(options.fullBar ? fullStripWidth : stripWidth, stripHeight));
    scene->setBandCount(options.bands);
    scene->setColors(colors);
    scene->setSensitivity(analyzer.sceneSensitivity());
    scene->setLineThickness(options.thickness);
    scene->present();
    return scene;
}

class FramePainter {
public:
    // Keeps a reference, so the options must outlive the painter.
    explicit FramePainter(const RenderOptions &options) : m_options(options) {}

    QImage render(const Scene &scene)
    {
        QImage image = SceneRenderer::makeTarget(scene.size(), m_options.scale);
        m_renderer.render(scene, image);
        return image;
    }

    QImage sheet(const std::vector<Styled> &styles)
    {
        std::vector<std::pair<QString, QImage>> frames;
        for (const Styled &styled : styles)
            frames.emplace_back(visualizer_mode::label(styled.mode), render(*styled.scene));
        return makeContactSheet(frames);
    }

private:
    const RenderOptions &m_options;
    SceneRenderer m_renderer;
};

int run(const RenderOptions &options)
{
    if (!options.out.isEmpty()) {
        if (const std::optional<QString> problem = outputProblem(options.out, options.input))
            return fail(*problem);
    }
    AudioFileReader reader;
    if (!reader.open(options.input))
        return fail(reader.errorString());
    // Comes after the input has opened: prepare deletes old frames, and an input that cannot be
    // opened should not cost the user those.
    const FramesFolder frames(options.framesDir);
    QString error;
    if (!options.framesDir.isEmpty() && !frames.prepare(options.input, &error))
        return fail(error);

    RealtimeAnalyzer analyzer;
    analyzer._bandCount = options.bands;
    // Tests for presence, not value, so a given 0 is applied.
    if (options.sensitivity)
        analyzer.sensitivity = *options.sensitivity;
    analyzer.autoSensitivity = options.autoSensitivity;

    double hue = 0.0;
    long hueSteps = 0;
    const ColorList colors = options.autoHue ? hue_cycle::colors(hue)
                                             : ColorManager::builtInPresets()[std::size_t(options.preset)].nsColors();
    std::vector<Styled> styles;
    for (VisualizerMode mode : visualizer_mode::allCases) {
        // Modes for which makeScene gives null are skipped, since makeConfiguredScene uses its
        // scene unchecked.
        if ((options.sheet || mode == options.mode) && makeScene(mode))
            styles.push_back({mode, makeConfiguredScene(mode, options, analyzer, colors)});
    }
    std::vector<Scene *> scenes;
    for (const Styled &styled : styles)
        scenes.push_back(styled.scene.get());

    // Frames count from 1, so --at 0 means frame 1, and --at 1.5 at 60 fps means frame 90. Without
    // --at the 0 matches no frame.
    const long atFrame = options.at ? std::max(1L, std::lround(*options.at * options.fps)) : 0;
    FrameDriver driver(reader, analyzer, scenes, options.fps);
    // With --at alone the loop ends at that frame, so it is the total; with a frames folder the
    // whole file is played.
    ProgressBar progress(options.framesDir.isEmpty() ? std::optional<long>(atFrame) : frameCountOf(reader, options.fps));
    FramePainter painter(options);
    while (driver.advance()) {
        if (options.autoHue) {
            // The strip steps the hue on a 0.35 s timer; here audio time stands in for it.
            const long due = long(driver.time() / hue_cycle::stepInterval);
            // At 1 fps the first frame reaches 1 s, which is two full steps of 0.35 s, so the hue
            // moves twice but the scenes are recoloured once.
            if (hueSteps < due) {
                for (; hueSteps < due; ++hueSteps)
                    hue = hue_cycle::nextHue(hue);
                for (Scene *scene : scenes)
                    scene->setColors(hue_cycle::colors(hue));
            }
        }
        if (!options.framesDir.isEmpty() && !writePng(painter.render(*scenes.front()), frames.framePath(driver.frame()), &error))
            return fail(error);
        if (driver.frame() == atFrame) {
            if (!writePng(options.sheet ? painter.sheet(styles) : painter.render(*scenes.front()), options.out, &error))
                return fail(error);
            // Only a frames folder needs the rest of the file.
            if (options.framesDir.isEmpty())
                return 0;
        }
        progress.show(driver.frame(), driver.time());
    }
    // advance() returns false both at the end and at damaged data; asking the reader first keeps
    // damage from being reported as a short file.
    if (reader.failed())
        return fail(reader.errorString());
    if (options.at && driver.frame() < atFrame)
        return fail(QStringLiteral("%1 ends at %2 s, before --at %3")
                        .arg(options.input)
                        .arg(driver.time(), 0, 'f', 2)
                        .arg(*options.at));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Rendering needs no display: draw offscreen unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin from the environment, so the variable must be set
    // by now.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("sonolume-render"));
    QGuiApplication::setApplicationVersion(QStringLiteral(SONOLUME_VERSION));

    QString error;
    const std::optional<RenderOptions> options = parseRenderOptions(QGuiApplication::arguments(), &error);
    if (!options) {
        command_line::printError(error);
        return command_line::exitUsage;
    }
    return run(*options);
}
