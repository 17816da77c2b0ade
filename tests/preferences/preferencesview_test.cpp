// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sensitivitylink.h"
#include "audio/realtimeanalyzer.h"
#include "preferences/audiosourcecard.h"
#include "preferences/colorthemecard.h"
#include "preferences/developerrow.h"
#include "preferences/modechip.h"
#include "preferences/placementcard.h"
#include "preferences/preferencesview.h"
#include "preferences/presetswatch.h"
#include "preferences/segmentedpicker.h"
#include "preferences/sensitivitycard.h"
#include "preferences/soundsettings.h"
#include "preferences/statusbadge.h"
#include "preferences/switchrow.h"
#include "preferences/systemcard.h"
#include "preferences/toggleswitch.h"
#include "preferences/tuningcard.h"
#include "preferences/visualizercard.h"
#include "settings/colormanager.h"

#include "musicsignal.h"
#include "tempsettings.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QWheelEvent>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// The real view on a store in a temporary settings file, with its login
// entry in a temporary autostart folder, shown on the offscreen screen.
class PreferencesViewTest : public ::testing::Test {
protected:
    // Drives the real preferences window in both directions: clicks, keys and slider actions must
    // reach the store and its settings file, and values set in the store must show in the
    // controls. A control assigns to the store at once, while the window redraws later, so the
    // tests read the store straight after an input but call settle() before they read what a
    // widget shows. The store, analyzer and folders are made afresh for each test, so the expected
    // first values are the program's defaults.
    TempSettings settings;
    QTemporaryDir autostart;
    ColorManager store{settings.path()};
    RealtimeAnalyzer analyzer;
    const QString program = QStringLiteral("/opt/Sonolume Test/sonolume");
    // Declared last because makeView() uses the members above. It is also destroyed first, while
    // the store and the analyzer it was given still exist.
    std::unique_ptr<PreferencesView> view = makeView();

    // Can be called again within a test for a second window on the same store, analyzer and
    // autostart folder, as a later opening of the preferences would be. The caller owns the
    // result.
    std::unique_ptr<PreferencesView> makeView()
    {
        auto made = std::make_unique<PreferencesView>(analyzer, store, LaunchAtLogin(autostart.path(), program));
        made->resize(PreferencesView::viewWidth, 520);
        // Visibility, focus and positions mean something only once the window is shown and laid
        // out.
        made->show();
        return made;
    }

    // The view redraws one turn of the event loop after a change, and the
    // layout follows one turn after that.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // A point of (0, 0) counts as not given and clicks the centre, so the top left pixel cannot be
    // asked for.
    static void click(QWidget *widget, QPoint at = {})
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
    }

    // Returns positions rather than one index, so that no selected chip, or two at once, fails the
    // comparison too.
    std::vector<int> selectedChips() const
    {
        return positionsWhere(view->visualizerCard()->chips(), &ModeChip::isSelected);
    }
    std::vector<int> chosenSwatches() const
    {
        return positionsWhere(view->colorThemeCard()->swatches(), &PresetSwatch::isChosen);
    }

    // Takes the question as a pointer to a const member function, so chips and swatches share one
    // loop. The positions come out in ascending order, ready to compare with a literal list.
    template <typename Widget>
    static std::vector<int> positionsWhere(const std::vector<Widget *> &widgets, bool (Widget::*test)() const)
    {
        std::vector<int> positions;
        for (std::size_t i = 0; i < widgets.size(); ++i)
            if ((widgets[i]->*test)())
                positions.push_back(int(i));
        return positions;
    }

    // Measured in the window's coordinates, so cards and rows with different parents can be
    // compared.
    int topOf(QWidget *widget) const { return widget->mapTo(view.get(), QPoint(0, 0)).y(); }
};

TEST_F(PreferencesViewTest, CardsComeInOrderWithUpperCaseHeadings)
{
    const QStringList titles{"Audio Source", "Visualizer", "Sensitivity", "Bar Count",
                             "Line Thickness", "Colour Theme", "Placement", "System"};
    const std::vector<CardSection *> cards = view->cards();
    // Stops the test here on a wrong count, since the loop indexes the titles by card.
    ASSERT_EQ(cards.size(), std::size_t(titles.size()));
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i]->title(), titles[qsizetype(i)]);
        // Found by object name, because a card holds other labels. The title keeps its own
        // spelling and the heading alone is in capitals.
        const QLabel *heading = cards[i]->findChild<QLabel *>(QStringLiteral("heading"));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->text(), titles[qsizetype(i)].toUpper());
    }
}

