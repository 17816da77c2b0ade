// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QWidget>

// A row of equally wide segments of which one is chosen, drawn as a lighter
// pill on a dark track. A click or, with the keyboard focus, the left and
// right arrow keys pick a segment.
class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    explicit SegmentedPicker(QStringList segments, QWidget *parent = nullptr);

    int currentIndex() const { return m_current; }
    // Shows a choice without reporting it as a pick.
    void setCurrentIndex(int index);
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // Only the user's picks.
    void picked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pick(int index);

    QStringList m_segments;
    int m_current = 0;
};
