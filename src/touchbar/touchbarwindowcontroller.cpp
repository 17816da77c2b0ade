// SPDX-License-Identifier: GPL-3.0-or-later
#include "touchbar/touchbarwindowcontroller.h"

#include "audio/realtimeanalyzer.h"
#include "scenes/scene.h"
#include "scenes/styles/scenefactory.h"
#include "settings/colormanager.h"
#include "touchbar/huecycle.h"
#include "touchbar/sceneview.h"

#include <algorithm>
#include <utility>

namespace {

// The modes for which the analyzer computes exactly the bar count's bands
// when their scene is made.
bool setsAnalyzerBandCount(VisualizerMode mode)
{
    // There is no default case, so a compiler that checks enum switches can point out a mode added
    // without a decision here. The return after the switch covers values outside the enum.
    switch (mode) {
    case VisualizerMode::bars:
    case VisualizerMode::mirrorBars:
    case VisualizerMode::blocks:
    case VisualizerMode::flame:
    case VisualizerMode::mountain:
    case VisualizerMode::dots:
    case VisualizerMode::vuMeter:
    case VisualizerMode::pulse:
    case VisualizerMode::plasma:
    case VisualizerMode::rain:
        return true;
    case VisualizerMode::spectrogram:
    case VisualizerMode::filledScope:
    case VisualizerMode::doubleScope:
    case VisualizerMode::lineWave:
        return false;
    }
    return false;
}

} // namespace

TouchBarWindowController::TouchBarWindowController(RealtimeAnalyzer &analyzer, ColorManager &colorManager,
                                                   QObject *parent)
    : QObject(parent), m_analyzer(analyzer), m_colorManager(colorManager)
{
    m_hueTimer.setInterval(int(hue_cycle::stepInterval * 1000));
    // The step is posted to the controller's event queue, the same way the settings' handlers run,
    // instead of running inside the timer's signal.
    connect(&m_hueTimer, &QTimer::timeout, this, [this] {
        QMetaObject::invokeMethod(this, &TouchBarWindowController::stepHue, Qt::QueuedConnection);
    });

    buildTouchBar();
    subscribeToData();
    if (m_colorManager.autoHue.get())
        startHueCycle();
}

TouchBarWindowController::~TouchBarWindowController() = default;

// Makes only an empty bar. The scene and view come from makeItemForIdentifier() when the bar is
// first presented, and until then m_scene is null and incoming data and settings are passed over.
// The last data are cleared because the next scene has seen none of it. Replacing m_touchBar
// destroys the previous bar with its items and views.
void TouchBarWindowController::buildTouchBar()
{
    m_scene.reset();
    m_lastBands.clear();
    m_lastSamples.clear();
    auto bar = std::make_unique<TouchBar>();
    bar->delegate = this;
    bar->defaultItemIdentifiers = {visualizerID};
    bar->principalItemIdentifier = visualizerID;
    m_touchBar = std::move(bar);
}

std::unique_ptr<CustomTouchBarItem> TouchBarWindowController::makeItemForIdentifier(TouchBar &, const QString &identifier)
{
    if (identifier != visualizerID)
        return nullptr;

    // The settings are read as they stand when the item is made, so changes that came while there
    // was no scene are not lost.
    const int width = m_colorManager.fullBar.get() ? fullWidth : normalWidth;
    auto item = std::make_unique<CustomTouchBarItem>(identifier);
    auto view = std::make_unique<SceneView>(QSize(width, viewHeight));
    // The analyses made since the last frame reach the scene before the next.
    connect(&view->frameClock(), &FrameClock::frameDue, &m_analyzer, &RealtimeAnalyzer::deliverAnalysesToFrame);

    const ColorList colors = m_colorManager.autoHue.get() ? hue_cycle::colors(m_currentHue)
                                                          : m_colorManager.currentColors();
    const int bandCount = m_colorManager.barCount.get();
    const VisualizerMode mode = m_colorManager.visualizerMode.get();
    if (setsAnalyzerBandCount(mode)) {
        m_analyzer._bandCount = bandCount;
        // The zeros give the published bands the new length at once. The clamp matters: a count of
        // -1 cast straight to size_t would ask for an enormous vector, whereas here it gives an
        // empty one.
        m_analyzer.spectrumData = std::vector<float>(std::size_t(std::max(bandCount, 0)), 0.0f);
    }

    std::shared_ptr<Scene> scene = makeScene(mode);
    scene->setSize(QSizeF(width, viewHeight));
    scene->backgroundColor = Qt::black;
    // Scenes ignore the settings they take nothing from.
    scene->setBandCount(bandCount);
    scene->setColors(colors);
    scene->setSensitivity(m_analyzer.sceneSensitivity());
    scene->setLineThickness(m_colorManager.lineThickness.get());

    view->presentScene(scene);
    m_scene = std::move(scene);
    // Taken before the view is moved into the item, which owns it from then on. The scene is
    // shared with the view, so later changes go straight to it.
    m_view = view.get();
    item->setView(std::move(view));
    return item;
}

// Hands each published value to the handler from the event loop, after the source has finished
// notifying. The value is captured by copy, so the handler gets what was published even if the
// source has changed since.
template <typename T, typename Handler>
void TouchBarWindowController::subscribeDeferred(Observable<T> &source, bool dropFirst, Handler handler)
{
    // The flag is on the heap so that copies of the callback share it and a lambda that is not
    // mutable can still change it.
    auto first = std::make_shared<bool>(dropFirst);
    m_cancellables.push_back(source.subscribe([this, first, handler](const T &value) {
        // exchange() returns the old flag and clears it: with dropFirst set, the first call stops
        // here and the second goes on.
        if (std::exchange(*first, false))
            return;
        // Queued on the controller: dropped if the controller is gone by then.
        QMetaObject::invokeMethod(this, [this, handler, value] { handler(this, value); }, Qt::QueuedConnection);
    }));
}