TEST_F(PreferencesViewTest, ExactlyTheStoredModesChipIsSelected)
{
    const std::vector<ModeChip *> &chips = view->visualizerCard()->chips();
    const QStringList labels{"Bars", "Mirror", "Blocks", "Flame", "Mountain", "Dots", "VU",
                             "Pulse", "Plasma", "Rain", "Gram", "Scope", "Echo", "Line"};
    ASSERT_EQ(chips.size(), std::size_t(labels.size()));
    for (std::size_t i = 0; i < chips.size(); ++i)
        EXPECT_EQ(chips[i]->text(), labels[qsizetype(i)]);
    // A new store starts in the last mode, Line, at position 13 of the 14.
    EXPECT_EQ(selectedChips(), std::vector<int>{13});

    // This relies on the chips standing in the order of allCases, so a mode added in one place
    // needs its chip and label at the same position.
    for (std::size_t i = 0; i < visualizer_mode::allCases.size(); ++i) {
        store.visualizerMode = visualizer_mode::allCases[i];
        settle();
        EXPECT_EQ(selectedChips(), std::vector<int>{int(i)});
    }

    // A press assigns the mode; the highlight follows the store.
    click(chips[2]);
    // Read before settle(): the press has stored the mode already, though the highlight has yet to
    // move.
    EXPECT_EQ(store.visualizerMode.get(), VisualizerMode::blocks);
    settle();
    EXPECT_EQ(selectedChips(), std::vector<int>{2});
}

TEST_F(PreferencesViewTest, LineThicknessCardShowsOnlyInLineWaveBetweenBarCountAndColourTheme)
{
    TuningCard *lineThickness = view->lineThicknessCard();
    for (VisualizerMode mode : visualizer_mode::allCases) {
        store.visualizerMode = mode;
        settle();
        // isHidden() asks about the card itself, whatever its parents do. The card is hidden and
        // shown again rather than rebuilt, so the pointer taken above holds through the loop.
        EXPECT_EQ(lineThickness->isHidden(), mode != VisualizerMode::lineWave) << visualizer_mode::rawValue(mode).toStdString();
    }

    // The last chip is Line, which brings the card back; positions can be compared only after the
    // layout has run.
    click(view->visualizerCard()->chips().back());
    settle();
    ASSERT_FALSE(lineThickness->isHidden());
    EXPECT_GT(topOf(lineThickness), topOf(view->barCountCard()));
    EXPECT_LT(topOf(lineThickness), topOf(view->colorThemeCard()));

    // Without it the Colour Theme card moves up into its place.
    const int themeTop = topOf(view->colorThemeCard());
    // The first chip is Bars, a mode without the card.
    click(view->visualizerCard()->chips().front());
    settle();
    EXPECT_LT(topOf(view->colorThemeCard()), themeTop);
}

