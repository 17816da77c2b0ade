// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/audiosource.h"
#include "settings/colormanager.h"
#include "settings/colorpreset.h"
#include "settings/visualizermode.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The order, the raw value and the label are pinned together because other code leans on each: the
// raw value is what the settings file holds for sl_visualizerMode, so changing one here would
// orphan choices already saved.
TEST(VisualizerModeTest, RawValuesAndLabelsInDisplayOrder)
{
    const struct {
        VisualizerMode mode;
        const char *raw;
        const char *label;
    } table[] = {
        {VisualizerMode::bars, "bars", "Bars"},
        {VisualizerMode::mirrorBars, "mirrorBars", "Mirror"},
        {VisualizerMode::blocks, "blocks", "Blocks"},
        {VisualizerMode::flame, "flame", "Flame"},
        {VisualizerMode::mountain, "mountain", "Mountain"},
        {VisualizerMode::dots, "dots", "Dots"},
        {VisualizerMode::vuMeter, "vuMeter", "VU"},
        {VisualizerMode::pulse, "pulse", "Pulse"},
        {VisualizerMode::plasma, "plasma", "Plasma"},
        {VisualizerMode::rain, "rain", "Rain"},
        {VisualizerMode::spectrogram, "spectrogram", "Gram"},
        {VisualizerMode::filledScope, "filledScope", "Scope"},
        {VisualizerMode::doubleScope, "doubleScope", "Echo"},
        {VisualizerMode::lineWave, "lineWave", "Line"},
    };
    // The loop below indexes both arrays with one counter, so a length mismatch has to stop the
    // test here rather than read past the shorter one. A mode added to allCases needs its row in
    // the table too.
    ASSERT_EQ(std::size(table), visualizer_mode::allCases.size());
    for (std::size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(table[i].raw);
        EXPECT_EQ(visualizer_mode::allCases[i], table[i].mode);
        EXPECT_EQ(visualizer_mode::rawValue(table[i].mode), QLatin1String(table[i].raw));
        EXPECT_EQ(visualizer_mode::label(table[i].mode), QLatin1String(table[i].label));
        // fromRawValue gives an optional. Comparing it with a plain mode holds only if it has a
        // value and that value matches, so an unread name fails here as well.
        EXPECT_EQ(visualizer_mode::fromRawValue(QLatin1String(table[i].raw)), table[i].mode);
    }
}

TEST(VisualizerModeTest, OnlyTheExactRawValueReadsBack)
{
    // These are near misses: a wrong first letter, a space on either side, nothing, the label of
    // lineWave and a prefix of bars. This lookup neither trims nor folds case, unlike fromName,
    // which is for typed input.
    for (const char *raw : {"LineWave", " lineWave", "lineWave ", "", "Line", "bar"})
        EXPECT_FALSE(visualizer_mode::fromRawValue(QLatin1String(raw)).has_value()) << '"' << raw << '"';
}

TEST(VisualizerModeTest, APersonNamesAStyleByRawValueOrLabelInAnyCase)
{
    // Spaces around a name are dropped but one inside it is not: " Line " finds lineWave through
    // its label, while "line wave" finds nothing. A prefix such as "bar" is no match either.
    const struct {
        const char *name;
        std::optional<VisualizerMode> mode;
    } table[] = {
        {"doubleScope", VisualizerMode::doubleScope}, {"Echo", VisualizerMode::doubleScope},
        {"ECHO", VisualizerMode::doubleScope},        {"linewave", VisualizerMode::lineWave},
        {" Line ", VisualizerMode::lineWave},         {"vu", VisualizerMode::vuMeter},
        {"scope", VisualizerMode::filledScope},       {"gram", VisualizerMode::spectrogram},
        {"bar", std::nullopt},                        {"", std::nullopt},
        {"line wave", std::nullopt},
    };
    for (const auto &entry : table)
        EXPECT_EQ(visualizer_mode::fromName(QLatin1String(entry.name)), entry.mode) << '"' << entry.name << '"';
    // Every name the list offers reads back, and the error line names them all.
    const QString list = visualizer_mode::nameList();
    // The label follows in brackets when it differs from the raw value by more than case:
    // mirrorBars gets (Mirror), but bars, labelled Bars, stands alone.
    EXPECT_TRUE(list.startsWith(QLatin1String("bars, mirrorBars (Mirror), blocks,"))) << list.toStdString();
    for (VisualizerMode mode : visualizer_mode::allCases)
        EXPECT_TRUE(visualizer_mode::unknownNameError(QStringLiteral("x")).contains(visualizer_mode::rawValue(mode)));
}

TEST(VisualizerModeTest, TheNextStyleFollowsTheDisplayOrderAndWraps)
{
    EXPECT_EQ(visualizer_mode::following(VisualizerMode::bars), VisualizerMode::mirrorBars);
    EXPECT_EQ(visualizer_mode::following(VisualizerMode::doubleScope), VisualizerMode::lineWave);
    // lineWave is the last entry of allCases, so its successor is the first one, bars.
    EXPECT_EQ(visualizer_mode::following(VisualizerMode::lineWave), VisualizerMode::bars);
}

