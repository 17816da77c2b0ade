// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/codablecolor.h"
#include "common/observable.h"
#include "touchbar/touchbar.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class ColorManager;
class RealtimeAnalyzer;
class Scene;
class SceneView;

// The hub between analysis, settings and drawing: owns the bar presented in
// the strip, makes the one item that holds the drawing view, creates the
// scene of the current mode in it, routes every analyzer and settings change
// to that scene, and runs the automatic hue cycle.
class TouchBarWindowController : public QObject, public TouchBarDelegate {
    Q_OBJECT

public:
    static inline const QString visualizerID = QStringLiteral("com.sonolume.visualizer");
    static inline const QString trayID = QStringLiteral("com.sonolume.tray");
    static constexpr int viewHeight = 30;
    static constexpr int normalWidth = 685;
    static constexpr int fullWidth = 1085;

    TouchBarWindowController(RealtimeAnalyzer &analyzer, ColorManager &colorManager, QObject *parent = nullptr);
    ~TouchBarWindowController() override;

    void show();
    void hide();

    std::unique_ptr<CustomTouchBarItem> makeItemForIdentifier(TouchBar &bar, const QString &identifier) override;

    // What tests and the program look at.
    TouchBar *touchBar() const { return m_touchBar.get(); }
    Scene *scene() const { return m_scene.get(); }
    bool isShowing() const { return m_isShowing; }
    bool hueCycleRunning() const { return m_hueTimer.isActive(); }
    double currentHue() const { return m_currentHue; }

private:
    void buildTouchBar();
    void subscribeToData();
    // Delivers each value in a later turn of the main loop, in order; the
    // first (current) value is dropped when dropFirst is set.
    template <typename T, typename Handler>
    void subscribeDeferred(Observable<T> &source, bool dropFirst, Handler handler);
    void rebuildScene();
    // Hands an analysis to the scene with take and wakes its frames; one
    // equal to the last handed (steady silence) changes nothing and wakes
    // nothing, so a scene at rest stays at rest.
    void handAnalysis(std::vector<float> &last, const std::vector<float> &data,
                      void (Scene::*take)(const std::vector<float> &));
    // Runs change on the scene and has the change drawn.
    template <typename Change>
    void changeScene(Change change);
    void recolor(const ColorList &colors);
    void changeBandCount(int count);
    void startHueCycle();
    void stepHue();

    RealtimeAnalyzer &m_analyzer;
    ColorManager &m_colorManager;
    std::unique_ptr<TouchBar> m_touchBar;
    // The one scene slot: the scene of the mode current when the item was made.
    std::shared_ptr<Scene> m_scene;
    QPointer<SceneView> m_view; // the view that shows m_scene
    std::vector<float> m_lastBands;
    std::vector<float> m_lastSamples;
    std::vector<Subscription> m_cancellables;
    bool m_isShowing = false;
    QTimer m_hueTimer;
    double m_currentHue = 0.0;
};
