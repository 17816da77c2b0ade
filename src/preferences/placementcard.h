// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "preferences/cardsection.h"

#include <QStringList>

class ColorManager;
class SegmentedPicker;
class SwitchRow;
class QVBoxLayout;

// Where the strip lives: its screen (the primary one, or one by name), its
// edge, its width, and whether other windows keep clear of it. Every pick
// moves the strip at once.
class PlacementCard : public CardSection {
    Q_OBJECT

public:
    explicit PlacementCard(ColorManager &colorManager, QWidget *parent = nullptr);

    void refresh();
    SegmentedPicker *screenPicker() const { return m_screen; }
    SegmentedPicker *edgePicker() const { return m_edge; }
    SegmentedPicker *widthPicker() const { return m_width; }
    SwitchRow *reserveSwitch() const { return m_reserve; }
    // The screen names the screen picker offers after "Primary".
    const QStringList &screenNames() const { return m_screenNames; }

private:
    QWidget *captioned(const QString &caption, QWidget *control);
    // The screens there are, and the chosen one also while it is unplugged.
    QStringList currentScreenNames() const;
    void rebuildScreenPicker();

    ColorManager &m_colorManager;
    QStringList m_screenNames;
    QWidget *m_screenRow = nullptr;
    SegmentedPicker *m_screen = nullptr;
    SegmentedPicker *m_edge;
    SegmentedPicker *m_width;
    SwitchRow *m_reserve;
};
