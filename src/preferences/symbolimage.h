// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

// Small monochrome glyphs named the way the window's layout names them
// ("mic.fill", "bolt.fill", ...). A glyph comes from the desktop's icon theme
// where the theme has a matching symbolic icon, tinted to the wanted colour;
// otherwise the program draws it, so every desktop shows a full set.
namespace symbol_image {

// A square image for text of the given pixel size; null for an unknown name.
QPixmap pixmap(const QString &name, int textPixelSize, const QColor &color);
QLabel *label(const QString &name, int textPixelSize, const QColor &color, QWidget *parent = nullptr);

} // namespace symbol_image