TEST_F(PreferencesViewTest, SliderEndsAssignAndShowTheRangeLimits)
{
    const struct {
        const char *name;
        TuningCard *card;
        QString initialText;
        QString lowText;
        QString highText;
        // The store holds these settings as different number types; reading them through a
        // function returning double lets one loop check them all, and lets it read the value anew
        // after each move.
        std::function<double()> stored;
        double low;
        double high;
    } cases[] = {
        {"sensitivity", view->sensitivityCard(), QStringLiteral("2.2\u00d7"), QStringLiteral("0.5\u00d7"),
         QStringLiteral("4.0\u00d7"), [this] { return double(store.sensitivity.get()); }, 0.5, 4.0},
        {"bar count", view->barCountCard(), "80", "10", "200", [this] { return double(store.barCount.get()); }, 10,
         200},
        {"line thickness", view->lineThicknessCard(), "0.05", "0.05", "3.0",
         [this] { return store.lineThickness.get(); }, 0.05, 3.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TuningRow *row = c.card->row();
        // The first text must be checked before the slider moves. Line thickness starts at its
        // lower end, so for that row the first action changes nothing and the second one does the
        // proving.
        EXPECT_EQ(row->valueText(), c.initialText);

        // Acts as a user's key would, through the slider's own action, instead of setting the
        // value behind it.
        row->slider()->triggerAction(QAbstractSlider::SliderToMinimum);
        settle();
        EXPECT_DOUBLE_EQ(c.stored(), c.low);
        EXPECT_EQ(row->valueText(), c.lowText);

        row->slider()->triggerAction(QAbstractSlider::SliderToMaximum);
        settle();
        EXPECT_DOUBLE_EQ(c.stored(), c.high);
        EXPECT_EQ(row->valueText(), c.highText);
    }
}

TEST_F(PreferencesViewTest, EveryBarCountOnTheWayReachesTheStore)
{
    std::vector<int> assigned;
    Subscription record = store.barCount.subscribe([&](int count) { assigned.push_back(count); });
    // Drops whatever was recorded before the drag, so the list begins with the first step.
    assigned.clear();

    // A fast drag: the knob jumps 40 steps at once, then 20 back.
    QSlider *slider = view->barCountCard()->row()->slider();
    slider->setSliderDown(true);
    // From 80 the knob goes to 120. The next line starts from the value reached and goes back to
    // 100, so the slider must update its value while it is still held down.
    slider->setSliderPosition(slider->value() + 40);
    slider->setSliderPosition(slider->value() - 20);
    slider->setSliderDown(false);
    settle();

    // The expected list is 81 to 120 and then 119 to 100, 60 values: the jumps are filled in step
    // by step, and the turning point 120 comes once.
    std::vector<int> expected;
    for (int count = 81; count <= 120; ++count)
        expected.push_back(count);
    for (int count = 119; count >= 100; --count)
        expected.push_back(count);
    EXPECT_EQ(assigned, expected);
    EXPECT_EQ(settings.read(QStringLiteral("sl_barCount")).toInt(), 100);
    EXPECT_EQ(view->barCountCard()->row()->valueText(), QStringLiteral("100"));
}

TEST_F(PreferencesViewTest, ValueTextTellsAStoredValueOutsideTheSliderRange)
{
    // The store takes 500 although the slider ends at 200.
    store.barCount = 500;
    store.lineThickness = 5.0;
    settle();
    EXPECT_EQ(view->barCountCard()->row()->valueText(), QStringLiteral("500"));
    // The knob stops at its end, but that must not be written back: the text still gives the
    // stored number.
    EXPECT_EQ(view->barCountCard()->row()->slider()->value(), view->barCountCard()->row()->slider()->maximum());
    EXPECT_EQ(view->lineThicknessCard()->row()->valueText(), QStringLiteral("5.0"));
}

TEST_F(PreferencesViewTest, AutoHueGreysAndDisablesTheSwatchesAndKeepsTheChoice)
{
    ColorThemeCard *theme = view->colorThemeCard();
    const std::vector<PresetSwatch *> &swatches = theme->swatches();
    // The presses below use positions 3 and 5, so a wrong count has to stop the test.
    ASSERT_EQ(swatches.size(), 8u);
    click(swatches[3]);
    settle();
    EXPECT_EQ(store.selectedIndex.get(), 3);
    EXPECT_EQ(chosenSwatches(), std::vector<int>{3});

    click(theme->autoHueSwitch()->toggle());
    EXPECT_TRUE(store.autoHue.get());
    settle();
    // The mark goes although the stored index is still 3; that index is what brings the mark back
    // later.
    EXPECT_TRUE(chosenSwatches().empty());
    for (PresetSwatch *swatch : swatches)
        EXPECT_FALSE(swatch->isEnabled());
    // The opacity may take a while to arrive, so this waits for it, for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(theme->gridOpacity(), ColorThemeCard::autoHueOpacity); }, 2000));

    // A disabled swatch takes no click, so the stored choice stays 3 and not 5.
    click(swatches[5]);
    EXPECT_EQ(store.selectedIndex.get(), 3);

    // Switched off from the store this time, so the switch has to follow as well.
    store.autoHue = false;
    settle();
    EXPECT_FALSE(theme->autoHueSwitch()->isOn());
    EXPECT_EQ(chosenSwatches(), std::vector<int>{3});
    for (PresetSwatch *swatch : swatches)
        EXPECT_TRUE(swatch->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(theme->gridOpacity(), 1.0); }, 2000));
}

