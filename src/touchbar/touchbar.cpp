#include "touchbar/touchbar.h"

#include "touchbar/stripwindow.h"

TouchBar::~TouchBar()
{
    // A bar that goes away while shown takes its strip down with it.
    if (StripWindow *strip = StripWindow::existing(); strip && strip->presentedBar() == this)
        strip->dismiss(this);
}

CustomTouchBarItem *TouchBar::itemForIdentifier(const QString &identifier)
{
    for (const auto &item : m_items) {
        if (item->identifier() == identifier)
            return item.get();
    }
    if (!delegate)
        return nullptr;
    std::unique_ptr<CustomTouchBarItem> item = delegate->makeItemForIdentifier(*this, identifier);
    if (!item)
        return nullptr;
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

void TouchBar::setSystemModalShowsCloseBoxWhenFrontmost(bool shows)
{
    StripWindow::instance().setShowsCloseBox(shows);
}

void TouchBar::presentSystemModal(TouchBar *bar, const QString &systemTrayItemIdentifier)
{
    if (bar)
        StripWindow::instance().present(*bar, StripWindow::Placement::normal, systemTrayItemIdentifier);
}

void TouchBar::presentSystemModalFull(TouchBar *bar)
{
    if (bar)
        StripWindow::instance().present(*bar, StripWindow::Placement::full, QString());
}

void TouchBar::dismissSystemModal(TouchBar *bar)
{
    if (StripWindow *strip = StripWindow::existing(); strip && bar)
        strip->dismiss(bar);
}
