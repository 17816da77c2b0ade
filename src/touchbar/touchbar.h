// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class TouchBar;

// One item of a bar: an identifier and the one view it shows. The item owns
// its view; whoever displays the view only borrows it.
class CustomTouchBarItem {
public:
    explicit CustomTouchBarItem(QString identifier) : m_identifier(std::move(identifier)) {}
    CustomTouchBarItem(const CustomTouchBarItem &) = delete;
    CustomTouchBarItem &operator=(const CustomTouchBarItem &) = delete;
    ~CustomTouchBarItem() { delete m_view.data(); }

    const QString &identifier() const { return m_identifier; }
    QWidget *view() const { return m_view.data(); }
    void setView(std::unique_ptr<QWidget> view)
    {
        delete m_view.data();
        m_view = view.release();
    }

private:
    QString m_identifier;
    QPointer<QWidget> m_view; // cleared if a window deletes it with itself at exit
};

// How a bar is shown system-wide: the close-box setting, the two
// presentations and the dismissal, as the strip offers them.
class SystemModalPresenter {
public:
    enum class Presentation { normal, full };

    virtual ~SystemModalPresenter() = default;
    virtual void setShowsCloseBox(bool shows) = 0;
    virtual void present(TouchBar &bar, Presentation presentation, const QString &systemTrayItemIdentifier) = 0;
    // Withdraws the bar if it is the one shown.
    virtual void dismiss(const TouchBar *bar) = 0;
};

class TouchBarDelegate {
public:
    virtual ~TouchBarDelegate() = default;
    // Nothing for an identifier the delegate does not know.
    virtual std::unique_ptr<CustomTouchBarItem> makeItemForIdentifier(TouchBar &bar, const QString &identifier) = 0;
};

// A bar of items, made on demand by its delegate. The system-modal operations
// present one bar at a time through the process's presenter (the strip).
class TouchBar {
public:
    TouchBar() = default;
    TouchBar(const TouchBar &) = delete;
    TouchBar &operator=(const TouchBar &) = delete;
    ~TouchBar();

    TouchBarDelegate *delegate = nullptr;
    QStringList defaultItemIdentifiers;
    QString principalItemIdentifier;

    // The delegate is asked once per identifier, when the bar is first
    // presented; a bar shown again keeps its items.
    CustomTouchBarItem *itemForIdentifier(const QString &identifier);

    // The process-wide presentation; without a presenter every call does
    // nothing. The close-box setting applies to the presentations that
    // follow it. The presenter is not owned and must outlive every bar.
    static void setSystemModalPresenter(SystemModalPresenter *presenter);
    static void setSystemModalShowsCloseBoxWhenFrontmost(bool shows);
    static void presentSystemModal(TouchBar *bar, const QString &systemTrayItemIdentifier);
    static void presentSystemModalFull(TouchBar *bar);
    static void dismissSystemModal(TouchBar *bar);

private:
    std::vector<std::unique_ptr<CustomTouchBarItem>> m_items;
};