TEST_F(PreferencesViewTest, ASelectedIndexOutsideThePresetsMarksNoSwatch)
{
    // There are eight swatches, so 42 fits none. It must be neither an error nor pulled to the
    // nearest one.
    store.selectedIndex = 42;
    settle();
    EXPECT_TRUE(chosenSwatches().empty());
}

// The badge and the card's warning tell where capture stands, in the
// program's words or the server's own.
TEST_F(PreferencesViewTest, BadgeAndCaptureWarningFollowTheAnalyzer)
{
    struct Case {
        CaptureStatus status;
        const char *error;
        const char *badge;
        const char *warning; // empty: hidden
    };
    // The rows run in order on one window, so each also tests the change from the row before. With
    // no server the program's own words replace the server's "Connection refused"; when capture is
    // failing the server's words are shown, while the badge says just "Off". Starting up gives no
    // warning, and the last row checks that the first state can return.
    const Case cases[] = {
        {CaptureStatus::off, "", "Off", "Capture is off"},
        {CaptureStatus::live, "", "Live", ""},
        {CaptureStatus::noServer, "Connection refused", "No sound server", "No sound server"},
        {CaptureStatus::failing, "No such entity", "Off", "No such entity"},
        {CaptureStatus::starting, "", "Off", ""},
        {CaptureStatus::off, "", "Off", "Capture is off"},
    };
    AudioSourceCard *card = view->audioSourceCard();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.badge + std::string(" / ") + c.warning);
        // Error and status are both set before the window redraws, so it is judged on the pair and
        // not on a new error with an old status.
        analyzer.captureError = QString::fromLatin1(c.error);
        analyzer.captureStatus = c.status;
        settle();
        EXPECT_EQ(view->statusBadge()->text(), QLatin1String(c.badge));
        EXPECT_EQ(card->captureWarning()->isHidden(), *c.warning == 0);
        if (*c.warning) {
            EXPECT_EQ(card->warningText()->text(), QLatin1String(c.warning));
        }
    }
    // "Open" shows only where a sound settings program is installed.
    EXPECT_EQ(card->openButton()->isHidden(), !sound_settings::command().has_value());
}

TEST_F(PreferencesViewTest, SwitchesAssignTheStoreAndShowItsValue)
{
    SwitchRow *fullBar = view->visualizerCard()->fullBarSwitch();
    // The bar is off at first, so this press turns it on and the press on the title below turns it
    // off again.
    click(fullBar->toggle());
    EXPECT_TRUE(store.fullBar.get());
    EXPECT_TRUE(settings.read(QStringLiteral("sl_fullBar")).toBool());

    // A click on the row's title flips it as well.
    click(fullBar, QPoint(40, fullBar->height() / 2));
    EXPECT_FALSE(store.fullBar.get());

    // The other direction: the switch follows a value that no click has set.
    store.fullBar = true;
    settle();
    EXPECT_TRUE(fullBar->isOn());
}

TEST_F(PreferencesViewTest, PlacementPicksAssignTheStoreAndShowItsValue)
{
    PlacementCard *card = view->placementCard();
    // Takes the place to click from the picker's own geometry, so the test does not depend on
    // segment widths.
    const auto pick = [](SegmentedPicker *picker, int index) { click(picker, picker->segmentRect(index).center()); };
    pick(card->edgePicker(), 1);
    pick(card->widthPicker(), 1);
    click(card->reserveSwitch()->toggle());
    EXPECT_EQ(store.stripEdge.get(), StripEdge::top);
    EXPECT_EQ(store.stripWidth.get(), StripWidth::screen);
    EXPECT_TRUE(store.reserveSpace.get());
    EXPECT_EQ(settings.read(QStringLiteral("sl_stripEdge")).toString(), "top");
    EXPECT_EQ(settings.read(QStringLiteral("sl_stripWidth")).toString(), "screen");

    // The one screen there is the primary one: nothing to pick.
    ASSERT_EQ(card->screenNames().size(), 1);
    // The card may be scrolled out of sight or covered; isVisibleTo() asks just whether the picker
    // is hidden within the card.
    EXPECT_FALSE(card->screenPicker()->isVisibleTo(card));

    // Changes made elsewhere show; a chosen screen that is unplugged stays on
    // offer after "Primary" and the screens there.
    store.stripEdge = StripEdge::bottom;
    // A name no screen has stands for one that was unplugged. It has to be offered still, or the
    // picker could not show the stored choice.
    store.stripScreen = QStringLiteral("UNPLUGGED-1");
    settle();
    EXPECT_EQ(card->edgePicker()->currentIndex(), 0);
    EXPECT_TRUE(card->screenPicker()->isVisibleTo(card));
    EXPECT_EQ(card->screenNames().back(), "UNPLUGGED-1");
    // "Primary" takes segment 0 and is not among the names, so a name's segment is its position
    // plus one: with two names, the last is segment 2.
    EXPECT_EQ(card->screenPicker()->currentIndex(), card->screenNames().size());
    // A pick names a screen by its connector.
    pick(card->screenPicker(), 1);
    EXPECT_EQ(store.stripScreen.get(), card->screenNames().front());
    // Going back to "Primary" clears the stored connector name.
    pick(card->screenPicker(), 0);
    EXPECT_EQ(store.stripScreen.get(), QString());
}

