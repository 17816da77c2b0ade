// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/preferencesstyle.h"

#include "settings/systemcolors.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

namespace preferences_style {

// Supplies the colours, fonts, small widgets and layouts that the preferences controls are built
// from. The accent is read from the application palette at each call, and the focus ring and the
// palette built here derive from it, so a widget that has stored one of these colours keeps it
// until it is set again. Text and background colours reach widgets by copying their palette,
// changing roles in the copy and setting it back.
QColor windowBackground()
{
    return QColor(40, 40, 42);
}

QColor controlBackground()
{
    return QColor(24, 24, 26);
}

// White at an alpha of 64, about a quarter, so the surface below shows through.
QColor control()
{
    return QColor(255, 255, 255, 64);
}

QColor accent()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

QColor primary()
{
    return QColor(255, 255, 255, 222);
}

QColor secondary()
{
    return QColor(255, 255, 255, 140);
}

QColor green()
{
    return systemColor(SystemColor::green).toColor();
}

QColor orange()
{
    return systemColor(SystemColor::orange).toColor();
}

QColor focusRing()
{
    // Light enough to show on an accent-filled chip as well as on the dark panel.
    return accent().lighter(160);
}

// Starts from the application's palette, so a role not set below keeps the desktop's colour. Each
// group is filled in turn because setting a colour for one group leaves the other two as they
// were.
QPalette palette()
{
    QPalette palette = QApplication::palette();
    // Opaque, unlike primary(), whose alpha of 222 lets some of the background mix into the text.
    const QColor opaqueText(235, 235, 235);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? QColor(140, 140, 140) : opaqueText;
        palette.setColor(group, QPalette::Window, windowBackground());
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, controlBackground());
        palette.setColor(group, QPalette::AlternateBase, windowBackground());
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, QColor(140, 140, 140));
        palette.setColor(group, QPalette::Button, QColor(58, 58, 60));
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Light, QColor(80, 80, 82));
        palette.setColor(group, QPalette::Midlight, QColor(66, 66, 68));
        palette.setColor(group, QPalette::Mid, QColor(48, 48, 50));
        palette.setColor(group, QPalette::Dark, QColor(20, 20, 22));
        palette.setColor(group, QPalette::Shadow, Qt::black);
        palette.setColor(group, QPalette::Highlight, disabled ? QColor(80, 80, 82) : accent());
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, controlBackground());
        palette.setColor(group, QPalette::ToolTipText, opaqueText);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Link, accent());
    }
    return palette;
}

void styleScrollBar(QScrollBar *bar)
{
    // The zero heights take away the arrow buttons and the page areas get no fill, which leaves
    // the handle alone on a transparent track. The minimum height keeps the handle large enough to
    // grab when the content is long.
    bar->setStyleSheet(QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
                                      "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 70); border-radius: 3px;"
                                      " min-height: 28px; }"
                                      "QScrollBar::handle:vertical:hover { background: rgba(255, 255, 255, 120); }"
                                      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                                      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

QColor faded(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QFont font(int pixelSize, QFont::Weight weight)
{
    // The family comes from the application's font; setting a pixel size replaces its point size.
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLabel *label(const QString &text, int pixelSize, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font(pixelSize, weight));
    setTextColor(label, color);
    return label;
}

// Sets three roles because widgets differ in the one they draw text with: a label uses WindowText,
// a button ButtonText, an entry field Text. With no group named, the colour applies to the active,
// inactive and disabled states alike.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QWidget *divider(double opacity, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // The opacity scales the alpha the line already has: divider(0.4) gives 40 * 0.4 = 16 of 255.
    fillBackground(line, faded(QColor(255, 255, 255, 40), opacity));
    return line;
}

void fillBackground(QWidget *widget, const QColor &color)
{
    // Without this a plain child widget leaves its background unpainted and the Window colour set
    // below would not show.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

void takeKeyboardFocus(QWidget *control)
{
    control->setFocusPolicy(Qt::TabFocus);
}

void paintFocusRing(QPainter &p, const QRectF &shape, double radius)
{
    constexpr double width = 2.0;
    // Callers come with their own painter state, such as the dimmed opacity of a pressed
    // LinkButton. The ring is drawn at full strength regardless, and restore gives that state
    // back.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(1.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(focusRing(), width));
    // A stroke is centred on its path, so moving the path in by 1 keeps the 2 wide line within the
    // shape. The radius shrinks by the same amount, 6.0 to 5.0, and stops at 0.
    const double inset = width / 2.0;
    p.drawRoundedRect(shape.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset),
                      std::max(0.0, radius - inset));
    p.restore();
}

template <typename Layout>
Layout *stack(QWidget *owner, int spacing, const QMargins &insets)
{
    // A non-null owner gets the layout installed on it here, so it must not have one already.
    auto *layout = new Layout(owner);
    layout->setContentsMargins(insets);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout *row(QWidget *owner, int spacing, const QMargins &insets)
{
    return stack<QHBoxLayout>(owner, spacing, insets);
}

QVBoxLayout *column(QWidget *owner, int spacing, const QMargins &insets)
{
    return stack<QVBoxLayout>(owner, spacing, insets);
}

QGridLayout *grid(QWidget *owner, int rowSpacing)
{
    auto *grid = new QGridLayout(owner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(rowSpacing);
    // Equal stretch shares the width evenly among the columns instead of favouring cells with
    // longer labels.
    for (int column = 0; column < gridColumnCount; ++column)
        grid->setColumnStretch(column, 1);
    return grid;
}

// Cells are placed by division and remainder: index 6 goes to row 6 / 4 = 1, column 6 % 4 = 2.
void addToGrid(QGridLayout *grid, QWidget *cell, int index)
{
    grid->addWidget(cell, index / gridColumnCount, index % gridColumnCount);
}

} // namespace preferences_style
