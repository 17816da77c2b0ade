// SPDX-License-Identifier: GPL-3.0-or-later
// The store and the analyzer agree on the sensitivity: the store's setting
// and Auto reach the analyzer, and under Auto the value in use comes back to
// the store, so that the next start begins where the last one ended.

#include "app/sensitivitylink.h"
#include "audio/realtimeanalyzer.h"
#include "settings/colormanager.h"

#include "musicsignal.h"
#include "tempsettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <cmath>

namespace {

using namespace std::chrono_literals;

// Builds a settings store, an analyzer and the link between them on a settings file of the test's
// own, without starting the program. Synthetic loud music goes straight into the analyzer; the
// checks then compare its value in use, rounded to two decimals, with the store's setting and with
// what the file holds. The first test carries one file through two runs, the second switches Auto
// off within a single run.
constexpr int rate = 48000;

void feed(RealtimeAnalyzer &analyzer, const std::vector<float> &samples)
{
    analyzer.feedRingBuffer(samples.data(), int(samples.size()), float(rate));
    // Delivering at once lets the caller read the new sensitivityInUse on its next line.
    analyzer.deliverAnalyses();
}

float twoDecimals(float value)
{
    // 1.234 becomes 123.4, then 123, then 1.23. The store's value is compared with == against this
    // result, so both sides must round alike.
    return std::round(value * 100.0f) / 100.0f;
}

bool waitUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(3000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// One run of the program as far as the sensitivity goes.
struct ProgramRun {
    explicit ProgramRun(const QString &settingsPath) : store(settingsPath), link(store, analyzer, 20ms) {}
    ColorManager store;
    RealtimeAnalyzer analyzer;
    // Members are built in declaration order and destroyed in reverse, so the link must stay below
    // the store and the analyzer it is built from.
    SensitivityLink link;
};

TEST(SensitivityLinkTest, TheNextStartBeginsWhereAutoLeftTheSensitivity)
{
    TempSettings settings;
    settings.write(QStringLiteral("sl_autoSensitivity"), true);
    settings.write(QStringLiteral("sl_sensitivity"), 3.0);
    // Outlives the block below: the first run is destroyed there, and only this value and the
    // settings file reach the second run.
    float leftAt = 0.0f;
    {
        ProgramRun first(settings.path());
        EXPECT_TRUE(first.analyzer.autoSensitivity.get());
        EXPECT_EQ(first.analyzer.sensitivityInUse.get(), 3.0f) << "Auto starts from the stored value";
        feed(first.analyzer, musicLike(3, -1));
        leftAt = twoDecimals(first.analyzer.sensitivityInUse.get());
        ASSERT_LT(leftAt, 2.0f) << "loud music brought it down";
        EXPECT_TRUE(waitUntil([&] { return first.store.sensitivity.get() == leftAt; }));
        EXPECT_FLOAT_EQ(settings.read(QStringLiteral("sl_sensitivity")).toFloat(), leftAt);
    }
    ProgramRun second(settings.path());
    EXPECT_EQ(second.analyzer.sensitivity.get(), leftAt);
    EXPECT_TRUE(second.analyzer.autoSensitivity.get());
    feed(second.analyzer, musicLike(0.1, -1));
    EXPECT_NEAR(second.analyzer.sensitivityInUse.get(), leftAt, 0.05f) << "no fresh descent from the default";
}

TEST(SensitivityLinkTest, AutoGoingOffLeavesTheSensitivityWhereItWas)
{
    TempSettings settings;
    ProgramRun run(settings.path());
    run.store.sensitivity = 3.0f;
    EXPECT_EQ(run.analyzer._sens.load(), 3.0f);
    run.link.keepValueInUse();
    EXPECT_EQ(run.store.sensitivity.get(), 3.0f) << "nothing to keep while Auto is off";

    run.store.autoSensitivity = true;
    EXPECT_TRUE(run.analyzer._autoSens.load());
    feed(run.analyzer, musicLike(2, -1));
    const float inUse = run.analyzer.sensitivityInUse.get();
    // No waitUntil here: store and analyzer must both hold the kept value as soon as this
    // assignment returns.
    run.store.autoSensitivity = false;
    EXPECT_FALSE(run.analyzer._autoSens.load());
    EXPECT_EQ(run.store.sensitivity.get(), twoDecimals(inUse));
    EXPECT_EQ(run.analyzer._sens.load(), twoDecimals(inUse));
    EXPECT_EQ(settings.read(QStringLiteral("sl_autoSensitivity")).toBool(), false);
}

} // namespace
