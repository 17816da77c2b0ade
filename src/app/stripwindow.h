// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/observable.h"
#include "settings/stripplacement.h"
#include "touchbar/touchbar.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class ColorManager;
class StripContent;
class StripSurface;

// The one strip of the process: presents one bar at a time, with or without
// the close box, at the placement the settings ask for, through the surface
// of the display system the program runs on.
class StripWindow : public QObject, public SystemModalPresenter {
    Q_OBJECT

public:
    using Placement = SystemModalPresenter::Presentation;

    // Made on first use; also becomes the bars' presenter. Lives until the
    // application quits.
    static StripWindow &instance();

    void setShowsCloseBox(bool shows) override { m_showsCloseBox = shows; }
    void present(TouchBar &bar, Presentation presentation, const QString &systemTrayItemIdentifier) override;
    void dismiss(const TouchBar *bar) override;

    // Follows the store's placement settings from now on.
    void followPlacement(ColorManager &colorManager);
    const StripPlacement &placement() const { return m_placement; }

    bool isShown() const;
    // A short note beside the shown strip, where the display system allows.
    void showNote(const QString &text);
    const TouchBar *presentedBar() const { return m_bar; }
    Presentation presentation() const { return m_presentation; }
    QString systemTrayItemIdentifier() const { return m_trayIdentifier; }
    bool closeBoxShown() const;
    StripContent &content() const { return *m_content; }
    StripSurface &surface() const { return *m_surface; }

    // Opened by a right click on the strip; not owned.
    void setContextMenu(QMenu *menu) { m_contextMenu = menu; }
    QMenu *contextMenu() const { return m_contextMenu; }

Q_SIGNALS:
    // The user closed the strip with its close box (it is hidden by then).
    void closedByUser();

private:
    StripWindow();
    ~StripWindow() override;
    void setPlacement(const StripPlacement &placement);

    std::unique_ptr<StripContent> m_content;
    std::unique_ptr<StripSurface> m_surface;
    TouchBar *m_bar = nullptr;
    Presentation m_presentation = Presentation::normal;
    QString m_trayIdentifier;
    bool m_showsCloseBox = false;
    StripPlacement m_placement;
    std::vector<Subscription> m_placementSubscriptions;
    QPointer<QMenu> m_contextMenu;
};
