// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/appdelegate.h"

#include "app/sensitivitylink.h"
#include "app/statusitemcontroller.h"
#include "app/stripwindow.h"
#include "audio/realtimeanalyzer.h"
#include "audio/sourceswitch.h"
#include "settings/colormanager.h"
#include "touchbar/touchbarwindowcontroller.h"

AppDelegate::AppDelegate(QString settingsPath, QObject *parent) : QObject(parent), m_settingsPath(std::move(settingsPath))
{
}

AppDelegate::AppDelegate(std::unique_ptr<ColorManager> store, QObject *parent)
    : QObject(parent), m_colorManager(std::move(store))
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    if (!m_colorManager)
        m_colorManager = m_settingsPath.isEmpty() ? std::make_unique<ColorManager>()
                                                  : std::make_unique<ColorManager>(m_settingsPath);
    m_analyzer = std::make_unique<RealtimeAnalyzer>();
    // The stored sensitivity and Auto at once, and every later change of them.
    m_sensitivityLink = std::make_unique<SensitivityLink>(*m_colorManager, *m_analyzer);
    // The strip presents the bars, where the placement settings say.
    StripWindow::instance().followPlacement(*m_colorManager);
    m_touchBarController = std::make_unique<TouchBarWindowController>(*m_analyzer, *m_colorManager);
    m_statusItemController =
        std::make_unique<StatusItemController>(*m_analyzer, *m_touchBarController, *m_colorManager);
    followCaptureChoice();
    // Capture on the stored source, then the strip: through the menu's own
    // start, so that its first entry offers the stop from the first moment.
    m_statusItemController->startVisualizer();
}

void AppDelegate::followCaptureChoice()
{
    // The store tells a change before it holds the new value: the analyzer
    // reads the whole choice once the change is in.
    for (Observable<QString> *choice :
         {&m_colorManager->captureOutput, &m_colorManager->captureApp, &m_colorManager->captureInput})
        m_captureChoice.push_back(choice->subscribe([this](const QString &) {
            QMetaObject::invokeMethod(
                this, [this] { m_analyzer->select(m_colorManager->captureSelection()); }, Qt::QueuedConnection);
        }));
    m_analyzer->select(m_colorManager->captureSelection());
    m_sourceSwitch = std::make_unique<SourceSwitch>(*m_analyzer, m_colorManager->audioSource);
}

void AppDelegate::applicationWillTerminate()
{
    if (!m_analyzer)
        return; // never launched
    m_sensitivityLink->keepValueInUse();
    m_analyzer->stop();
    m_touchBarController->hide();
}
