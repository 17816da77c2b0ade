// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/colormanager.h"
#include "settings/systemcolors.h"

#include "tempsettings.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Each test gets its own fixture object, so the settings file one test prepares or changes is not
// carried into the next. Tests work from both sides: they put text or values in the file and then
// build a ColorManager on its path, or they change a store and then read the file or build a
// second store.
class ColorManagerTest : public ::testing::Test {
protected:
    TempSettings settings;

    // Replaces the whole file with the given bytes, bypassing QSettings, so a test can leave text
    // that QSettings itself would not write. The ASSERT ends only this helper, not the test that
    // called it.
    void writeRaw(const QByteArray &text) const
    {
        QFile file(settings.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Decodes the preset list from the file rather than from a store. Missing or undecodable data
    // gives an empty vector, so callers see a wrong size instead of dereferencing an empty
    // optional.
    std::vector<ColorPreset> storedPresets() const
    {
        return preset_json::decode(settings.read(QStringLiteral("sl_colorPresets")).toByteArray()).value_or(std::vector<ColorPreset>{});
    }
};

// Checks three things on a file with no settings: the values in memory, the exact set of keys
// written, and the text or number under them. A new setting that is written at first start must be
// added to the key list here.
TEST_F(ColorManagerTest, FirstRunUsesDefaultsAndWritesExactlyTheseKeys)
{
    ColorManager store(settings.path());

    EXPECT_EQ(store.visualizerMode.get(), VisualizerMode::lineWave);
    EXPECT_EQ(store.audioSource.get(), AudioSource::systemAudio);
    EXPECT_FALSE(store.autoHue.get());
    EXPECT_EQ(store.lineThickness.get(), 0.05);
    EXPECT_FALSE(store.fullBar.get());
    EXPECT_EQ(store.barCount.get(), 80);
    EXPECT_FLOAT_EQ(store.sensitivity.get(), 2.2f);
    EXPECT_EQ(store.selectedIndex.get(), 0);
    ASSERT_EQ(store.presets.get().size(), 8u);

    QStringList names;
    for (const ColorPreset &preset : store.presets.get())
        names << preset.name;
    EXPECT_EQ(names, QStringList({"Classic", "Ocean", "Sunset", "Forest", "Purple Rain", "Fire", "Rainbow", "Ice"}));
    EXPECT_EQ(store.presets.get()[0].stops,
              (std::vector<CodableColor>{{0.18, 0.02, 0.0}, {0.9, 0.28, 0.0}, {1.0, 0.6, 0.0}, {1.0, 0.88, 0.0}, {0.5, 1.0, 0.1}}));
    EXPECT_EQ(store.presets.get()[7].stops.back(), (CodableColor{1.0, 1.0, 1.0}));

    QStringList keys = settings.keys();
    keys.sort();
    // The mode, the source, the selection and the strip placement are missing from this list
    // although their getters return defaults: those keys appear only once something assigns them.
    EXPECT_EQ(keys, QStringList({"sl_autoHue", "sl_barCount", "sl_colorPresets", "sl_fullBar", "sl_lineThickness",
                                 "sl_presetsVersion", "sl_sensitivity"}));
    EXPECT_EQ(settings.read("sl_autoHue").toString(), "false");
    EXPECT_EQ(settings.read("sl_fullBar").toString(), "false");
    EXPECT_EQ(settings.read("sl_lineThickness").toDouble(), 0.05);
    EXPECT_EQ(settings.read("sl_barCount").toInt(), 80);
    EXPECT_EQ(settings.read("sl_presetsVersion").toString(), "v3");
    const std::vector<ColorPreset> stored = storedPresets();
    ASSERT_EQ(stored.size(), 8u);
    // Built-in presets get new ids whenever they are made, so equal ids show that the file holds
    // the very list in memory and not a second set made for writing.
    EXPECT_EQ(stored[3].id, store.presets.get()[3].id);
}

// Every value assigned here differs from its default, so a setting that was not saved or not read
// back shows up as its default. The inner scope ends the first store before the second one reads
// the file.
TEST_F(ColorManagerTest, EverySettingSurvivesARestart)
{
    {
        ColorManager store(settings.path());
        store.visualizerMode = VisualizerMode::rain;
        store.audioSource = AudioSource::microphone;
        store.autoHue = true;
        store.lineThickness = 1.35;
        store.fullBar = true;
        store.barCount = 173;
        store.sensitivity = 3.1f;
        store.select(4);
    }
    ColorManager again(settings.path());
    EXPECT_EQ(again.visualizerMode.get(), VisualizerMode::rain);
    EXPECT_EQ(again.audioSource.get(), AudioSource::microphone);
    EXPECT_TRUE(again.autoHue.get());
    EXPECT_EQ(again.lineThickness.get(), 1.35);
    EXPECT_TRUE(again.fullBar.get());
    EXPECT_EQ(again.barCount.get(), 173);
    EXPECT_FLOAT_EQ(again.sensitivity.get(), 3.1f);
    EXPECT_EQ(again.selectedIndex.get(), 4);
}

// One row of a table test: the key to write, the value to put there, and a check that receives the
// finished store. The check is a function because the settings have different types and need
// different comparisons.
struct StoredValueCase {
    const char *key;
    QVariant stored;
    std::function<void(const ColorManager &)> check;
};

TEST_F(ColorManagerTest, BadStoredValuesFallBackAndAreWrittenBack)
{
    // Out-of-range values are not all treated alike. A bar count of -3 or 0 falls back to 80,
    // while one that is too large is cut to maxBarCount, even 99999999999999999999, which no
    // 64-bit integer can hold. Sensitivity is clamped at both ends, -2 to 0.5 and 1e30 to 4.0, and
    // only text that is no finite number gives the default 2.2.
    const StoredValueCase cases[] = {
        {"sl_barCount", -3, [](const ColorManager &s) { EXPECT_EQ(s.barCount.get(), 80); }},
        {"sl_barCount", 0, [](const ColorManager &s) { EXPECT_EQ(s.barCount.get(), 80); }},
        {"sl_barCount", 500, [](const ColorManager &s) { EXPECT_EQ(s.barCount.get(), 500); }},
        {"sl_barCount", "abc", [](const ColorManager &s) { EXPECT_EQ(s.barCount.get(), 80); }},
        {"sl_barCount", "2147483647", [](const ColorManager &s) { EXPECT_EQ(s.barCount.get(), ColorManager::maxBarCount); }},
        {"sl_barCount", "99999999999999999999", [](const ColorManager &s) { EXPECT_EQ(s.barCount.get(), ColorManager::maxBarCount); }},
        {"sl_barCount", "120.0", [](const ColorManager &s) { EXPECT_EQ(s.barCount.get(), 120); }},
        {"sl_lineThickness", 0, [](const ColorManager &s) { EXPECT_EQ(s.lineThickness.get(), 0.05); }},
        {"sl_lineThickness", -1.5, [](const ColorManager &s) { EXPECT_EQ(s.lineThickness.get(), 0.05); }},
        {"sl_lineThickness", "abc", [](const ColorManager &s) { EXPECT_EQ(s.lineThickness.get(), 0.05); }},
        {"sl_lineThickness", "nan", [](const ColorManager &s) { EXPECT_EQ(s.lineThickness.get(), 0.05); }},
        {"sl_lineThickness", 2.5, [](const ColorManager &s) { EXPECT_EQ(s.lineThickness.get(), 2.5); }},
        {"sl_autoHue", "maybe", [](const ColorManager &s) { EXPECT_FALSE(s.autoHue.get()); }},
        {"sl_autoHue", true, [](const ColorManager &s) { EXPECT_TRUE(s.autoHue.get()); }},
        {"sl_fullBar", "1", [](const ColorManager &s) { EXPECT_TRUE(s.fullBar.get()); }},
        {"sl_sensitivity", "abc", [](const ColorManager &s) { EXPECT_FLOAT_EQ(s.sensitivity.get(), 2.2f); }},
        {"sl_sensitivity", "inf", [](const ColorManager &s) { EXPECT_FLOAT_EQ(s.sensitivity.get(), 2.2f); }},
        {"sl_sensitivity", -2, [](const ColorManager &s) { EXPECT_FLOAT_EQ(s.sensitivity.get(), 0.5f); }},
        {"sl_sensitivity", 1e30, [](const ColorManager &s) { EXPECT_FLOAT_EQ(s.sensitivity.get(), 4.0f); }},
        {"sl_sensitivity", "1.7", [](const ColorManager &s) { EXPECT_FLOAT_EQ(s.sensitivity.get(), 1.7f); }},
    };
    for (const StoredValueCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 = %2").arg(c.key, c.stored.toString()).toStdString());
        // A new file per row, since the store writes to the file it opens and one row's result
        // would otherwise be the next row's input.
        TempSettings fresh;
        fresh.write(c.key, c.stored);
        ColorManager store(fresh.path());
        c.check(store);
        // The value in use is what the file holds now.
        ColorManager reread(fresh.path());
        c.check(reread);
    }
}

// The strip's placement starts where it always was, keeps what the user
// chose across a restart, and reads a hand-edited value safely.
TEST_F(ColorManagerTest, PlacementDefaultsToTheBottomCentreAndSurvivesARestart)
{
    {
        ColorManager store(settings.path());
        // Comparing the four settings as one StripPlacement ties the store's defaults to those of
        // the struct, so changing a default in only one of the two places fails here.
        EXPECT_EQ((StripPlacement{store.stripScreen.get(), store.stripEdge.get(), store.stripWidth.get(),
                                  store.reserveSpace.get()}),
                  StripPlacement{});
        store.stripScreen = QStringLiteral("HDMI-A-1");
        store.stripEdge = StripEdge::top;
        store.stripWidth = StripWidth::screen;
        store.reserveSpace = true;
    }
    ColorManager again(settings.path());
    EXPECT_EQ(again.stripScreen.get(), "HDMI-A-1");
    EXPECT_EQ(again.stripEdge.get(), StripEdge::top);
    EXPECT_EQ(again.stripWidth.get(), StripWidth::screen);
    EXPECT_TRUE(again.reserveSpace.get());
}

TEST_F(ColorManagerTest, StoredPlacementReadsOnlyItsOwnValues)
{
    // Edge and width match their raw text exactly, including case: "Top" is not "top" and gives
    // bottom. The other two are more lenient: "yes" counts as true, and the screen name loses its
    // surrounding spaces, so " DP-2 " reads as "DP-2".
    const StoredValueCase cases[] = {
        {"sl_stripEdge", "top", [](const ColorManager &s) { EXPECT_EQ(s.stripEdge.get(), StripEdge::top); }},
        {"sl_stripEdge", "Top", [](const ColorManager &s) { EXPECT_EQ(s.stripEdge.get(), StripEdge::bottom); }},
        {"sl_stripEdge", 3, [](const ColorManager &s) { EXPECT_EQ(s.stripEdge.get(), StripEdge::bottom); }},
        {"sl_stripWidth", "screen", [](const ColorManager &s) { EXPECT_EQ(s.stripWidth.get(), StripWidth::screen); }},
        {"sl_stripWidth", "wide", [](const ColorManager &s) { EXPECT_EQ(s.stripWidth.get(), StripWidth::strip); }},
        {"sl_reserveSpace", "yes", [](const ColorManager &s) { EXPECT_TRUE(s.reserveSpace.get()); }},
        {"sl_reserveSpace", "perhaps", [](const ColorManager &s) { EXPECT_FALSE(s.reserveSpace.get()); }},
        {"sl_stripScreen", " DP-2 ", [](const ColorManager &s) { EXPECT_EQ(s.stripScreen.get(), "DP-2"); }},
    };
    for (const StoredValueCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 = %2").arg(c.key, c.stored.toString()).toStdString());
        TempSettings fresh;
        fresh.write(c.key, c.stored);
        // The temporary store lives until the end of this statement, so the check can use the
        // reference it is given but must not keep it.
        c.check(ColorManager(fresh.path()));
    }
}

// Mode and source are matched against their raw names with no case folding, and anything else
// selects lineWave or systemAudio.
TEST_F(ColorManagerTest, ModeAndSourceReadOnlyExactRawValuesAndAreNotWrittenBack)
{
    const struct {
        QVariant stored;
        VisualizerMode mode;
    } modes[] = {{"bars", VisualizerMode::bars}, {"Bars", VisualizerMode::lineWave}, {"", VisualizerMode::lineWave},
                 {42, VisualizerMode::lineWave}, {"doubleScope", VisualizerMode::doubleScope}};
    for (const auto &c : modes) {
        TempSettings fresh;
        fresh.write("sl_visualizerMode", c.stored);
        EXPECT_EQ(ColorManager(fresh.path()).visualizerMode.get(), c.mode) << c.stored.toString().toStdString();
        // Unlike a bad bar count, an unknown mode stays in the file as it was: starting the store
        // changes only the mode in use.
        EXPECT_EQ(fresh.read("sl_visualizerMode"), c.stored);
    }
    const struct {
        QVariant stored;
        AudioSource source;
    } sources[] = {{"microphone", AudioSource::microphone}, {"Microphone", AudioSource::systemAudio},
                   {"systemAudio", AudioSource::systemAudio}, {"junk", AudioSource::systemAudio}};
    for (const auto &c : sources) {
        TempSettings fresh;
        fresh.write("sl_audioSource", c.stored);
        EXPECT_EQ(ColorManager(fresh.path()).audioSource.get(), c.source) << c.stored.toString().toStdString();
    }
}

TEST_F(ColorManagerTest, StoredSelectionIsClampedToThePresets)
{
    // With the eight built-ins the last index is 7, so 12 becomes 7 and -4 becomes 0, while 5 and
    // the boundary value 7 pass unchanged.
    const struct {
        int stored;
        int expected;
    } cases[] = {{12, 7}, {5, 5}, {7, 7}, {-4, 0}};
    for (const auto &c : cases) {
        TempSettings fresh;
        fresh.write("sl_selectedIndex", c.stored);
        ColorManager store(fresh.path());
        EXPECT_EQ(store.selectedIndex.get(), c.expected) << c.stored;
        EXPECT_EQ(fresh.read("sl_selectedIndex").toInt(), c.stored) << "the clamp is not written back";
    }
}

TEST_F(ColorManagerTest, StoredPresetsAreKeptOnlyWithTheCurrentVersion)
{
    // The second preset has no stops, so the list also shows that an empty gradient does not make
    // stored data unreadable.
    const std::vector<ColorPreset> mine{{QUuid::createUuid(), "Mine", {{0.1, 0.2, 0.3}}},
                                        {QUuid::createUuid(), "Yours", {}}};
    settings.write("sl_colorPresets", *preset_json::encode(mine));
    settings.write("sl_presetsVersion", "v3");
    {
        ColorManager store(settings.path());
        ASSERT_EQ(store.presets.get().size(), 2u);
        EXPECT_EQ(store.presets.get()[0].id, mine[0].id);
        EXPECT_EQ(store.presets.get()[0].stops, mine[0].stops);
    }

    // Only the marker changes; the stored list is still the valid one from above. The replacement
    // that follows is therefore caused by the version alone.
    settings.write("sl_presetsVersion", "v2");
    ColorManager store(settings.path());
    ASSERT_EQ(store.presets.get().size(), 8u);
    EXPECT_EQ(store.presets.get()[0].name, "Classic");
    EXPECT_NE(store.presets.get()[0].id, mine[0].id);
    // The marker is brought up to date together with the list. If it stayed at v2, every later
    // start would discard the user's presets again.
    EXPECT_EQ(settings.read("sl_presetsVersion").toString(), "v3");
    EXPECT_EQ(storedPresets().size(), 8u);
}

TEST_F(ColorManagerTest, UnreadablePresetDataIsReplacedByTheBuiltIns)
{
    // The samples fail at different depths: text that is not JSON, JSON whose entry is no complete
    // preset, binary data, and a well-formed but empty list. The binary one needs its explicit
    // length because it begins with a zero byte, which would otherwise end the string at once.
    for (const QByteArray &junk : {QByteArray("not json"), QByteArray("[{\"id\":\"x\"}]"),
                                   QByteArray("\x00\xff\xfe garbage \x01", 14), QByteArray("[]")}) {
        TempSettings fresh;
        fresh.write("sl_colorPresets", junk);
        // The current marker rules out a version reset, so the data itself must be what brings the
        // built-ins back.
        fresh.write("sl_presetsVersion", "v3");
        ColorManager store(fresh.path());
        EXPECT_EQ(store.presets.get().size(), 8u);
        EXPECT_EQ(preset_json::decode(fresh.read("sl_colorPresets").toByteArray())->size(), 8u);
    }
}

TEST_F(ColorManagerTest, CorruptFilesNeverBreakTheStore)
{
    // The third entry passes its length because it contains zero bytes. The fourth has well-formed
    // lines whose values do not fit their settings, such as a list for the bar count and 1e400,
    // which is beyond the range of a double.
    const QByteArray files[] = {
        "[General]\nsl_barCount=12",                          // truncated mid-file
        "[General]\nsl_colorPresets=@ByteArray([{\"id\":\"0A",  // truncated inside a value
        QByteArray("\x7f\x45\x4c\x46\x02\x01\x01\x00\xff\xfe\x00\x00[General", 20),
        "[General]\nsl_barCount=1, 2, 3\nsl_autoHue=\nsl_lineThickness=1e400\nsl_selectedIndex=@Variant(junk)",
        "[[[\n===\n[General]\nsl_fullBar=true\n",
    };
    for (const QByteArray &text : files) {
        SCOPED_TRACE(text.toStdString());
        writeRaw(text);
        ColorManager store(settings.path());
        // Ranges are checked instead of exact values, because how much can be recovered differs
        // between these files. What must hold for each is a usable bar count, a positive thickness
        // and some colours to draw with.
        EXPECT_GE(store.barCount.get(), 1);
        EXPECT_LE(store.barCount.get(), ColorManager::maxBarCount);
        EXPECT_GT(store.lineThickness.get(), 0.0);
        EXPECT_EQ(store.presets.get().size(), 8u);
        EXPECT_FALSE(store.currentColors().empty());
    }
}

TEST_F(ColorManagerTest, SubscribersHearOfAChangeBeforeTheStoreHoldsIt)
{
    ColorManager store(settings.path());
    int heldDuringDelivery = -1;
    QVariant storedDuringDelivery;
    // The callback also runs once on subscribing, when store and file both hold 80. The assignment
    // of 120 runs it again, and it must still find 80 in both places, so a subscriber has to use
    // its argument and not read the property back.
    Subscription sub = store.barCount.subscribe([&](const int &) {
        heldDuringDelivery = store.barCount.get();
        storedDuringDelivery = settings.read("sl_barCount");
    });
    store.barCount = 120;
    EXPECT_EQ(heldDuringDelivery, 80);
    EXPECT_EQ(storedDuringDelivery.toInt(), 80);
    EXPECT_EQ(settings.read("sl_barCount").toInt(), 120) << "written before the assignment returns";
}

TEST_F(ColorManagerTest, EveryAssignmentNotifiesAndWritesEvenWhenUnchanged)
{
    ColorManager store(settings.path());
    int notifications = 0;
    // Subscribing here does not call the callback, unlike subscribing to a single property, so the
    // count starts at zero.
    Subscription sub = store.objectWillChange.subscribe([&] { ++notifications; });
    // lineWave is already the mode in use, and a first start leaves its key out of the file. The
    // assignment still notifies and creates the key.
    store.visualizerMode = VisualizerMode::lineWave;
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(settings.read("sl_visualizerMode").toString(), "lineWave");

    notifications = 0;
    store.select(3);
    // One select call notifies twice, so a listener on objectWillChange must cope with running
    // more than once per selection.
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(store.selectedIndex.get(), 3);
    EXPECT_EQ(settings.read("sl_selectedIndex").toInt(), 3);
}

TEST_F(ColorManagerTest, CurrentColorsFollowTheSelectionOrFallBack)
{
    ColorManager store(settings.path());
    store.select(1);
    const ColorList ocean = store.currentColors();
    ASSERT_EQ(ocean.size(), 2u);
    EXPECT_EQ(ocean[0], systemColor(SystemColor::blue).toColor());
    EXPECT_EQ(ocean[1], systemColor(SystemColor::cyan).toColor());

    const ColorList fallback{systemColor(SystemColor::blue).toColor(), systemColor(SystemColor::purple).toColor()};
    // Assigning selectedIndex directly does not clamp it as loading does, so currentColors has to
    // handle any index itself. With eight presets, 8 is the first one past the end.
    for (int index : {8, 1000, -1}) {
        store.selectedIndex = index;
        EXPECT_EQ(store.currentColors(), fallback) << index;
    }
    store.selectedIndex = 0;
    // Index 0 is normally valid; with an empty list it is out of range too, and the same two
    // colours are returned.
    store.presets = {};
    EXPECT_EQ(store.currentColors(), fallback);
}

// A reset replaces the presets but not the index. The ids of the built-ins change with it, so an
// id remembered from before the reset no longer finds its preset.
TEST_F(ColorManagerTest, ResetDefaultsKeepsTheSelectionAndMakesNewIds)
{
    ColorManager store(settings.path());
    store.select(6);
    const QUuid before = store.presets.get()[0].id;
    store.resetDefaults();
    EXPECT_EQ(store.selectedIndex.get(), 6);
    EXPECT_NE(store.presets.get()[0].id, before);
    // The new list must already be in the file when resetDefaults returns, with the same ids as in
    // memory.
    EXPECT_EQ(storedPresets()[0].id, store.presets.get()[0].id);
}

} // namespace
