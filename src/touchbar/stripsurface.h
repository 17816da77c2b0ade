// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/stripplacement.h"

#include <QMenu>

// Where the strip lives: one implementation per display system (a window on
// X11, a layer surface on Wayland). Each shows the strip's content above
// other windows on every workspace, at the placement it is given, and keeps
// it there as screens come and go.
class StripSurface {
public:
    virtual ~StripSurface() = default;

    // Shows the content at the placement, or moves it there when shown.
    virtual void show(const StripPlacement &placement) = 0;
    virtual void hide() = 0;
    // Asked to show; on some display systems the strip may wait for a screen.
    virtual bool isShown() const = 0;
    // Shows a short note beside the strip for a few seconds, where the
    // display system lets a program place one.
    virtual void showNote(const QString &) {}
    // Opens the menu at the point where the strip told its content of the
    // right click. A window of Qt's has Qt open it there, on the screen.
    virtual void popUpMenu(QMenu &menu, QPoint position) { menu.popup(position); }
};
