/*
 * Puts a bar's views into one frameless window that takes no focus, centred at the bottom of the
 * primary screen's available area. Presenting a bar borrows its items' views into a row after an
 * optional close box, fits the window to them, then places and shows it. Dismissing only hides the
 * window; the views stay in it until the next presentation swaps them. Screen changes run the same
 * placement again. The window is made on first use and deleted as the application quits.
 */
#include "touchbar/stripwindow.h"

#include "touchbar/touchbar.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScreen>
#include <QToolButton>

namespace {

// Null before the first presentation and again after quitting, so callers of existing() must allow
// for null.
StripWindow *theStrip = nullptr;
constexpr int closeBoxWidth = 22;

} // namespace

StripWindow &StripWindow::instance()
{
    if (!theStrip)
        theStrip = new StripWindow; // lives until the application quits
    return *theStrip;
}

StripWindow *StripWindow::existing()
{
    return theStrip;
}

StripWindow::StripWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("sonolumeStrip"));
    setWindowTitle(QStringLiteral("Sonolume"));
    // Keeps show() from activating the window, which a flag against accepting focus does not by
    // itself express.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setSizeConstraint(QLayout::SetFixedSize);

    m_closeBox = new QToolButton(this);
    m_closeBox->setObjectName(QStringLiteral("closeBox"));
    m_closeBox->setText(QStringLiteral("✕"));
    m_closeBox->setToolTip(tr("Close"));
    m_closeBox->setFocusPolicy(Qt::NoFocus);
    m_closeBox->setAutoRaise(true);
    m_closeBox->setFixedSize(closeBoxWidth, height);
    m_closeBox->setStyleSheet(QStringLiteral("QToolButton { color: #9a9a9a; background: #1c1c1e; border: none; }"
                                             "QToolButton:hover { color: white; background: #3a3a3c; }"));
    m_closeBox->hide();
    m_layout->addWidget(m_closeBox);
    // m_bar is read at the click, so the box closes the bar presented last. Going through TouchBar
    // lets the presenter carry out the dismissal.
    connect(m_closeBox, &QToolButton::clicked, this, [this] { TouchBar::dismissSystemModal(m_bar); });

    // Follow the primary screen around: resolution changes, panels, docking.
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &StripWindow::placeOnScreen);
    for (QScreen *screen : QGuiApplication::screens())
        connect(screen, &QScreen::availableGeometryChanged, this, &StripWindow::placeOnScreen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, &StripWindow::placeOnScreen);
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] {
        // Widgets must be gone before the application object is, so the strip is deleted here
        // instead of at static destruction.
        delete theStrip;
        theStrip = nullptr;
    });
}

void StripWindow::present(TouchBar &bar, Placement placement, const QString &systemTrayItemIdentifier)
{
    m_placement = placement;
    m_trayIdentifier = systemTrayItemIdentifier;
    m_closeBox->setVisible(m_showsCloseBox);
    m_bar = &bar;
    showViews(bar);
    // The close box and the views must be settled before this, because the row's size depends on
    // which of them are shown; the placement in turn uses that size.
    adjustSize();
    placeOnScreen();
    show();
    raise();
}

void StripWindow::dismiss(const TouchBar *bar)
{
    if (!bar || bar != m_bar)
        return;
    hide();
}

bool StripWindow::closeBoxShown() const
{
    return !m_closeBox->isHidden();
}

void StripWindow::showViews(TouchBar &bar)
{
    // Give back the views of the bar shown before; their items still own them.
    for (const QPointer<QWidget> &view : std::as_const(m_views)) {
        if (view) {
            m_layout->removeWidget(view);
            view->hide();
            // Without a parent the view is no longer deleted along with this window and remains
            // its item's alone.
            view->setParent(nullptr);
        }
    }
    m_views.clear();
    for (const QString &identifier : std::as_const(bar.defaultItemIdentifiers)) {
        CustomTouchBarItem *item = bar.itemForIdentifier(identifier);
        if (!item || !item->view())
            continue;
        m_layout->addWidget(item->view());
        item->view()->show();
        m_views.append(item->view());
    }
}

void StripWindow::placeOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A row with nothing in it still counts as 1 by 30 points.
    const QSize size = sizeHint().expandedTo(QSize(1, height));
    // QRect::bottom() is the last row inside the area, hence the + 1. For an area of 1920 by 1050
    // at 0,0 and a strip of 600 by 30, the window goes to x 660 and y 1020, covering rows 1020 to
    // 1049.
    move(area.left() + (area.width() - size.width()) / 2, area.bottom() + 1 - size.height());
}

void StripWindow::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_contextMenu)
        m_contextMenu->popup(event->globalPos());
}