void TouchBarWindowController::subscribeToData()
{
    using Self = TouchBarWindowController;
    subscribeDeferred(m_analyzer.spectrumData, false, [](Self *self, const std::vector<float> &bands) {
        self->handAnalysis(self->m_lastBands, bands, &Scene::updateWith);
    });
    subscribeDeferred(m_analyzer.waveformData, false, [](Self *self, const std::vector<float> &samples) {
        self->handAnalysis(self->m_lastSamples, samples, &Scene::updateWaveform);
    });
    // Deferred, each reads both once they are in.
    const auto passSensitivity = [](Self *self, auto) {
        self->changeScene([sensitivity = self->m_analyzer.sceneSensitivity()](Scene &scene) {
            scene.setSensitivity(sensitivity);
        });
    };
    // Scene sensitivity is asked of the analyzer as a whole, so both sources share a handler that
    // ignores the value it is given.
    subscribeDeferred(m_analyzer.sensitivity, false, passSensitivity);
    subscribeDeferred(m_analyzer.autoSensitivity, false, passSensitivity);
    subscribeDeferred(m_colorManager.selectedIndex, false,
                      [](Self *self, int) { self->recolor(self->m_colorManager.currentColors()); });
    subscribeDeferred(m_colorManager.lineThickness, false, [](Self *self, double thickness) {
        self->changeScene([thickness](Scene &scene) { scene.setLineThickness(thickness); });
    });
    subscribeDeferred(m_colorManager.autoHue, false, [](Self *self, bool on) {
        if (on) {
            self->startHueCycle();
        } else {
            // The chosen preset's colours take over from the cycle at once.
            self->m_hueTimer.stop();
            self->recolor(self->m_colorManager.currentColors());
        }
    });
    // Mode and width are fixed when the item is made, so these two need a new bar, while the band
    // count can change in the existing scene. The first value is dropped because the item reads
    // these settings itself when it is made.
    subscribeDeferred(m_colorManager.visualizerMode, true, [](Self *self, VisualizerMode) { self->rebuildScene(); });
    subscribeDeferred(m_colorManager.fullBar, true, [](Self *self, bool) { self->rebuildScene(); });
    subscribeDeferred(m_colorManager.barCount, true, [](Self *self, int count) { self->changeBandCount(count); });
}

// Passes on only data that differ from the last, because each wake starts the frames again. In
// silence, the first vector of zeros goes through and equal ones after it are dropped, so the view
// can come to rest. After a clear, the stored vector is empty and even zeros count as new. Data
// arriving without a scene are not recorded, so they cannot hide the same data from a later one.
void TouchBarWindowController::handAnalysis(std::vector<float> &last, const std::vector<float> &data,
                                            void (Scene::*take)(const std::vector<float> &))
{
    if (!m_scene || data == last)
        return;
    last = data;
    (m_scene.get()->*take)(data);
    if (m_view)
        m_view->wake();
}

template <typename Change>
void TouchBarWindowController::changeScene(Change change)
{
    if (!m_scene)
        return;
    // The change comes first, so that the frame asked for below shows it.
    change(*m_scene);
    if (m_view)
        m_view->redraw();
}

void TouchBarWindowController::recolor(const ColorList &colors)
{
    // Capturing by reference works because changeScene() runs the change before it returns.
    changeScene([&colors](Scene &scene) { scene.setColors(colors); });
}

void TouchBarWindowController::changeBandCount(int count)
{
    // Adjusts the analyzer and the scene in place, so the view stays on the strip.
    m_analyzer._bandCount = count;
    m_analyzer.spectrumData = std::vector<float>(std::size_t(std::max(count, 0)), 0.0f);
    // The scene starts its bands afresh: the next analysis is new to it.
    m_lastBands.clear();
    changeScene([count](Scene &scene) { scene.setBandCount(count); });
}

void TouchBarWindowController::rebuildScene()
{
    // The dismissal needs the old bar, so it comes before buildTouchBar() replaces it. Calling
    // hide() here would clear m_isShowing, which decides below whether the new bar is shown.
    if (m_isShowing)
        TouchBar::dismissSystemModal(m_touchBar.get());
    buildTouchBar();
    if (m_isShowing)
        show();
}

void TouchBarWindowController::show()
{
    const bool full = m_colorManager.fullBar.get();
    // Set before presenting, since it applies only to presentations that follow. The full bar goes
    // without a close box.
    TouchBar::setSystemModalShowsCloseBoxWhenFrontmost(!full);
    if (full)
        TouchBar::presentSystemModalFull(m_touchBar.get());
    else
        TouchBar::presentSystemModal(m_touchBar.get(), trayID);
    m_isShowing = true;
}

void TouchBarWindowController::hide()
{
    // The bar keeps its item and scene, so a later show() presents the same ones.
    TouchBar::dismissSystemModal(m_touchBar.get());
    m_isShowing = false;
}

void TouchBarWindowController::startHueCycle()
{
    m_hueTimer.start(); // restarts a running cycle: the next step is a full interval away
}

void TouchBarWindowController::stepHue()
{
    // The hue is kept even when there is no scene to recolor, and a scene made during the cycle
    // starts from it.
    m_currentHue = hue_cycle::nextHue(m_currentHue);
    recolor(hue_cycle::colors(m_currentHue));
}