TEST_F(PreferencesViewTest, LaunchAtLoginSwitchWritesAndRemovesTheAutostartEntry)
{
    // The same folder the fixture gave to the window's LaunchAtLogin.
    const QString entry = autostart.filePath(QStringLiteral("sonolume.desktop"));
    SwitchRow *launch = view->systemCard()->launchAtLoginSwitch();
    EXPECT_FALSE(launch->isOn());

    click(launch->toggle());
    ASSERT_TRUE(QFile::exists(entry));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The line breaks at both ends make the whole line match. The quotes are there for the space
    // in the path.
    EXPECT_TRUE(file.readAll().contains("\nExec=\"/opt/Sonolume Test/sonolume\"\n"));

    // A view made now reads the registration once, at construction.
    EXPECT_TRUE(makeView()->systemCard()->launchAtLoginSwitch()->isOn());

    click(launch->toggle());
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(launch->isOn());
    EXPECT_TRUE(view->systemCard()->problemLabel()->isHidden());
}

TEST_F(PreferencesViewTest, LaunchAtLoginShowsTheRealStateWhenTheEntryCannotBeWritten)
{
    // A file where the autostart folder should be.
    const QString blocked = autostart.filePath(QStringLiteral("blocked"));
    QFile file(blocked);
    // Opening for writing creates the file, and no folder or entry can then be made at that path.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A card of its own, because the fixture's window works with a folder that can be written.
    SystemCard card(LaunchAtLogin(blocked, program));
    card.show();

    click(card.launchAtLoginSwitch()->toggle());
    // The press asked for on and writing failed, so the switch has to show the registration as it
    // is and not as it was asked for.
    EXPECT_FALSE(card.launchAtLoginSwitch()->isOn()) << "the switch springs back";
    EXPECT_FALSE(card.problemLabel()->isHidden());
    EXPECT_TRUE(card.problemLabel()->text().contains(blocked)) << card.problemLabel()->text().toStdString();
}

TEST_F(PreferencesViewTest, SensitivityIsStoredAndShownAgainAfterARestart)
{
    // One step is 0.1, from 2.2 to 2.3. The store holds a float, hence the comparison as floats.
    view->sensitivityCard()->row()->slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_FLOAT_EQ(store.sensitivity.get(), 2.3f);
    EXPECT_FLOAT_EQ(settings.read(QStringLiteral("sl_sensitivity")).toFloat(), 2.3f);

    // A new run: a store read from the same file, and its window.
    ColorManager restarted(settings.path());
    // Both windows are alive here, on two stores that share a file: this one can know the new
    // value only from what was saved.
    PreferencesView again(analyzer, restarted, LaunchAtLogin(autostart.path(), program));
    EXPECT_EQ(again.sensitivityCard()->row()->valueText(), QStringLiteral("2.3\u00d7"));

    // Changes the first store, whose window must still follow it.
    store.sensitivity = 1.0f;
    settle();
    EXPECT_EQ(view->sensitivityCard()->row()->valueText(), QStringLiteral("1.0\u00d7"));
}

