// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/cardsection.h"

#include "preferences/preferencesstyle.h"
#include "preferences/symbolimage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Lays out and paints a titled panel that other cards derive from. The constructor puts the
// heading row at the top of a single column, and addControl appends below it, so controls appear
// in the order of the calls. Painting draws only the background and outline; the child widgets
// draw themselves on top.
constexpr int padding = 14;
constexpr int spacing = 12;
constexpr double cornerRadius = 10.0;
constexpr int headingPixelSize = 11;

// Returns the layout of a new widget that has no parent yet. The constructor reaches that widget
// through parentWidget(), and adding it to the column makes it a child of the card.
QHBoxLayout *heading(const QString &icon, const QString &title)
{
    namespace style = preferences_style;
    QHBoxLayout *layout = style::row(new QWidget, 5);
    layout->addWidget(symbol_image::label(icon, headingPixelSize, style::secondary()));
    QLabel *text = style::label(title.toUpper(), headingPixelSize, QFont::DemiBold, style::secondary());
    QFont font = text->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    text->setFont(font);
    text->setObjectName(QStringLiteral("heading"));
    layout->addWidget(text);
    // The stretch takes up the free width, which pushes anything addHeadingControl appends later
    // to the right end.
    layout->addStretch();
    return layout;
}

} // namespace

CardSection::CardSection(const QString &icon, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_column(preferences_style::column(this, spacing, {padding, padding, padding, padding}))
    , m_heading(heading(icon, title))
{
    m_column->addWidget(m_heading->parentWidget());
}

void CardSection::addControl(QWidget *control)
{
    m_column->addWidget(control);
}

void CardSection::addHeadingControl(QWidget *control)
{
    m_heading->addWidget(control);
}

void CardSection::paintEvent(QPaintEvent *)
{
    namespace style = preferences_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline sits inside the panel's edge: half a pixel in for a 1-pixel line.
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(255, 255, 255, 15), 1.0));
    p.setBrush(style::faded(style::controlBackground(), 0.6));
    p.drawRoundedRect(panel, cornerRadius, cornerRadius);
}
