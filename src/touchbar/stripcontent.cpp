// SPDX-License-Identifier: GPL-3.0-or-later
#include "touchbar/stripcontent.h"

#include "touchbar/sceneview.h"
#include "touchbar/touchbar.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QToolButton>

StripContent::StripContent()
{
    setObjectName(QStringLiteral("sonolumeStripContent"));
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // SetFixedSize holds the content at its layout's size hint, so layOut() only fixes the sizes
    // of the views and the content's own size follows from them.
    m_layout->setSizeConstraint(QLayout::SetFixedSize);

    m_closeBox = new QToolButton(this);
    m_closeBox->setObjectName(QStringLiteral("closeBox"));
    m_closeBox->setText(QStringLiteral("✕"));
    m_closeBox->setToolTip(tr("Stop the visualizer"));
    m_closeBox->setFocusPolicy(Qt::NoFocus);
    m_closeBox->setAutoRaise(true);
    m_closeBox->setFixedSize(closeBoxWidth, height);
    m_closeBox->setStyleSheet(QStringLiteral("QToolButton { color: #9a9a9a; background: #1c1c1e; border: none; }"
                                             "QToolButton:hover { color: white; background: #3a3a3c; }"));
    // An explicit hide() sets the flag showsCloseBox() reads, and a hidden widget takes no room in
    // the row.
    m_closeBox->hide();
    m_layout->addWidget(m_closeBox);
    connect(m_closeBox, &QToolButton::clicked, this, &StripContent::closeRequested);
}

void StripContent::setShowsCloseBox(bool shows)
{
    m_closeBox->setVisible(shows);
    layOut();
}

bool StripContent::showsCloseBox() const
{
    // isHidden() reads the box's own flag. isVisible() would also be false while a parent is
    // hidden, and naturalWidth() would then leave out the box's 22 points.
    return !m_closeBox->isHidden();
}

void StripContent::showViews(TouchBar &bar)
{
    // The pointers turn null when a view is deleted elsewhere. Clearing the parent matters: a view
    // left as a child would be deleted with the content although its item owns it.
    for (const QPointer<QWidget> &view : std::as_const(m_views)) {
        if (view) {
            m_layout->removeWidget(view);
            view->hide();
            view->setParent(nullptr);
        }
    }
    m_views.clear();
    m_viewWidths.clear();
    for (const QString &identifier : std::as_const(bar.defaultItemIdentifiers)) {
        CustomTouchBarItem *item = bar.itemForIdentifier(identifier);
        if (!item || !item->view())
            continue;
        m_layout->addWidget(item->view());
        item->view()->show();
        m_views.append(item->view());
        if (auto *sceneView = qobject_cast<SceneView *>(item->view())) {
            // A view keeps its connection when it is given back, so UniqueConnection stops a
            // second showing from doubling every signal.
            connect(sceneView, &SceneView::frameAdvanced, this, &StripContent::framesAdvanced, Qt::UniqueConnection);
            // setViewsSeen() reaches only the views held at that moment, so a view borrowed later
            // is given the stored state here.
            sceneView->setSeen(m_viewsSeen);
        }
        // A view's own width is its size hint; its width may be a stretched one.
        const QSize own = item->view()->sizeHint();
        // Widths are kept at the same index as their views. Starting from the hint keeps an
        // earlier stretch from being counted again as the view's own width.
        m_viewWidths.append(own.isValid() ? own.width() : item->view()->width());
    }
    layOut();
}

void StripContent::setViewsSeen(bool seen)
{
    m_viewsSeen = seen;
    for (const QPointer<QWidget> &view : std::as_const(m_views)) {
        if (auto *sceneView = qobject_cast<SceneView *>(view.data()))
            sceneView->setSeen(seen);
    }
}

void StripContent::setStripWidth(int points)
{
    if (points == m_stripWidth)
        return;
    m_stripWidth = points;
    layOut();
}

int StripContent::naturalWidth() const
{
    int width = showsCloseBox() ? closeBoxWidth : 0;
    for (int viewWidth : m_viewWidths)
        width += viewWidth;
    return std::max(width, 1);
}

int StripContent::stripWidthWithin(StripWidth width, int areaWidth) const
{
    // In an area of 1000 points, content 1107 wide gets 1000, while content 600 wide gets 1000
    // only for StripWidth::screen and otherwise 0.
    return areaWidth > 0 && (width == StripWidth::screen || naturalWidth() > areaWidth) ? areaWidth : 0;
}

void StripContent::layOut()
{
    // A wider strip shares the extra points out to the views, a narrower one
    // takes them from the views, the first view taking what does not divide.
    const int extra = m_stripWidth > 0 && !m_views.isEmpty() ? m_stripWidth - naturalWidth() : 0;
    for (qsizetype i = 0; i < m_views.size(); ++i) {
        if (!m_views[i])
            continue;
        // With 100 extra points and three views, the shares are 34, 33 and 33. Division truncates
        // toward zero, so -100 gives -34, -33 and -33, and the shares still add up to the whole.
        const int share = int(extra / m_views.size()) + (i == 0 ? int(extra % m_views.size()) : 0);
        m_views[i]->setFixedSize(std::max(m_viewWidths[i] + share, 1), height);
    }
    m_layout->activate();
    adjustSize();
    // One layout can raise the revision more than once, since a resize counts too: compare
    // revisions for equality, not by their distance.
    ++m_layoutRevision;
}

void StripContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ++m_layoutRevision;
}

void StripContent::renderViews(QImage &image)
{
    for (const QPointer<QWidget> &view : std::as_const(m_views)) {
        // A view is a direct child, so its geometry is already in the content's points, the
        // coordinates of the image.
        if (auto *sceneView = qobject_cast<SceneView *>(view.data()))
            sceneView->paintInto(image, sceneView->geometry());
    }
}

void StripContent::pointerPressed(QPoint position, Qt::MouseButton button, QPoint globalPosition)
{
    // The button gets no event of its own here, so the press is tested against its geometry. That
    // geometry says nothing about visibility, hence the separate check that the box is shown.
    if (button == Qt::RightButton)
        Q_EMIT menuRequested(globalPosition);
    else if (button == Qt::LeftButton && showsCloseBox() && m_closeBox->geometry().contains(position))
        Q_EMIT closeRequested();
}

void StripContent::contextMenuEvent(QContextMenuEvent *event)
{
    Q_EMIT menuRequested(event->globalPos());
}
