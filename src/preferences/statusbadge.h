#pragma once

#include <QWidget>

// "Live" in green while capture runs, "Off" in orange otherwise, with a dot
// of the same colour, on a faintly tinted capsule.
class StatusBadge : public QWidget {
    Q_OBJECT

public:
    explicit StatusBadge(QWidget *parent = nullptr);

    void setRunning(bool running);
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color() const;

    bool m_running = false;
};
