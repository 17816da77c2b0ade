// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "touchbar/stripsurface.h"

#include <QList>
#include <QRect>
#include <QPointer>
#include <QWidget>

#include <memory>

class QScreen;
class SceneView;
class ShmPresenter;
class StripContent;

// The strip as a frameless window that stays above the others and never
// takes the keyboard focus. On X11 it asks the window manager to keep it on
// every workspace and out of the task list, and reserves its edge when told
// to; through XWayland the compositor places it and keeps it above. It also
// serves Qt's other window systems (offscreen in tests).
class X11Strip : public QWidget, public StripSurface {
    Q_OBJECT

public:
    // The content becomes the window's child.
    explicit X11Strip(StripContent &content);
    ~X11Strip() override;

    void show(const StripPlacement &placement) override;
    // The window stays mapped until the turn of the event loop is over: a
    // dismissal followed by a presentation (a new style, the full bar) only
    // changes what the window shows, and the window manager never has to
    // take it back and manage it again.
    void hide() override;
    bool isShown() const override { return isVisible() && !m_hidePending; }
    void showNote(const QString &text) override;

    // The screen the strip goes to: the named one while it exists, else the
    // primary one.
    static QScreen *screenFor(const QString &name);

protected:
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void watchScreen(QScreen *screen);
    void place();
    // The device pixels of the screen the strip may take: the work area, or
    // with Reserve Space what the other panels leave.
    QRect allowedArea(const QScreen &screen) const;
    void reserve(const QRect &pixels);
    // On an X11 display the drawing views' frames go to the window through
    // shared memory; elsewhere, or where the server cannot share memory,
    // the window paints them.
    void takeFrames();
    void presentFrames();
    void giveFramesBack();

    StripContent &m_content;
    StripPlacement m_placement;
    std::unique_ptr<ShmPresenter> m_presenter;
    bool m_presenterTried = false;
    bool m_hidePending = false;
    QList<QPointer<SceneView>> m_views;
};
