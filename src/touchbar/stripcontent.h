// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/stripplacement.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QToolButton;
class TouchBar;

// What the strip shows, whatever display system shows it: the close box at
// the left end (normal presentation only) and the views of the presented
// bar's items, in a row 30 points high. A window of the display system
// holds it as a child, or it is painted into a buffer of one.
class StripContent : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 30;
    static constexpr int closeBoxWidth = 22;

    StripContent();

    void setShowsCloseBox(bool shows);
    bool showsCloseBox() const;
    // Borrows the views of the bar's default items; the views shown before
    // go back to their items, hidden.
    void showViews(TouchBar &bar);
    // Stretches or narrows the views to a strip this many points wide; 0
    // gives them their own widths.
    void setStripWidth(int points);
    // The width the content takes with its views at their own widths.
    int naturalWidth() const;
    // The strip width for a strip in an area this many points wide (0: not
    // known): the area's whole width where that is asked for or where the
    // views' own widths would run past it, else 0.
    int stripWidthWithin(StripWidth width, int areaWidth) const;

    // Whether the views' pictures can be seen, for display systems that paint
    // the content into buffers of their own: while unseen the views draw
    // nothing and run no frames. A window holding the content tells its
    // views by showing and hiding them.
    void setViewsSeen(bool seen);

    // Counts the changes of what the content shows around its views (its
    // size, the close box, which views): from 1.
    int layoutRevision() const { return m_layoutRevision; }
    // Paints the views' pictures alone into an image that holds the whole
    // content as painted at the same layout revision.
    void renderViews(QImage &image);

    // A press at a point of the content (for display systems whose pointer
    // events reach the program without a window of Qt's); a menu it asks
    // for opens at globalPosition, in whatever points that display system's
    // surface takes.
    void pointerPressed(QPoint position, Qt::MouseButton button, QPoint globalPosition);

Q_SIGNALS:
    // A view has stepped its picture: a surface that paints the content
    // into buffers of its own paints it again.
    void framesAdvanced();
    void closeRequested();
    void menuRequested(QPoint globalPosition);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QHBoxLayout *m_layout = nullptr;
    QToolButton *m_closeBox = nullptr;
    QList<QPointer<QWidget>> m_views;
    QList<int> m_viewWidths;
    int m_stripWidth = 0;
    bool m_viewsSeen = true;
    int m_layoutRevision = 1;
};
