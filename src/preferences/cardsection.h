// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

// A titled card of the preferences window: a heading (glyph and title in
// small capitals) above the card's controls, on a dark rounded panel.
class CardSection : public QWidget {
    Q_OBJECT

public:
    CardSection(const QString &icon, const QString &title, QWidget *parent = nullptr);

    // The title as given; the heading shows it in upper case.
    const QString &title() const { return m_title; }
    void addControl(QWidget *control);
    // A control at the right end of the heading, beside the title.
    void addHeadingControl(QWidget *control);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QVBoxLayout *m_column;
    QHBoxLayout *m_heading;
};
