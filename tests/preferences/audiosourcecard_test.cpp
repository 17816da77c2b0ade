// SPDX-License-Identifier: GPL-3.0-or-later
// The Audio Source card against a real sound server: it lists what the
// server offers, stores the choice by its stable name, and says when the
// chosen device is missing.

#include "audio/realtimeanalyzer.h"
#include "preferences/audiosourcecard.h"
#include "pulsetestkit.h"
#include "settings/colormanager.h"
#include "tempsettings.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int promptMs = 5000;
const QString sinkName = QStringLiteral("sonolume_card");

// The position of the entry for a server name, or -1.
int entryNamed(const QComboBox *devices, const QString &name)
{
    for (int i = 0; i < devices->count(); ++i)
        if (devices->itemData(i).toStringList().value(1) == name)
            return i;
    return -1;
}

TEST(LiveAudioSourceCard, ListsTheServersOutputsStoresTheChoiceByNameAndNotesItsAbsence)
{
    if (!sharedServerConfigured())
        GTEST_SKIP() << "needs PULSE_SERVER: scripts/test starts a private sound server";
    TempSettings settings;
    ColorManager store(settings.path());
    RealtimeAnalyzer analyzer;
    AudioSourceCard card(store, analyzer);
    card.show();
    QComboBox *devices = card.devicePicker();
    EXPECT_EQ(devices->itemText(0), QStringLiteral("Default output"));

    auto sink = std::make_unique<NullSink>(sinkName);
    ASSERT_TRUE(QTest::qWaitFor([&] { return entryNamed(devices, sinkName) > 0; }, promptMs))
        << "a new output is listed while the card is shown";
    const int entry = entryNamed(devices, sinkName);
    devices->setCurrentIndex(entry);
    Q_EMIT devices->activated(entry);
    EXPECT_EQ(store.captureOutput.get(), sinkName);
    EXPECT_EQ(store.captureApp.get(), QString());
    EXPECT_EQ(settings.read(QStringLiteral("sl_captureOutput")).toString(), sinkName);
    EXPECT_TRUE(card.note()->isHidden());

    sink.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card.note()->isHidden(); }, promptMs));
    EXPECT_TRUE(card.note()->text().contains(sinkName)) << card.note()->text().toStdString();
    EXPECT_TRUE(devices->currentText().contains(QStringLiteral("not connected"))) << devices->currentText().toStdString();
    EXPECT_EQ(store.captureOutput.get(), sinkName) << "a missing device stays chosen, to be used when it returns";

    // The default again: nothing to note.
    Q_EMIT devices->activated(0);
    EXPECT_EQ(store.captureOutput.get(), QString());
    card.refresh();
    EXPECT_TRUE(card.note()->isHidden());
}

// An output's monitor is a source like any other: chosen as the input (by
// hand in the settings, or as the tool takes it), it is there while the
// output is, though the list offers only real inputs.
TEST(LiveAudioSourceCard, AnOutputsMonitorChosenAsTheInputIsThereWhileItsOutputIs)
{
    if (!sharedServerConfigured())
        GTEST_SKIP() << "needs PULSE_SERVER: scripts/test starts a private sound server";
    auto sink = std::make_unique<NullSink>(sinkName);
    TempSettings settings;
    ColorManager store(settings.path());
    store.audioSource = AudioSource::microphone;
    store.captureInput = sinkName + QStringLiteral(".monitor");
    RealtimeAnalyzer analyzer;
    AudioSourceCard card(store, analyzer);
    card.show();
    QComboBox *devices = card.devicePicker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !devices->currentText().contains(QStringLiteral("not connected")); },
                                promptMs))
        << devices->currentText().toStdString();
    EXPECT_EQ(devices->currentIndex(), entryNamed(devices, store.captureInput.get()));
    EXPECT_TRUE(card.note()->isHidden()) << card.note()->text().toStdString();

    sink.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card.note()->isHidden(); }, promptMs));
    EXPECT_TRUE(card.note()->text().contains(store.captureInput.get())) << card.note()->text().toStdString();
    EXPECT_TRUE(devices->currentText().contains(QStringLiteral("not connected"))) << devices->currentText().toStdString();
}

} // namespace
