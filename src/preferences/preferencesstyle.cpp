#include "preferences/preferencesstyle.h"

#include "settings/systemcolors.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

namespace preferences_style {

QColor windowBackground()
{
    return QColor(40, 40, 42);
}

QColor controlBackground()
{
    return QColor(24, 24, 26);
}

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

QColor faded(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QFont font(int pixelSize, QFont::Weight weight)
{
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
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, faded(QColor(255, 255, 255, 40), opacity));
    line->setPalette(palette);
    return line;
}

} // namespace preferences_style
