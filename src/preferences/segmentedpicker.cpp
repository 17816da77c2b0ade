// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/segmentedpicker.h"

#include "preferences/preferencesstyle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Draws a row of segments and turns clicks and arrow keys into picks. Both kinds of input end in
// pick, which moves the highlight through setCurrentIndex and then emits picked; calling
// setCurrentIndex directly repaints without the signal. Painting and hit testing share
// segmentRect, so a click picks the segment seen under the pointer.
constexpr int pickerHeight = 24;
constexpr int trackInset = 2;
constexpr double trackRadius = 7.0;
constexpr int textPixelSize = 12;

} // namespace

SegmentedPicker::SegmentedPicker(QStringList segments, QWidget *parent)
    : QWidget(parent), m_segments(std::move(segments))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    preferences_style::takeKeyboardFocus(this);
}

void SegmentedPicker::setCurrentIndex(int index)
{
    if (m_current == index)
        return;
    m_current = index;
    update();
}

QRect SegmentedPicker::segmentRect(int index) const
{
    const int count = int(m_segments.size());
    const QRect track = rect().adjusted(trackInset, trackInset, -trackInset, -trackInset);
    // Both edges are worked out from the whole track instead of adding up a rounded width, so
    // neighbours meet without a gap and the last one ends at the track's edge. A track of 100 in
    // three parts has its edges at 0, 33, 66 and 100.
    const int left = track.left() + track.width() * index / count;
    const int right = track.left() + track.width() * (index + 1) / count;
    return {left, track.top(), right - left, track.height()};
}

QSize SegmentedPicker::sizeHint() const
{
    return {200, pickerHeight};
}

void SegmentedPicker::paintEvent(QPaintEvent *)
{
    namespace style = preferences_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(style::faded(style::control(), 0.5));
    p.drawRoundedRect(QRectF(rect()), trackRadius, trackRadius);

    p.setFont(style::font(textPixelSize, QFont::Medium));
    for (int i = 0; i < int(m_segments.size()); ++i) {
        const QRect segment = segmentRect(i);
        if (i == m_current) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 60));
            // The radius shrinks by the inset, 7 to 5, so the pill's corners run parallel to the
            // track's.
            p.drawRoundedRect(QRectF(segment), trackRadius - trackInset, trackRadius - trackInset);
        }
        p.setPen(i == m_current ? style::primary() : style::secondary());
        p.drawText(segment, Qt::AlignCenter, m_segments.at(i));
    }
    // setCurrentIndex accepts any index; one outside the segments has no pill, and so no ring.
    if (hasFocus() && m_current >= 0 && m_current < int(m_segments.size()))
        style::paintFocusRing(p, QRectF(segmentRect(m_current)), trackRadius - trackInset);
}

void SegmentedPicker::pick(int index)
{
    setCurrentIndex(index);
    // Emitted after the index is stored, so a slot that reads currentIndex sees the new value.
    // Clicking the segment already chosen emits again.
    Q_EMIT picked(index);
}

void SegmentedPicker::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < int(m_segments.size()); ++i) {
        // Only the place of the release counts. One on the narrow border around the segments picks
        // nothing.
        if (segmentRect(i).contains(event->position().toPoint())) {
            pick(i);
            return;
        }
    }
}

void SegmentedPicker::keyPressEvent(QKeyEvent *event)
{
    // Left and right step through the segments, stopping at either end.
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0) {
        // QWidget ignores keys it has no use for, which passes them on to the parent widget.
        // Swallowing them here would keep Escape from reaching the window.
        QWidget::keyPressEvent(event);
        return;
    }
    const int next = std::clamp(m_current + step, 0, int(m_segments.size()) - 1);
    // At either end the clamp gives back the current index, and no pick is reported.
    if (next != m_current)
        pick(next);
}
