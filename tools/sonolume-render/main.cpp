// sonolume-render: plays an audio file through the analyzer and a visual
// style, headless, and writes the frames as PNG images: one frame, every
// frame, or a contact sheet of every style.

#include "contactsheet.h"
#include "framedriver.h"
#include "progressbar.h"
#include "renderoptions.h"

#include "audio/audiofilereader.h"
#include "audio/realtimeanalyzer.h"
#include "cli/commandline.h"
#include "render/scenerenderer.h"
#include "scenes/styles/scenefactory.h"
#include "touchbar/huecycle.h"
#include "settings/colormanager.h"

#include <QDir>
#include <QGuiApplication>

#include <cmath>
#include <cstdio>
#include <memory>

#include <sndfile.h>

namespace {

constexpr int exitFailure = 2;
constexpr double stripHeight = 30.0;
constexpr double stripWidth = 685.0;
constexpr double fullStripWidth = 1085.0;

int fail(const QString &message)
{
    command_line::printError(message);
    return exitFailure;
}

// Frames in the whole file at 60 per second, for the progress bar.
long frameCountOf(const QString &path)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return 0;
    sf_close(file);
    return info.samplerate > 0 ? long(info.frames * FrameDriver::framesPerSecond / info.samplerate) : 0;
}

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
    scene->setSensitivity(analyzer.sensitivity.get());
    scene->setLineThickness(options.thickness);
    scene->present();
    return scene;
}

class FramePainter {
public:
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
    AudioFileReader reader;
    if (!reader.open(options.input))
        return fail(reader.errorString());
    if (!options.framesDir.isEmpty() && !QDir().mkpath(options.framesDir))
        return fail(QStringLiteral("cannot create the folder %1").arg(options.framesDir));

    RealtimeAnalyzer analyzer;
    analyzer._bandCount = options.bands;
    if (options.sensitivity)
        analyzer.sensitivity = *options.sensitivity;

    double hue = 0.0;
    long hueSteps = 0;
    const ColorList colors = options.autoHue ? hue_cycle::colors(hue)
                                             : ColorManager::builtInPresets()[std::size_t(options.preset)].nsColors();
    std::vector<Styled> styles;
    for (VisualizerMode mode : visualizer_mode::allCases) {
        if ((options.sheet || mode == options.mode) && makeScene(mode))
            styles.push_back({mode, makeConfiguredScene(mode, options, analyzer, colors)});
    }
    std::vector<Scene *> scenes;
    for (const Styled &styled : styles)
        scenes.push_back(styled.scene.get());

    const long atFrame = options.at ? std::max(1L, std::lround(*options.at * FrameDriver::framesPerSecond)) : 0;
    FrameDriver driver(reader, analyzer, scenes);
    ProgressBar progress(options.framesDir.isEmpty() ? atFrame : frameCountOf(options.input));
    FramePainter painter(options);
    while (driver.advance()) {
        if (options.autoHue) {
            // The strip steps the hue on a 0.35 s timer; here audio time stands in for it.
            const long due = long(driver.time() / hue_cycle::stepInterval);
            if (hueSteps < due) {
                for (; hueSteps < due; ++hueSteps)
                    hue = hue_cycle::nextHue(hue);
                for (Scene *scene : scenes)
                    scene->setColors(hue_cycle::colors(hue));
            }
        }
        if (!options.framesDir.isEmpty()) {
            const QString path = QDir(options.framesDir).filePath(QStringLiteral("frame-%1.png").arg(driver.frame(), 6, 10, QLatin1Char('0')));
            if (!painter.render(*scenes.front()).save(path, "PNG"))
                return fail(QStringLiteral("cannot write %1").arg(path));
        }
        if (driver.frame() == atFrame) {
            const QImage image = options.sheet ? painter.sheet(styles) : painter.render(*scenes.front());
            if (!image.save(options.out, "PNG"))
                return fail(QStringLiteral("cannot write %1").arg(options.out));
            if (options.framesDir.isEmpty())
                return 0;
        }
        progress.show(driver.frame());
    }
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
