// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/switchrow.h"

#include "preferences/preferencesstyle.h"
#include "preferences/symbolimage.h"
#include "preferences/toggleswitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

SwitchRow::SwitchRow(const QString &icon, const QString &title, const QString &note, QWidget *parent)
    : QWidget(parent), m_switch(new ToggleSwitch)
{
    namespace style = preferences_style;
    QHBoxLayout *layout = style::row(this, 6);
    if (!icon.isEmpty())
        layout->addWidget(symbol_image::label(icon, 11, style::secondary()));
    layout->addWidget(style::label(title, 12, QFont::Normal, style::primary()));
    if (!note.isEmpty()) {
        QLabel *noteLabel = style::label(note, 11, QFont::Normal, style::secondary());
        // Wider fonts wrap the note rather than push the switch past the card's edge.
        noteLabel->setWordWrap(true);
        layout->addWidget(noteLabel, 1);
    }
    layout->addWidget(m_switch);
    connect(m_switch, &ToggleSwitch::clicked, this, &SwitchRow::flipped);
}

bool SwitchRow::isOn() const
{
    return m_switch->isChecked();
}

void SwitchRow::setOn(bool on)
{
    m_switch->setChecked(on);
}

void SwitchRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Presses on the switch itself never arrive here; the labels pass theirs on.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_switch->click();
}
