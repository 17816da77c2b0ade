// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/linkbutton.h"

#include "preferences/preferencesstyle.h"
#include "preferences/symbolimage.h"

#include <QPainter>

// Shows a flat button: text, optionally led by a glyph, in a single colour. The constructor
// renders the glyph once from the face and sets the font; sizeHint and paintEvent then both work
// from that pixmap, font, spacing and ring margin, so a change to the layout in one has to be
// matched in the other.
LinkButton::LinkButton(const QString &text, Face face, QWidget *parent)
    : QAbstractButton(parent)
    , m_face(std::move(face))
    , m_glyph(m_face.icon.isEmpty() ? QPixmap() : symbol_image::pixmap(m_face.icon, m_face.pixelSize, m_face.color))
{
    setText(text);
    setFont(preferences_style::font(m_face.pixelSize, m_face.weight));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    preferences_style::takeKeyboardFocus(this);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Logical size: a pixmap of 28 pixels at a device pixel ratio of 2 counts as 14 here.
    const QSize glyph = m_glyph.deviceIndependentSize().toSize();
    const int glyphWidth = m_glyph.isNull() ? 0 : glyph.width() + glyphSpacing;
    // Room around the face for the focus ring.
    return QSize(glyphWidth + metrics.horizontalAdvance(text()), std::max(metrics.height(), glyph.height()))
        + QSize(2 * ringMargin, 2 * ringMargin);
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Pressed and hovered states dim the face a little, the way plain links do.
    p.setOpacity(isDown() ? 0.6 : underMouse() ? 0.85 : 1.0);
    const QRect face = rect().adjusted(ringMargin, ringMargin, -ringMargin, -ringMargin);
    int x = face.left();
    if (!m_glyph.isNull()) {
        const QSize glyph = m_glyph.deviceIndependentSize().toSize();
        p.drawPixmap(QPoint(x, face.top() + (face.height() - glyph.height()) / 2), m_glyph);
        x += glyph.width() + glyphSpacing;
    }
    p.setPen(m_face.color);
    // The left edge moves by what the glyph and its spacing took, or by 0 without a glyph.
    p.drawText(face.adjusted(x - face.left(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus())
        preferences_style::paintFocusRing(p, QRectF(rect()), 4.0);
}
