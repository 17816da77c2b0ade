// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/symbolimage.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace symbol_image {
namespace {

// Glyphs are drawn on a 24 x 24 grid, scaled to the image.
constexpr double grid = 24.0;
// In grid units, so lines scale with the glyph: in an image 12 pixels wide this is 0.9 pixels.
constexpr double stroke = 1.8;

void strokePath(QPainter &p, const QPainterPath &path, double width = stroke)
{
    // The colour comes from the brush, since drawn() switches the painter's own pen off and sets
    // only the brush.
    p.strokePath(path, QPen(p.brush().color(), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void line(QPainter &p, QPointF from, QPointF to, double width = stroke)
{
    QPainterPath path(from);
    path.lineTo(to);
    strokePath(p, path, width);
}

// Cut-outs punch transparent holes into what was drawn before.
template <typename Draw>
void cutOut(QPainter &p, Draw draw)
{
    // Clear mode erases whatever is covered, whatever the brush colour, so draw can use the
    // ordinary helpers. The normal mode has to come back afterwards, or later shapes would erase
    // too.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    draw();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Joins four points at the top, right, bottom and left. The centre is the control point of each
// curve and pulls the sides inwards, which makes the tips sharp.
QPainterPath fourPointStar(QPointF centre, double radius)
{
    QPainterPath star(centre + QPointF(0, -radius));
    star.quadTo(centre, centre + QPointF(radius, 0));
    star.quadTo(centre, centre + QPointF(0, radius));
    star.quadTo(centre, centre + QPointF(-radius, 0));
    star.quadTo(centre, centre + QPointF(0, -radius));
    return star;
}

void drawEcgRectangle(QPainter &p)
{
    p.drawRoundedRect(QRectF(2, 4, 20, 16), 4, 4);
    QPainterPath ecg(QPointF(5, 12));
    for (QPointF point : {QPointF(8.5, 12), QPointF(10.2, 7.5), QPointF(13, 16.5), QPointF(14.8, 12), QPointF(19, 12)})
        ecg.lineTo(point);
    cutOut(p, [&] { strokePath(p, ecg, 1.7); });
}

void drawMicrophone(QPainter &p)
{
    p.drawRoundedRect(QRectF(8.5, 2, 7, 12.5), 3.5, 3.5);
    QPainterPath cup;
    // Moves to the start of the arc first; otherwise arcTo would add a line from the origin.
    // Angles run counter-clockwise, so from 180 degrees a sweep of 180 passes the bottom and ends
    // at the right, leaving the cup open at the top. Its lowest point is y = 18, where the stem
    // begins.
    cup.arcMoveTo(QRectF(5, 4, 14, 14), 180);
    cup.arcTo(QRectF(5, 4, 14, 14), 180, 180);
    strokePath(p, cup);
    line(p, QPointF(12, 18), QPointF(12, 21.5));
    line(p, QPointF(8.5, 21.5), QPointF(15.5, 21.5));
}

void drawGrid(QPainter &p)
{
    for (double y : {2.5, 9.5, 16.5})
        for (double x : {2.5, 9.5, 16.5})
            p.drawRoundedRect(QRectF(x, y, 5.5, 5.5), 1.3, 1.3);
}

void drawSliders(QPainter &p)
{
    // Each knob also gives the height of its own line.
    const std::array<QPointF, 3> knobs{QPointF(15, 6), QPointF(8, 12), QPointF(13.5, 18)};
    for (QPointF knob : knobs) {
        line(p, QPointF(3, knob.y()), QPointF(21, knob.y()), 1.6);
        p.drawEllipse(knob, 2.7, 2.7);
    }
}

void drawBarChart(QPainter &p)
{
    p.drawRoundedRect(QRectF(3, 13, 5, 9), 1.2, 1.2);
    p.drawRoundedRect(QRectF(9.5, 7.5, 5, 14.5), 1.2, 1.2);
    p.drawRoundedRect(QRectF(16, 2.5, 5, 19.5), 1.2, 1.2);
}

void drawDiagonal(QPainter &p)
{
    line(p, QPointF(5, 19), QPointF(19, 5), 2.0);
}

void drawPalette(QPainter &p)
{
    p.drawEllipse(QRectF(2, 3, 20, 18));
    cutOut(p, [&] {
        for (QPointF hole : {QPointF(7, 10), QPointF(11, 6.8), QPointF(16, 8.3)})
            p.drawEllipse(hole, 1.8, 1.8);
        p.drawEllipse(QPointF(15, 15.2), 2.6, 2.6);
    });
}

void drawPower(QPainter &p)
{
    QPainterPath ring;
    // The arc runs from 125 degrees over 290 to 415, which is 55 again. This leaves a gap of 70
    // degrees centred on 90, the top, for the upright bar to pass through.
    ring.arcMoveTo(QRectF(4, 4.5, 16, 16), 125);
    ring.arcTo(QRectF(4, 4.5, 16, 16), 125, 290);
    strokePath(p, ring, 2.0);
    line(p, QPointF(12, 2.5), QPointF(12, 11), 2.0);
}

void drawWarning(QPainter &p)
{
    QPainterPath triangle(QPointF(12, 3));
    triangle.lineTo(QPointF(21.5, 20));
    triangle.lineTo(QPointF(2.5, 20));
    triangle.closeSubpath();
    p.drawPath(triangle);
    // Stroking the filled triangle with round joins softens its corners and widens it by 1.2 units
    // on each side.
    strokePath(p, triangle, 2.4);
    // Comes last, because a cut-out affects only what is already painted.
    cutOut(p, [&] {
        line(p, QPointF(12, 9), QPointF(12, 14), 2.2);
        p.drawEllipse(QPointF(12, 17.2), 1.3, 1.3);
    });
}

void drawRectangle(QPainter &p)
{
    p.drawRoundedRect(QRectF(2, 6, 20, 12), 3, 3);
}

void drawMinus(QPainter &p)
{
    line(p, QPointF(5, 12), QPointF(19, 12), 2.2);
}

void drawPlus(QPainter &p)
{
    drawMinus(p);
    line(p, QPointF(12, 5), QPointF(12, 19), 2.2);
}

void drawSparkles(QPainter &p)
{
    p.drawPath(fourPointStar(QPointF(10, 13.5), 8.5));
    p.drawPath(fourPointStar(QPointF(18.5, 5), 4));
    p.drawPath(fourPointStar(QPointF(19.5, 17.5), 2.8));
}

void drawBolt(QPainter &p)
{
    const std::array<QPointF, 6> outline{QPointF(14, 1.5), QPointF(4.5, 13.5), QPointF(11, 13.5),
                                         QPointF(9.5, 22.5), QPointF(19.5, 10), QPointF(13, 10)};
    p.drawPolygon(outline.data(), int(outline.size()));
}

void drawDocument(QPainter &p)
{
    QPainterPath sheet(QPointF(14, 2.5));
    sheet.lineTo(QPointF(6, 2.5));
    sheet.quadTo(QPointF(4.5, 2.5), QPointF(4.5, 4));
    sheet.lineTo(QPointF(4.5, 20));
    sheet.quadTo(QPointF(4.5, 21.5), QPointF(6, 21.5));
    sheet.lineTo(QPointF(18, 21.5));
    sheet.quadTo(QPointF(19.5, 21.5), QPointF(19.5, 20));
    sheet.lineTo(QPointF(19.5, 8));
    // Closing the path draws the slanted edge from (19.5, 8) back to (14, 2.5), the cut corner of
    // the sheet. The sheet is stroked and not filled, so the text lines inside stay visible.
    sheet.closeSubpath();
    strokePath(p, sheet, 1.6);
    line(p, QPointF(14, 2.5), QPointF(19.5, 8), 1.6);
    for (const double y : {11.0, 14.5, 18.0})
        line(p, QPointF(8, y), QPointF(16, y), 1.4);
}

// Joins a glyph's name to its two sources. Every entry has a draw function, so a theme without the
// icon still leaves something to show.
struct Symbol {
    const char *name;
    // A freedesktop symbolic icon of the same meaning, or nullptr.
    const char *themeName;
    void (*draw)(QPainter &);
};

// The array's size is deduced, so a new glyph needs only its own entry. Names must be unique, as
// find stops at the first match.
constexpr std::array symbols{
    Symbol{"waveform.path.ecg.rectangle.fill", nullptr, drawEcgRectangle},
    Symbol{"mic.fill", "audio-input-microphone-symbolic", drawMicrophone},
    Symbol{"square.grid.3x3.fill", "view-app-grid-symbolic", drawGrid},
    Symbol{"slider.horizontal.3", nullptr, drawSliders},
    Symbol{"chart.bar.fill", nullptr, drawBarChart},
    Symbol{"line.diagonal", nullptr, drawDiagonal},
    Symbol{"paintpalette.fill", "color-select-symbolic", drawPalette},
    Symbol{"power", "system-shutdown-symbolic", drawPower},
    Symbol{"exclamationmark.triangle.fill", "dialog-warning-symbolic", drawWarning},
    Symbol{"rectangle.fill", nullptr, drawRectangle},
    Symbol{"minus", "list-remove-symbolic", drawMinus},
    Symbol{"plus", "list-add-symbolic", drawPlus},
    Symbol{"sparkles", nullptr, drawSparkles},
    Symbol{"bolt.fill", nullptr, drawBolt},
    Symbol{"doc.text", "text-x-generic-symbolic", drawDocument},
};

// Matches the whole name, case included. The result points into the constant table, so it stays
// valid and nobody has to free it; an unknown name gives nullptr.
const Symbol *find(const QString &name)
{
    for (const Symbol &symbol : symbols) {
        if (name == QLatin1String(symbol.name))
            return &symbol;
    }
    return nullptr;
}

// Symbolic theme icons are single-coloured shapes, so painting the colour
// over their own alpha gives the tint.
QPixmap tinted(const QPixmap &shape, const QColor &color)
{
    // The copy shares its data until it is painted on, and then gets its own. The pixmap passed in
    // keeps its colours.
    QPixmap result = shape;
    QPainter p(&result);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(result.rect(), color);
    return result;
}

QPixmap drawn(const Symbol &symbol, int side, qreal ratio, const QColor &color)
{
    // The size is in device pixels, rounded up so that the glyph's edge is not lost: a side of 13
    // at a ratio of 1.5 gives 19.5, so 20.
    QPixmap image(int(std::ceil(side * ratio)), int(std::ceil(side * ratio)));
    // Set before the painter starts, so that the painter counts in logical pixels and the scale
    // below can ignore the ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24 units of the grid onto the side: for 12 pixels, one unit is half a pixel.
    p.scale(side / grid, side / grid);
    // Without this, filled shapes would get an outline of their own. Helpers that draw lines bring
    // their own pen.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    symbol.draw(p);
    return image;
}

} // namespace

// Looks up the name, then tries the theme's icon, and draws the glyph itself when the entry names
// no icon or the theme gives no image for it. Both ways use the same side and ratio, so the choice
// does not change the size asked for.
QPixmap pixmap(const QString &name, int textPixelSize, const QColor &color)
{
    const Symbol *symbol = find(name);
    if (!symbol)
        return {};
    // A glyph stands a little taller than the text it goes with.
    const int side = int(std::lround(textPixelSize * 1.2));
    // qApp is null until the application object exists. The ratio is the highest among the
    // screens, not that of one window.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    if (symbol->themeName) {
        const QPixmap themed = QIcon::fromTheme(QLatin1String(symbol->themeName)).pixmap(QSize(side, side), ratio);
        if (!themed.isNull())
            return tinted(themed, color);
    }
    return drawn(*symbol, side, ratio, color);
}

// The image is made once, here, and does not follow a later change of theme or screen ratio. An
// unknown name gives a label without a picture. With no parent given, the caller or the layout it
// is added to has to take ownership.
QLabel *label(const QString &name, int textPixelSize, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap(name, textPixelSize, color));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace symbol_image
