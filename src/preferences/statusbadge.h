// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "audio/capturestatus.h"

#include <QWidget>

// "Live" in green while capture runs, "No sound server" in orange while it
// waits for one, "Off" in orange otherwise, with a dot of the same colour, on
// a faintly tinted capsule.
class StatusBadge : public QWidget {
    Q_OBJECT

public:
    explicit StatusBadge(QWidget *parent = nullptr);

    void setStatus(CaptureStatus status);
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color() const;

    CaptureStatus m_status = CaptureStatus::off;
};
