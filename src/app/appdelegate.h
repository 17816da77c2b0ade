// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/observable.h"

#include <QObject>

#include <memory>
#include <vector>

class ColorManager;
class RealtimeAnalyzer;
class SensitivityLink;
class SourceSwitch;
class StatusItemController;
class TouchBarWindowController;

// Creates the four long-lived parts of the program in a fixed order, starts
// capture and shows the strip; at the end stops capture and withdraws it.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // The settings file of the store; the XDG location when empty.
    explicit AppDelegate(QString settingsPath = QString(), QObject *parent = nullptr);
    // Launches with this store, made (and perhaps changed) before the launch.
    explicit AppDelegate(std::unique_ptr<ColorManager> store, QObject *parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    StatusItemController *statusItemController() const { return m_statusItemController.get(); }
    RealtimeAnalyzer *analyzer() const { return m_analyzer.get(); }
    TouchBarWindowController *touchBarController() const { return m_touchBarController.get(); }
    ColorManager *colorManager() const { return m_colorManager.get(); }

private:
    // Capture moves at once to the output, input or application the user
    // picks, and to the source the store names, from wherever it changes.
    void followCaptureChoice();

    QString m_settingsPath;
    // Destroyed in reverse: the controllers go before what they hold.
    std::unique_ptr<ColorManager> m_colorManager;
    std::unique_ptr<RealtimeAnalyzer> m_analyzer;
    std::unique_ptr<SourceSwitch> m_sourceSwitch;
    std::unique_ptr<TouchBarWindowController> m_touchBarController;
    std::unique_ptr<StatusItemController> m_statusItemController;
    std::unique_ptr<SensitivityLink> m_sensitivityLink;
    std::vector<Subscription> m_captureChoice;
};
