// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/colorpreset.h"

#include <QAbstractButton>

// One colour preset as a button: its gradient as a rounded bar, its name
// below. The chosen swatch is ringed in the accent colour.
class PresetSwatch : public QAbstractButton {
    Q_OBJECT

public:
    explicit PresetSwatch(QWidget *parent = nullptr);

    void setPreset(const ColorPreset &preset);
    const ColorPreset &preset() const { return m_preset; }
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintBar(QPainter &p, const QRectF &bar) const;

    ColorPreset m_preset;
    bool m_chosen = false;
};