TEST_F(PreferencesViewTest, WithAutoTheSliderFollowsTheMusicUntilAHandMovesIt)
{
    // The fixture makes no link between store and analyzer, so this test adds one and keeps it
    // until the end.
    const SensitivityLink link(store, analyzer);
    SensitivityCard *card = view->sensitivityCard();
    SwitchRow *autoSwitch = card->autoSwitch();
    ASSERT_TRUE(autoSwitch->isVisible());
    EXPECT_LT(topOf(autoSwitch), topOf(card->row())) << "in the heading, above the slider";
    EXPECT_FALSE(autoSwitch->isOn());
    // Tab reaches the switch before the row, in the order they are shown.
    const auto nextTabStop = [](QWidget *widget) {
        // Walks Qt's ring of widgets past those that are hidden or not reached with Tab. The ring
        // closes on itself, so with no other stop the walk would come back to where it began.
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisible());
        return widget;
    };
    EXPECT_EQ(nextTabStop(view->visualizerCard()->fullBarSwitch()->toggle()), autoSwitch->toggle());
    EXPECT_EQ(nextTabStop(autoSwitch->toggle()), card->row()->minusButton());

    click(autoSwitch->toggle());
    EXPECT_TRUE(store.autoSensitivity.get());
    EXPECT_EQ(settings.read(QStringLiteral("sl_autoSensitivity")).toBool(), true);

    // Loud music brings it down, and the slider goes with it.
    const std::vector<float> music = musicLike(3, -1);
    // The samples go straight into the analyzer, so no sound server is needed. The results have to
    // be delivered before settle(), or the window would redraw with the old sensitivity.
    analyzer.feedRingBuffer(music.data(), int(music.size()), 48000.0f);
    analyzer.deliverAnalyses();
    settle();
    const float inUse = analyzer.sensitivityInUse.get();
    // The start is 2.2, so a value under 1.8 shows a clear move. Without it the checks below could
    // pass on a slider that never followed.
    ASSERT_LT(inUse, 1.8f);
    TuningRow *row = card->row();
    EXPECT_EQ(row->valueText(), QString::asprintf("%.1f\u00d7", inUse));
    const int followed = row->slider()->value();
    // Has the limits and step of the slider itself, so that positions and values can be converted
    // here in the same way.
    const SliderRange range{0.5, 4.0, 0.1};
    EXPECT_EQ(followed, range.positionOf(inUse));

    // A hand takes over: Auto goes off, and the hand's value holds.
    row->slider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    settle();
    EXPECT_FALSE(store.autoSensitivity.get());
    EXPECT_FALSE(autoSwitch->isOn());
    EXPECT_FLOAT_EQ(store.sensitivity.get(), float(range.valueAt(followed + 1)));
    // The analyzer must work with the hand's value as well, not just show it.
    EXPECT_EQ(analyzer._sens.load(), store.sensitivity.get());
}

// The wheel over a slider scrolls the page unless the slider has the focus:
// an unfocused slider leaves the event unaccepted, and Qt then hands a real
// wheel event on to the scroll area that holds the page.
TEST_F(PreferencesViewTest, TheWheelMovesOnlyAFocusedSlider)
{
    QSlider *slider = view->barCountCard()->row()->slider();
    // Turns the wheel one notch down over the slider's centre and tells whether the slider took
    // the event. sendEvent() returns when it has been handled, so the answer is ready at once.
    const auto wheel = [slider] {
        const QPointF at = QPointF(slider->rect().center());
        QWheelEvent event(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &event);
        return event.isAccepted();
    };

    EXPECT_FALSE(wheel()) << "left to the page";
    EXPECT_EQ(store.barCount.get(), 80) << "an unfocused slider keeps its value";

    // A widget gets the keyboard focus only in an active window, so the activation has to be
    // waited for first.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    slider->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(wheel());
    // Compared with the old value alone, as the number of steps to a notch depends on the wheel
    // settings.
    EXPECT_NE(store.barCount.get(), 80);
}

