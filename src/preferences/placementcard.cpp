// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/placementcard.h"

#include "preferences/preferencesstyle.h"
#include "preferences/segmentedpicker.h"
#include "preferences/switchrow.h"
#include "settings/colormanager.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

namespace {

// Builds the placement controls and keeps them in step with the settings store. A pick goes from
// the control's signal straight into the ColorManager; refresh goes the other way and sets the
// controls from the store. The screen picker is replaced whenever the list of names changes, so a
// pointer to it must not be kept across a refresh.
constexpr int captionWidth = 52;

} // namespace

PlacementCard::PlacementCard(ColorManager &colorManager, QWidget *parent)
    : CardSection(QStringLiteral("rectangle.fill"), QStringLiteral("Placement"), parent)
    , m_colorManager(colorManager)
    , m_edge(new SegmentedPicker({QStringLiteral("Bottom"), QStringLiteral("Top")}))
    , m_width(new SegmentedPicker({QStringLiteral("Strip"), QStringLiteral("Edge to Edge")}))
    , m_reserve(new SwitchRow(QStringLiteral("rectangle.fill"), QStringLiteral("Reserve Space"),
                              QStringLiteral("\u2014 windows keep clear of the strip")))
{
    m_screenRow = new QWidget;
    preferences_style::row(m_screenRow, 0);
    addControl(m_screenRow);
    addControl(captioned(QStringLiteral("Edge"), m_edge));
    addControl(captioned(QStringLiteral("Width"), m_width));
    addControl(m_reserve);
    // Called outright because refresh rebuilds only when the names differ: with no screens and no
    // chosen name, m_screen would stay null.
    rebuildScreenPicker();

    // The segments must stand in the order of allCases and of the enum's values, since refresh
    // converts back with a plain int cast.
    connect(m_edge, &SegmentedPicker::picked, this,
            [this](int index) { m_colorManager.stripEdge = strip_edge::allCases.at(std::size_t(index)); });
    connect(m_width, &SegmentedPicker::picked, this,
            [this](int index) { m_colorManager.stripWidth = strip_width::allCases.at(std::size_t(index)); });
    connect(m_reserve, &SwitchRow::flipped, this, [this](bool on) { m_colorManager.reserveSpace = on; });
    // Screens plugged in or out show in the picker.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &PlacementCard::refresh);
    // Queued, so the list of screens is read on a later turn of the event loop, not in the middle
    // of the removal.
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &PlacementCard::refresh, Qt::QueuedConnection);
    refresh();
}

QWidget *PlacementCard::captioned(const QString &caption, QWidget *control)
{
    namespace style = preferences_style;
    auto *row = new QWidget;
    QHBoxLayout *layout = style::row(row, 8);
    QLabel *label = style::label(caption, 12, QFont::Normal, style::primary());
    label->setFixedWidth(captionWidth);
    layout->addWidget(label);
    layout->addWidget(control, 1);
    return row;
}

QStringList PlacementCard::currentScreenNames() const
{
    QStringList names;
    for (const QScreen *screen : QGuiApplication::screens())
        names.append(screen->name());
    const QString chosen = m_colorManager.stripScreen.get();
    if (!chosen.isEmpty() && !names.contains(chosen))
        names.append(chosen);
    return names;
}

void PlacementCard::rebuildScreenPicker()
{
    m_screenNames = currentScreenNames();
    QLayout *layout = m_screenRow->layout();
    // A layout item does not own its widget, so both are deleted. The old picker dies with its row
    // at once, so this must not run from within its own signal.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_screen = new SegmentedPicker(QStringList{QStringLiteral("Primary")} + m_screenNames);
    connect(m_screen, &SegmentedPicker::picked, this, [this](int index) {
        // "Primary" is stored as an empty name and the others shift by one: segment 2 stores
        // m_screenNames[1].
        m_colorManager.stripScreen = index == 0 ? QString() : m_screenNames.value(index - 1);
    });
    layout->addWidget(captioned(QStringLiteral("Screen"), m_screen));
}

void PlacementCard::refresh()
{
    if (currentScreenNames() != m_screenNames)
        rebuildScreenPicker();
    const QString chosen = m_colorManager.stripScreen.get();
    // The check above keeps a chosen name in the list, even an unplugged one, so indexOf finds it.
    m_screen->setCurrentIndex(chosen.isEmpty() ? 0 : int(m_screenNames.indexOf(chosen)) + 1);
    // One screen, followed as the primary one: "Primary" and its name would be the same.
    m_screenRow->setVisible(m_screenNames.size() > 1 || !chosen.isEmpty());
    m_edge->setCurrentIndex(int(m_colorManager.stripEdge.get()));
    m_width->setCurrentIndex(int(m_colorManager.stripWidth.get()));
    m_reserve->setOn(m_colorManager.reserveSpace.get());
}