TEST(ColorPresetTest, APersonNamesAPresetByNameInAnyCaseOrByNumber)
{
    // The expected numbers are zero-based positions in this list, so reordering the built-in
    // presets changes what a typed number selects.
    const std::vector<ColorPreset> presets = ColorManager::builtInPresets();
    const struct {
        const char *name;
        std::optional<std::size_t> index;
    } table[] = {
        {"Classic", 0}, {"ocean", 1}, {"PURPLE RAIN", 4}, {" ice ", 7}, {"0", 0}, {"7", 7},
        {"8", std::nullopt}, {"-1", std::nullopt}, {"purple", std::nullopt}, {"", std::nullopt},
    };
    // With eight presets, 7 is the last number that finds one; 8 and -1 give no index instead of
    // being clamped. The whole name must match apart from case and outer spaces, so "purple" does
    // not find Purple Rain.
    for (const auto &entry : table)
        EXPECT_EQ(preset_name::find(presets, QLatin1String(entry.name)), entry.index) << '"' << entry.name << '"';
    // The numbers listed are the ones find accepts, so what a person reads here can be typed back.
    EXPECT_EQ(preset_name::list(presets),
              QStringLiteral("0 Classic, 1 Ocean, 2 Sunset, 3 Forest, 4 Purple Rain, 5 Fire, 6 Rainbow, 7 Ice"));
}

TEST(AudioSourceTest, RawValuesReadBackExactly)
{
    EXPECT_EQ(audio_source::allCases[0], AudioSource::systemAudio);
    EXPECT_EQ(audio_source::allCases[1], AudioSource::microphone);
    EXPECT_EQ(audio_source::fromRawValue(QStringLiteral("microphone")), AudioSource::microphone);
    EXPECT_EQ(audio_source::fromRawValue(QStringLiteral("systemAudio")), AudioSource::systemAudio);
    // Case counts here, as it does for the raw values of the visualizer modes.
    EXPECT_FALSE(audio_source::fromRawValue(QStringLiteral("Microphone")).has_value());
    EXPECT_FALSE(audio_source::fromRawValue(QString()).has_value());
}

TEST(ColorPresetTest, ColoursKeepTheirComponentsAndLoseTheirAlpha)
{
    // The components are given as floats but compared as doubles below: 0.6f widened to double is
    // about 0.60000002, not the 0.6 expected.
    const ColorPreset preset = ColorPreset::fromColors(QUuid::createUuid(), QStringLiteral("Half"),
                                                       {QColor::fromRgbF(1.0f, 0.6f, 0.0f, 0.5f)});
    ASSERT_EQ(preset.stops.size(), 1u);
    EXPECT_EQ(preset.stops[0], (CodableColor{1.0, 0.6, 0.0}));
    const QColor back = preset.nsColors().at(0);
    // The colour went in with alpha 0.5. A stop holds just r, g and b, so the colour built from it
    // comes back opaque.
    EXPECT_EQ(back.alphaF(), 1.0f);
    EXPECT_EQ(back.redF(), 1.0f);
    EXPECT_EQ(back.blueF(), 0.0f);
}

// A hand-edited list may hold components beyond 0...1: they show as the
// nearest colour the screen has, and the preset itself keeps them.
TEST(ColorPresetTest, ComponentsBeyondTheUnitRangeShowClampedAndStayStored)
{
    // Each component is clamped by itself: the first stop shows as 1, 0, 0.25 and the second as 1,
    // 1, 0. The value 1e300 is beyond the range of a float, so clamping has to come before any
    // narrowing to float.
    const ColorPreset preset{QUuid::createUuid(), QStringLiteral("Wild"), {{84313725490196.0, -3.0, 0.25}, {1e300, 2.0, -1e300}}};
    const ColorList shown = preset.nsColors();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], QColor::fromRgbF(1.0f, 0.0f, 0.25f));
    EXPECT_EQ(shown[1], QColor::fromRgbF(1.0f, 1.0f, 0.0f));
    // Asking again must give the same colours, whether or not the first answer was kept.
    EXPECT_EQ(shown, preset.nsColors());
    EXPECT_EQ(preset.stops[0].r, 84313725490196.0);
}

TEST(ColorPresetTest, ColourHashTreatsSignedZerosAlike)
{
    // 0.0 and -0.0 compare equal though their sign bits differ. Equal keys must hash alike, or a
    // lookup in a hashed container would miss, so hashing the raw bits would not do.
    EXPECT_EQ(std::hash<CodableColor>{}({0.0, -0.0, 0.5}), std::hash<CodableColor>{}({-0.0, 0.0, 0.5}));
}

