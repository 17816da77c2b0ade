// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>

// A selectable chip of the mode grid: an accent-filled face while selected,
// a quiet grey one otherwise. Pressing it only reports the press; whether it
// is selected is decided by whoever owns the setting.
class ModeChip : public QAbstractButton {
    Q_OBJECT

public:
    explicit ModeChip(const QString &label, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont faceFont() const;

    bool m_selected = false;
};
