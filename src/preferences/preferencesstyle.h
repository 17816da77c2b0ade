// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPainter;
class QPalette;
class QScrollBar;
class QRectF;
class QVBoxLayout;
class QWidget;

// The preferences window's one set of colours and fonts. The window keeps a
// dark look of its own on every desktop; only the accent follows the user's
// chosen highlight colour. Sizes are logical pixels throughout.
namespace preferences_style {

QColor windowBackground();
QColor controlBackground();
// Fill of unselected chips and of switch and slider tracks.
QColor control();
QColor accent();
QColor primary();
QColor secondary();
// The status colours of the badge and the permission warning.
QColor green();
QColor orange();

// Drawn around a control that has the keyboard focus.
QColor focusRing();

// The standard roles in the window's colours, for the controls that Qt
// draws itself (a drop-down and its list).
QPalette palette();
// A thin rounded handle on the window's background, whatever the desktop's style.
void styleScrollBar(QScrollBar *bar);

// The color with its alpha multiplied by opacity.
QColor faded(QColor color, double opacity);

QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
QLabel *label(const QString &text, int pixelSize, QFont::Weight weight, const QColor &color,
              QWidget *parent = nullptr);
void setTextColor(QWidget *widget, const QColor &color);
// A one-pixel separator line, at the given opacity of the separator colour.
QWidget *divider(double opacity, QWidget *parent = nullptr);
void fillBackground(QWidget *widget, const QColor &color);

// Controls take the focus from Tab alone, so a click leaves no ring behind;
// the one that has it shows a ring around shape (a rounded rectangle drawn
// inside the control's own area).
void takeKeyboardFocus(QWidget *control);
void paintFocusRing(QPainter &p, const QRectF &shape, double radius);

// Rows and columns of children spacing apart, inset by insets; owner may be
// null for a layout that goes inside another.
QHBoxLayout *row(QWidget *owner, int spacing, const QMargins &insets = {});
QVBoxLayout *column(QWidget *owner, int spacing, const QMargins &insets = {});

// The grid the mode chips and the preset swatches share: four flexible
// columns of equal width, at least 10 wide and 6 apart, filled row by row.
inline constexpr int gridColumnCount = 4;
QGridLayout *grid(QWidget *owner, int rowSpacing);
void addToGrid(QGridLayout *grid, QWidget *cell, int index);

} // namespace preferences_style