TEST_F(PreferencesViewTest, SteppersMoveTheSliderOneStepPerClickAndRepeatWhileHeld)
{
    TuningRow *row = view->lineThicknessCard()->row();
    // One step is 0.05, so the thickness goes from 0.05 to 0.1 and back, and a further press down
    // stays at the end of the range.
    click(row->plusButton());
    EXPECT_DOUBLE_EQ(store.lineThickness.get(), 0.1);
    click(row->minusButton());
    EXPECT_DOUBLE_EQ(store.lineThickness.get(), 0.05);
    click(row->minusButton());
    EXPECT_DOUBLE_EQ(store.lineThickness.get(), 0.05) << "the lower end holds";

    TuningRow *bars = view->barCountCard()->row();
    QTest::mousePress(bars->plusButton(), Qt::LeftButton);
    // One press gives 81 at most, so reaching 84 from 80 takes repeats. The wait also runs the
    // event loop that the repeat timer needs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.barCount.get() >= 84; }, 3000)) << "held down, it repeats";
    QTest::mouseRelease(bars->plusButton(), Qt::LeftButton);
    const int released = store.barCount.get();
    // Leaves time for a repeat still on its way to show itself, and for the text to be redrawn.
    QTest::qWait(300);
    EXPECT_EQ(store.barCount.get(), released) << "and stops when let go";
    EXPECT_EQ(bars->valueText(), QString::number(released));
}

// Every kind of control shows where the keyboard focus is.
TEST_F(PreferencesViewTest, FocusedControlsDrawARing)
{
    QTemporaryDir doc;
    const QString guide = doc.filePath(QStringLiteral("user-guide.html"));
    // Creates an empty file; that it exists is enough for the row to offer its link.
    QFile(guide).open(QIODevice::WriteOnly);
    DeveloperRow developer(guide);
    developer.show();
    const struct {
        const char *name;
        QWidget *control;
    } cases[] = {
        {"mode chip", view->visualizerCard()->chips()[3]},
        {"switch", view->visualizerCard()->fullBarSwitch()->toggle()},
        {"swatch", view->colorThemeCard()->swatches()[1]},
        {"stepper", view->barCountCard()->row()->plusButton()},
        {"slider", view->barCountCard()->row()->slider()},
        {"source picker", view->audioSourceCard()->picker()},
        {"link", developer.guideLink()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.control, nullptr);
        // The developer row is a window of its own, so the window to activate depends on the
        // control.
        QWidget *window = c.control->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // A control may have the focus already, from the window's activation; without this the
        // first picture could show the ring too.
        c.control->clearFocus();
        const QImage plain = c.control->grab().toImage();
        // The Tab reason matters: a control may draw its ring for the keyboard and leave it out
        // after a mouse press.
        c.control->setFocus(Qt::TabFocusReason);
        // Without the focus the two pictures would be alike, and the test would blame the drawing.
        ASSERT_TRUE(c.control->hasFocus());
        EXPECT_NE(c.control->grab().toImage(), plain);
    }
}

TEST_F(PreferencesViewTest, ArrowKeysPickTheAudioSource)
{
    SegmentedPicker *picker = view->audioSourceCard()->picker();
    picker->setFocus(Qt::TabFocusReason);
    // The store starts with system audio, the first segment, so Right moves to the microphone.
    QTest::keyClick(picker, Qt::Key_Right);
    EXPECT_EQ(store.audioSource.get(), AudioSource::microphone);
    EXPECT_EQ(settings.read(QStringLiteral("sl_audioSource")).toString(), QStringLiteral("microphone"));
    // Neither end may wrap round: a second Right stays where it is.
    QTest::keyClick(picker, Qt::Key_Right);
    EXPECT_EQ(store.audioSource.get(), AudioSource::microphone) << "the last segment holds";
    QTest::keyClick(picker, Qt::Key_Left);
    EXPECT_EQ(store.audioSource.get(), AudioSource::systemAudio);
    // The keys have changed the store at once; the picker's own index is read after the redraw.
    settle();
    EXPECT_EQ(picker->currentIndex(), 0);
}

TEST_F(PreferencesViewTest, TheDeveloperRowLinksOnlyToAGuideThatExists)
{
    // With no file at the path there is no link at all, so callers have to expect null.
    EXPECT_EQ(DeveloperRow(QStringLiteral("/nonexistent/user-guide.html")).guideLink(), nullptr);
    QTemporaryDir doc;
    const QString guide = doc.filePath(QStringLiteral("user-guide.html"));
    QFile(guide).open(QIODevice::WriteOnly);
    DeveloperRow row(guide);
    ASSERT_NE(row.guideLink(), nullptr);
    // The tooltip gives the whole path, which tells the user which file will be opened.
    EXPECT_EQ(row.guideLink()->toolTip(), guide);
}

} // namespace
