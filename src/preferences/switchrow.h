// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class ToggleSwitch;

// One labelled switch of the window: glyph, title and a quiet note on the
// left, the switch at the right edge; without glyph and note, just the
// title and the switch. A click anywhere on the row flips it.
class SwitchRow : public QWidget {
    Q_OBJECT

public:
    SwitchRow(const QString &icon, const QString &title, const QString &note, QWidget *parent = nullptr);

    bool isOn() const;
    // Shows the value without reporting it as a flip.
    void setOn(bool on);
    ToggleSwitch *toggle() const { return m_switch; }

Q_SIGNALS:
    // Only the user's flips, with the new value.
    void flipped(bool on);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ToggleSwitch *m_switch;
};
