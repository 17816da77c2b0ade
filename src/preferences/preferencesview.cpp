// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences/preferencesview.h"

#include "audio/realtimeanalyzer.h"
#include "preferences/audiosourcecard.h"
#include "preferences/colorthemecard.h"
#include "preferences/developerrow.h"
#include "preferences/placementcard.h"
#include "preferences/sensitivitycard.h"
#include "preferences/preferencesstyle.h"
#include "preferences/statusbadge.h"
#include "preferences/symbolimage.h"
#include "preferences/systemcard.h"
#include "preferences/tuningcard.h"
#include "preferences/visualizercard.h"
#include "settings/colormanager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds the content of the preferences window and keeps it current. The constructor creates the
// header, the save note and the cards first, because the refresh that follows uses all of them,
// and subscribes to changes last. From then on a change in the settings store or the analyzer only
// queues a refresh, which reads the present state afresh and passes it on to the badge, the save
// note and every card but the system one.
QWidget *titleBlock()
{
    namespace style = preferences_style;
    auto *block = new QWidget;
    QVBoxLayout *layout = style::column(block, 1);
    layout->addWidget(style::label(QStringLiteral("Sonolume"), 15, QFont::Bold, style::primary()));
    layout->addWidget(style::label(QStringLiteral("Audio Visualizer"), 11, QFont::Normal, style::secondary()));
    return block;
}

// As many decimals as the thickness's steps of 0.05 need, and at least one.
QString thickness(double value)
{
    // At most one zero is dropped: 0.05 stays as it is, 1.50 becomes 1.5 and 2.00 becomes 2.0.
    QString text = QString::asprintf("%.2f", value);
    if (text.endsWith(u'0'))
        text.chop(1);
    return text;
}

} // namespace

PreferencesView::PreferencesView(RealtimeAnalyzer &analyzer, ColorManager &colorManager, LaunchAtLogin launchAtLogin,
                                 QWidget *parent)
    : QWidget(parent), m_analyzer(analyzer), m_colorManager(colorManager)
{
    namespace style = preferences_style;
    setMinimumWidth(viewWidth);
    style::fillBackground(this, style::windowBackground());

    QVBoxLayout *layout = style::column(this, 0);
    layout->addWidget(header());
    // Shown only while settings cannot be saved: one quiet line, no dialog.
    m_saveNote = style::label(QStringLiteral("Settings cannot be saved: changes last until Sonolume quits."), 11,
                              QFont::Normal, style::orange());
    m_saveNote->setContentsMargins(18, 0, 18, 6);
    m_saveNote->setWordWrap(true);
    layout->addWidget(m_saveNote);
    layout->addWidget(style::divider(0.4));
    // The stretch of 1 gives the cards the height left over, so the header and the note keep their
    // own size while the column scrolls.
    layout->addWidget(cardColumn(std::move(launchAtLogin)), 1);

    refresh();
    observe();
}

QWidget *PreferencesView::header()
{
    namespace style = preferences_style;
    auto *header = new QWidget;
    QHBoxLayout *row = style::row(header, 10, {18, 18, 18, 14});
    row->addWidget(symbol_image::label(QStringLiteral("waveform.path.ecg.rectangle.fill"), 20, style::accent()));
    row->addWidget(titleBlock());
    row->addStretch();
    m_badge = new StatusBadge;
    row->addWidget(m_badge);
    return header;
}

QWidget *PreferencesView::cardColumn(LaunchAtLogin launchAtLogin)
{
    auto *content = new QWidget;
    QVBoxLayout *column = preferences_style::column(content, 10, {14, 14, 14, 14});

    // Every card has to be created before the loop over cards(), which returns the member pointers
    // as they stand; one made later would enter the column as null.
    m_audioSource = new AudioSourceCard(m_colorManager, m_analyzer);
    m_visualizer = new VisualizerCard(m_colorManager);
    makeTuningCards();
    m_colorTheme = new ColorThemeCard(m_colorManager);
    m_placement = new PlacementCard(m_colorManager);
    m_system = new SystemCard(std::move(launchAtLogin));
    for (CardSection *card : cards())
        column->addWidget(card);
    column->addWidget(new DeveloperRow);
    column->addStretch();

    auto *scroll = new QScrollArea;
    scroll->setWidget(content);
    // Makes the content follow the width of the viewport, which matters because the horizontal
    // scroll bar is switched off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Shows that more cards follow below those in view.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    preferences_style::styleScrollBar(scroll->verticalScrollBar());
    // Let the view's own background show through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns background filling on for the widget it is given.
    content->setAutoFillBackground(false);
    return scroll;
}

void PreferencesView::makeTuningCards()
{
    m_sensitivity = new SensitivityCard(m_colorManager, m_analyzer);
    // A tuning card gets a reading and a writing function instead of the store, so the same class
    // serves a whole number and a fraction. The bar count is an int in the store and passes
    // through double both ways.
    m_barCount = new TuningCard(
        QStringLiteral("chart.bar.fill"), QStringLiteral("Bar Count"), {10, 200, 1}, 32,
        [](double value) { return QString::asprintf("%lld", static_cast<long long>(value)); },
        // A fraction, were there one, is dropped toward zero.
        {[this] { return double(m_colorManager.barCount.get()); },
         [this](double value) { m_colorManager.barCount = static_cast<int>(value); }});
    m_lineThickness = new TuningCard(
        QStringLiteral("line.diagonal"), QStringLiteral("Line Thickness"), {0.05, 3.0, 0.05}, 28, thickness,
        {[this] { return m_colorManager.lineThickness.get(); },
         [this](double value) { m_colorManager.lineThickness = value; }});
}

std::vector<CardSection *> PreferencesView::cards() const
{
    return {m_audioSource, m_visualizer, m_sensitivity, m_barCount, m_lineThickness, m_colorTheme, m_placement, m_system};
}

void PreferencesView::observe()
{
    // The store announces a change before it stores the value, so the view
    // looks again only once the current turn of the event loop is over.
    m_subscriptions.push_back(m_colorManager.objectWillChange.subscribe([this] { scheduleRefresh(); }));
    // The values handed to these two callbacks are ignored, since refresh asks the analyzer
    // itself.
    m_subscriptions.push_back(m_analyzer.isRunning.subscribe([this](bool) { scheduleRefresh(); }));
    m_subscriptions.push_back(m_analyzer.captureStatus.subscribe([this](CaptureStatus) { scheduleRefresh(); }));
}

// Folds a burst of changes into one refresh: when three settings change in the same turn, the
// first queues the call and the other two find the flag set and return.
void PreferencesView::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // With this as the context object, Qt drops the queued call if the view is destroyed before it
    // runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before refreshing, so a change announced during the refresh queues another
            // one; cleared afterwards, that change would go unseen.
            m_refreshPending = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void PreferencesView::refresh()
{
    m_badge->setStatus(m_analyzer.captureStatus);
    m_audioSource->refresh();
    m_visualizer->refresh();
    m_sensitivity->refresh();
    m_barCount->refresh();
    m_lineThickness->refresh();
    // Only hidden, never taken out of the column, and refreshed in either state, so it holds the
    // current value the moment the line wave mode brings it back.
    m_lineThickness->setVisible(m_colorManager.visualizerMode.get() == VisualizerMode::lineWave);
    m_colorTheme->refresh();
    m_placement->refresh();
    const QString saveProblem = m_colorManager.saveProblem();
    m_saveNote->setToolTip(saveProblem);
    // An empty text means saving works. Otherwise the line itself stays general and the particular
    // problem is in its tooltip.
    m_saveNote->setVisible(!saveProblem.isEmpty());
}
