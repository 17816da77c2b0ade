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

class TouchBarDelegate {
public:
    virtual ~TouchBarDelegate() = default;
    // Nothing for an identifier the delegate does not know.
    virtual std::unique_ptr<CustomTouchBarItem> makeItemForIdentifier(TouchBar &bar, const QString &identifier) = 0;
};

// A bar of items, made on demand by its delegate. The system-modal operations
// present one bar at a time in the strip window at the bottom of the screen.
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

    // The process-wide presentation. The close-box setting applies to the
    // presentations that follow it.
    static void setSystemModalShowsCloseBoxWhenFrontmost(bool shows);
    static void presentSystemModal(TouchBar *bar, const QString &systemTrayItemIdentifier);
    static void presentSystemModalFull(TouchBar *bar);
    static void dismissSystemModal(TouchBar *bar);

private:
    std::vector<std::unique_ptr<CustomTouchBarItem>> m_items;
};
