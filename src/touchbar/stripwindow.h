#pragma once

#include <QMenu>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;

class QToolButton;
class TouchBar;

// The thin always-on-top strip at the bottom centre of the primary screen
// that shows the presented bar's views. It never takes the keyboard focus,
// so typing goes on in whatever window the user works in.
class StripWindow : public QWidget {
    Q_OBJECT

public:
    enum class Placement { normal, full };

    static constexpr int height = 30;

    // The one strip of the process, made on the first presentation.
    static StripWindow &instance();
    static StripWindow *existing();

    void setShowsCloseBox(bool shows) { m_showsCloseBox = shows; }
    void present(TouchBar &bar, Placement placement, const QString &systemTrayItemIdentifier);
    // Hides the strip if it shows this bar.
    void dismiss(const TouchBar *bar);

    const TouchBar *presentedBar() const { return m_bar; }
    Placement placement() const { return m_placement; }
    QString systemTrayItemIdentifier() const { return m_trayIdentifier; }
    bool closeBoxShown() const;

    // Opened by a right click on the strip; not owned.
    void setContextMenu(QMenu *menu) { m_contextMenu = menu; }
    QMenu *contextMenu() const { return m_contextMenu; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    StripWindow();
    void showViews(TouchBar &bar);
    void placeOnScreen();

    QHBoxLayout *m_layout = nullptr;
    QToolButton *m_closeBox = nullptr;
    QList<QPointer<QWidget>> m_views;
    TouchBar *m_bar = nullptr;
    Placement m_placement = Placement::normal;
    QString m_trayIdentifier;
    bool m_showsCloseBox = false;
    QPointer<QMenu> m_contextMenu;
};
