// SPDX-License-Identifier: GPL-3.0-or-later
#include "touchbar/touchbar.h"

namespace {

// Shared by all bars and null until one is set; each use checks it first.
SystemModalPresenter *thePresenter = nullptr;

} // namespace

TouchBar::~TouchBar()
{
    // A bar that goes away while shown takes its strip down with it.
    if (thePresenter)
        thePresenter->dismiss(this);
}

CustomTouchBarItem *TouchBar::itemForIdentifier(const QString &identifier)
{
    // Looks among the items already made, so a bar shown again gets the same views back.
    for (const auto &item : m_items) {
        if (item->identifier() == identifier)
            return item.get();
    }
    if (!delegate)
        return nullptr;
    std::unique_ptr<CustomTouchBarItem> item = delegate->makeItemForIdentifier(*this, identifier);
    // A refusal is not stored, so the delegate is asked again at the next call.
    if (!item)
        return nullptr;
    // Growing the vector moves only the owning pointers, not the items, so a pointer returned
    // earlier stays valid for the life of the bar.
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

void TouchBar::setSystemModalPresenter(SystemModalPresenter *presenter)
{
    thePresenter = presenter;
}

void TouchBar::setSystemModalShowsCloseBoxWhenFrontmost(bool shows)
{
    if (thePresenter)
        thePresenter->setShowsCloseBox(shows);
}

void TouchBar::presentSystemModal(TouchBar *bar, const QString &systemTrayItemIdentifier)
{
    if (thePresenter && bar)
        thePresenter->present(*bar, SystemModalPresenter::Presentation::normal, systemTrayItemIdentifier);
}

void TouchBar::presentSystemModalFull(TouchBar *bar)
{
    // The full presentation has no tray item, so an empty identifier is passed.
    if (thePresenter && bar)
        thePresenter->present(*bar, SystemModalPresenter::Presentation::full, QString());
}

void TouchBar::dismissSystemModal(TouchBar *bar)
{
    if (thePresenter && bar)
        thePresenter->dismiss(bar);
}