class PresetJsonTest : public ::testing::Test {
protected:
    // Fixed, so that separate calls of sample() agree on the first preset. The second preset gets
    // a new id on every call and cannot be compared across calls.
    const QUuid id = QUuid::fromString(QStringLiteral("{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d}"));
    std::vector<ColorPreset> sample() const
    {
        // Values that lose something when written with too few digits: 0.1 + 0.2 is
        // 0.30000000000000004, a third never ends, and 5e-324 is the smallest positive double. The
        // name needs both UTF-8 and escaped quotes, and the other preset covers an empty list of
        // stops.
        return {{id, QStringLiteral("Awkward ✓ \"name\""), {{0.18, 0.1 + 0.2, 1.0 / 3.0}, {1.0, 0.0, 5e-324}}},
                {QUuid::createUuid(), QStringLiteral("Empty"), {}}};
    }
};

TEST_F(PresetJsonTest, RoundTripKeepsEveryDoubleExactly)
{
    const std::optional<QByteArray> json = preset_json::encode(sample());
    ASSERT_TRUE(json);
    const auto decoded = preset_json::decode(*json);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 2u);
    EXPECT_EQ((*decoded)[0].id, id);
    EXPECT_EQ((*decoded)[0].name, sample()[0].name);
    EXPECT_EQ((*decoded)[0].stops, sample()[0].stops); // bitwise-equal doubles
    EXPECT_TRUE((*decoded)[1].stops.empty());
}

TEST_F(PresetJsonTest, WritesCompactJsonWithUpperCaseIds)
{
    // The exact bytes matter: the id has no braces, whole numbers carry no fraction, and the keys
    // of a stop come in alphabetical order, b before g before r.
    EXPECT_EQ(*preset_json::encode({{id, QStringLiteral("E"), {{1.0, 0.5, 0.0}}}}),
              QByteArray(R"([{"id":"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D","name":"E",)"
                         R"("stops":[{"b":0,"g":0.5,"r":1}]}])"));
}

TEST_F(PresetJsonTest, ReadsIdsInAnyCaseAndIgnoresUnknownKeys)
{
    // The unknown keys sit at both levels, "extra" in the preset and "a" in the stop. The keys
    // also come in another order than encode writes them, so reading must go by name.
    const QByteArray json = R"([{"extra":1,"stops":[{"b":0,"g":1,"r":0.18,"a":7}],)"
                            R"("name":"n","id":"0a1b2c3d-4E5F-6a7b-8c9d-0e1f2a3b4c5d"}])";
    const auto decoded = preset_json::decode(json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ((*decoded)[0].id, id);
    EXPECT_EQ((*decoded)[0].stops[0], (CodableColor{0.18, 1.0, 0.0}));
}

TEST_F(PresetJsonTest, OneBadElementMakesTheWholeListUnreadable)
{
    const char *good = R"({"id":"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D","name":"ok","stops":[{"r":1,"g":0,"b":0}]})";
    const char *bad[] = {
        R"({"id":"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D","stops":[]})",                          // no name
        R"({"name":"x","stops":[]})",                                                             // no id
        R"({"id":"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D","name":"x"})",                            // no stops
        R"({"id":"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D","name":7,"stops":[]})",                   // name not a string
        R"({"id":"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D","name":"x","stops":{}})",                 // stops not an array
        R"({"id":"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D","name":"x","stops":[{"r":1,"g":0}]})",    // stop without b
        R"({"id":"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D","name":"x","stops":[{"r":"1","g":0,"b":0}]})", // string component
        R"({"id":"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5","name":"x","stops":[]})",                  // 35 characters
        R"({"id":"{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}","name":"x","stops":[]})",               // braces
        R"({"id":"0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5G","name":"x","stops":[]})",                 // not hex
        R"({"id":"0A1B2C3D04E5F-6A7B-8C9D-0E1F2A3B4C5D","name":"x","stops":[]})",                 // hyphen missing
        R"("just a string")",
    };
    // The control case: the good element alone decodes in this wrapping, so each refusal below is
    // down to the bad element beside it.
    ASSERT_TRUE(preset_json::decode(QByteArray("[") + good + "]"));
    for (const char *element : bad) {
        SCOPED_TRACE(element);
        // The good element comes first, so a decoder that returned what it had read up to the
        // error would fail here.
        EXPECT_FALSE(preset_json::decode(QByteArray("[") + good + "," + element + "]"));
    }
}

TEST_F(PresetJsonTest, RejectsWhatIsNotAJsonArray)
{
    // "[1,2]" is a valid JSON array, refused because its elements are not objects; "[" is cut
    // short, and the others are no array at all.
    for (const char *text : {"", "{}", "null", "[", "\x89PNG\r\n\x1a\n", "[1,2]"})
        EXPECT_FALSE(preset_json::decode(QByteArray(text))) << text;
    // An empty array is a readable list with no presets, which callers can tell from the empty
    // optional of an unreadable one.
    EXPECT_EQ(preset_json::decode("[]")->size(), 0u);
}

TEST_F(PresetJsonTest, RefusesToWriteComponentsJsonCannotHold)
{
    // JSON has no number for NaN or the infinities. One such component makes encode return nothing
    // for the whole list, rather than text that decode would turn down later.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL})
        EXPECT_FALSE(preset_json::encode({{id, QStringLiteral("x"), {{bad, 0.0, 0.0}}}}));
}

} // namespace
