// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QColor>

// A borderless text button, optionally led by a glyph, in one colour.
class LinkButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Face {
        QString icon; // empty for text only
        int pixelSize;
        QFont::Weight weight;
        QColor color;
    };

    LinkButton(const QString &text, Face face, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int glyphSpacing = 4;
    static constexpr int ringMargin = 3;

    Face m_face;
    QPixmap m_glyph;
};
